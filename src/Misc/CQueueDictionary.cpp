/*
 * An ordered list of shared key-value pairs held in m_arQueue. Every lookup goes through
 * firstIndex, a front-to-back scan driven by a match callback. The key-based methods build that
 * callback from keysEqual, and the callback overloads pass the caller's through. Pairs the list
 * creates itself come from m_storeCls, a factory called with no arguments. Index methods validate
 * through checkIndex and throw RangeError. Enumeration and walk methods iterate over a copy of the
 * vector, so their blocks may change the list.
 */
#include "CQueueDictionary.h"

#include <algorithm>

CQueueDictionary::CQueueDictionary() : m_storeCls(kvPairClass<CKvPair>()) {}

// A falsy store class is replaced by the CKvPair one, so a CKvPair factory stays in place.
CQueueDictionary::CQueueDictionary(CKvPairClass storeCls)
    : m_storeCls(storeCls ? std::move(storeCls) : kvPairClass<CKvPair>()) {}

// Only the vector of pointers is copied: both lists then hold the same pair objects. A value set
// on a pair shows in both lists, while adding or removing pairs in one leaves the other's order
// alone.
std::shared_ptr<CQueueDictionary> CQueueDictionary::mutableCopyWithZone() const {
    auto copy = std::make_shared<CQueueDictionary>(m_storeCls);
    copy->m_arQueue = m_arQueue;
    return copy;
}

bool CQueueDictionary::keysEqual(const Value& storedKey, const Value& searchedKey) {
    // Texts compare literally, numbers by value, other kinds by equality of the same kind;
    // nil equals only nil.
    return storedKey == searchedKey;
}

// A null callback matches nothing and answers NotFound, the sentinel every caller compares
// against.
size_t CQueueDictionary::firstIndex(const CompareKey& match) const {
    if (!match) return NotFound;
    // The length is read at every step: a callback may change the list.
    for (size_t i = 0; i < m_arQueue.size(); ++i)
        if (match(m_arQueue[i]->idKey())) return i;
    return NotFound;
}

void CQueueDictionary::checkIndex(size_t index) const {
    if (index >= m_arQueue.size())
        throw RangeError("CQueueDictionary: index " + std::to_string(index) + " beyond count " +
                         std::to_string(m_arQueue.size()));
}

// --- Appending ---

void CQueueDictionary::addKvPairDirect(PairPtr pair) {
    // A null pair is dropped silently, so the list never holds a null pointer through this path.
    if (pair) m_arQueue.push_back(std::move(pair));
}

void CQueueDictionary::addKvPairDirectFromArray(const std::vector<PairPtr>& pairs) {
    for (const auto& p : pairs) addKvPairDirect(p);
}

void CQueueDictionary::addKey(Value key, Value value) {
    // When the store class makes no pair, key and value are discarded without an error.
    auto pair = m_storeCls();
    if (!pair) return;
    pair->setIdKey(std::move(key));
    pair->setIdValue(std::move(value));
    m_arQueue.push_back(std::move(pair));
}

void CQueueDictionary::insertKvPair(PairPtr pair, size_t directAtIndex) {
    // An index equal to count() appends. The range check runs before the null test, so a bad index
    // throws even for a null pair, and a null pair at a valid index changes nothing.
    if (directAtIndex > m_arQueue.size())
        throw RangeError("CQueueDictionary: insertion index " + std::to_string(directAtIndex) +
                         " beyond count " + std::to_string(m_arQueue.size()));
    if (pair)
        m_arQueue.insert(m_arQueue.begin() + static_cast<ptrdiff_t>(directAtIndex),
                         std::move(pair));
}

void CQueueDictionary::addKvPairFromOtherQueueDictionaryDirect(const CQueueDictionary& other) {
    // A copy first: the other list may be this one.
    std::vector<PairPtr> pairs = other.m_arQueue;
    addKvPairDirectFromArray(pairs);
}

// --- Adding or replacing ---

void CQueueDictionary::addKvPair(PairPtr pair) {
    if (!pair) return;
    // The key is copied out before the pair is moved into the call; reading it through `pair`
    // inside the callback would read a moved-from pointer.
    const Value key = pair->idKey();
    addKvPair(std::move(pair), [&key](const Value& stored) { return keysEqual(stored, key); });
}

void CQueueDictionary::addKvPair(PairPtr pair, const CompareKey& compareKey) {
    if (!pair) return;
    // Only the first matching slot is replaced: with keys [a, b, a], a new pair with key a takes
    // index 0 and index 2 keeps its old pair. The old pair object leaves the list.
    size_t index = firstIndex(compareKey);
    if (index == NotFound)
        m_arQueue.push_back(std::move(pair));
    else
        m_arQueue[index] = std::move(pair);
}

void CQueueDictionary::addKvPairFromOtherQueueDictionary(const CQueueDictionary& other) {
    // The pairs are copied first because `other` may be this list.
    std::vector<PairPtr> pairs = other.m_arQueue;
    for (const auto& p : pairs) addKvPair(p);
}

void CQueueDictionary::addKvPairFromOtherQueueDictionary(const CQueueDictionary& other,
                                                         const CompareKeys& compareKey) {
    std::vector<PairPtr> pairs = other.m_arQueue;
    for (const auto& p : pairs) {
        const Value newKey = p->idKey();
        // With a null compareKey the callback always answers false, so every pair of the other
        // list is appended.
        addKvPair(p, [&](const Value& stored) { return compareKey && compareKey(stored, newKey); });
    }
}

void CQueueDictionary::addKvPairFromDictionary(const Dictionary& dictionary) {
    // Each entry goes through setValue, so entries with a nil value add nothing.
    for (const auto& [k, v] : dictionary) setValue(v, Value(k));
}

// --- Setting values ---

void CQueueDictionary::setValue(Value value, const Value& key) {
    setValue(std::move(value), key, [&key](const Value& stored) { return keysEqual(stored, key); });
}

void CQueueDictionary::setValue(Value value, const Value& key, const CompareKey& compareKey) {
    // The maker hands back the caller's value by move; setValueKeyCompareKey calls it at most
    // once.
    setValueKeyCompareKey([&value] { return std::move(value); }, key, compareKey);
}

void CQueueDictionary::setValueKeyCompareKey(const MakeValue& makeValue, const Value& key,
                                             const CompareKey& compareKey) {
    if (key.isNil() || !makeValue) return;
    // The scan runs before the value is made. A nil made value leaves the list untouched even when
    // a pair matched, so this path never clears a value.
    size_t index = firstIndex(compareKey);
    Value value = makeValue();
    if (value.isNil()) return;
    // The bound check guards against a list shrunk by the maker after the scan; in that case a new
    // pair is appended instead.
    if (index != NotFound && index < m_arQueue.size()) {
        m_arQueue[index]->setIdValue(std::move(value));
        return;
    }
    auto pair = m_storeCls();
    if (!pair) return;
    pair->setIdKey(key);
    pair->setIdValue(std::move(value));
    m_arQueue.push_back(std::move(pair));
}

void CQueueDictionary::setValueAtIndex(Value value, size_t index) {
    // Unlike setValue, a nil value is stored here.
    checkIndex(index);
    m_arQueue[index]->setIdValue(std::move(value));
}

void CQueueDictionary::replaceKey(size_t index, Value key) {
    checkIndex(index);
    m_arQueue[index]->setIdKey(std::move(key));
}

// --- Lookup ---

size_t CQueueDictionary::indexOfKey(const Value& key) const {
    return firstIndex([&key](const Value& stored) { return keysEqual(stored, key); });
}

// The key argument is ignored; only the callback decides.
size_t CQueueDictionary::indexOfKey(const Value&, const CompareKey& compareKey) const {
    return firstIndex(compareKey);
}

CQueueDictionary::PairPtr CQueueDictionary::kvPairAtKey(const Value& key) const {
    size_t i = indexOfKey(key);
    return i == NotFound ? nullptr : m_arQueue[i];
}

CQueueDictionary::PairPtr CQueueDictionary::kvPairAtKey(const Value&,
                                                        const CompareKey& compareKey) const {
    size_t i = firstIndex(compareKey);
    return i == NotFound ? nullptr : m_arQueue[i];
}

Value CQueueDictionary::getValueForKey(const Value& key) const {
    auto pair = kvPairAtKey(key);
    return pair ? pair->idValue() : Value();
}

Value CQueueDictionary::getValueForKey(const Value& key, const MakeValue& makeValue) {
    // A nil result also covers a matching pair whose value is nil: setValue then fills that first
    // pair in place. A nil made value stores nothing and nil is returned.
    Value value = getValueForKey(key);
    if (!value.isNil() || !makeValue) return value;
    value = makeValue();
    setValue(value, key);
    return value;
}

Value CQueueDictionary::getValueForCompareKey(const CompareKey& compareKey) const {
    size_t i = firstIndex(compareKey);
    return i == NotFound ? Value() : m_arQueue[i]->idValue();
}

Value CQueueDictionary::getValueForCompareKey(const CompareKey& compareKey,
                                              const MakeValue& makeValue) const {
    Value value = getValueForCompareKey(compareKey);
    // The made value is returned but never stored.
    if (value.isNil() && makeValue) return makeValue();
    return value;
}

Value CQueueDictionary::getKeyForCompareKey(const CompareKey& compareKey) const {
    size_t i = firstIndex(compareKey);
    return i == NotFound ? Value() : m_arQueue[i]->idKey();
}

CQueueDictionary::PairPtr CQueueDictionary::kvPairAtIndex(size_t index) const {
    checkIndex(index);
    return m_arQueue[index];
}

Value CQueueDictionary::getValueForIndex(size_t index) const {
    // An index outside the list throws through checkIndex in kvPairAtIndex.
    return kvPairAtIndex(index)->idValue();
}

Value CQueueDictionary::getKeyForIndex(size_t index) const {
    return kvPairAtIndex(index)->idKey();
}

CQueueDictionary::PairPtr CQueueDictionary::kvPairAtLast() const {
    if (m_arQueue.empty()) throw RangeError("CQueueDictionary: no last pair of an empty list");
    return m_arQueue.back();
}

Value CQueueDictionary::keyAtLast() const {
    return kvPairAtLast()->idKey();
}

Value CQueueDictionary::valueAtLast() const {
    return kvPairAtLast()->idValue();
}

Array CQueueDictionary::allKeys() const {
    Array out;
    out.reserve(m_arQueue.size());
    for (const auto& p : m_arQueue) out.push_back(p->idKey());
    return out;
}

Array CQueueDictionary::allValues() const {
    Array out;
    out.reserve(m_arQueue.size());
    for (const auto& p : m_arQueue) out.push_back(p->idValue());
    return out;
}

std::optional<Dictionary> CQueueDictionary::toNSDictionary() const {
    Dictionary out;
    // [("a",1), (2,"x"), ("a",3)] gives {"a": 3}; [(2,"x"), ("a",1)] gives no dictionary, because
    // only the first key decides.
    if (m_arQueue.empty()) return out;
    if (!m_arQueue.front()->idKey().isString()) return std::nullopt;
    for (const auto& p : m_arQueue) {
        const Value& key = p->idKey();
        if (!key.isString() || p->idValue().isNil()) continue;
        out.set(*key.string(), p->idValue());
    }
    return out;
}

// --- Removal ---

void CQueueDictionary::removeObjectsInRange(size_t location, size_t length) {
    // Written as a subtraction so that location + length cannot overflow; location is checked
    // first, so the subtraction cannot wrap. With 5 pairs, (3, 2) removes the last two and (3, 3)
    // throws; (5, 0) removes nothing.
    if (location > m_arQueue.size() || length > m_arQueue.size() - location)
        throw RangeError("CQueueDictionary: range beyond count " +
                         std::to_string(m_arQueue.size()));
    auto first = m_arQueue.begin() + static_cast<ptrdiff_t>(location);
    m_arQueue.erase(first, first + static_cast<ptrdiff_t>(length));
}

void CQueueDictionary::removeObjectAtIndex(size_t index) {
    checkIndex(index);
    m_arQueue.erase(m_arQueue.begin() + static_cast<ptrdiff_t>(index));
}

void CQueueDictionary::removeObject(const PairPtr& pair) {
    PairPtr target = pair;  // the argument may be an element of the list itself
    std::erase(m_arQueue, target);
}

void CQueueDictionary::removeObjects(const std::vector<PairPtr>& pairs) {
    // The targets are copied because `pairs` may be this list's own vector (arQueue()), which
    // erase_if rewrites while searching.
    std::vector<PairPtr> targets = pairs;
    std::erase_if(m_arQueue, [&](const PairPtr& p) {
        return std::find(targets.begin(), targets.end(), p) != targets.end();
    });
}

void CQueueDictionary::removeObjectForKey(const Value& key) {
    // Only the first pair with an equal key is removed; later duplicates stay.
    size_t i = indexOfKey(key);
    if (i != NotFound) m_arQueue.erase(m_arQueue.begin() + static_cast<ptrdiff_t>(i));
}

void CQueueDictionary::removeObjectForKey(const Value&, const CompareKey& compare) {
    size_t i = firstIndex(compare);
    if (i != NotFound && i < m_arQueue.size())
        m_arQueue.erase(m_arQueue.begin() + static_cast<ptrdiff_t>(i));
}

// --- Enumeration ---

void CQueueDictionary::enumerateObjectsUsingBlock(
    const std::function<void(const PairPtr& pair, size_t index, bool& stop)>& block) const {
    if (!block) return;
    // Indices handed to the block are positions in this snapshot, not in the list as the block may
    // have changed it.
    std::vector<PairPtr> pairs = m_arQueue;
    bool stop = false;
    for (size_t i = 0; i < pairs.size() && !stop; ++i) block(pairs[i], i, stop);
}

void CQueueDictionary::enumerateKeyValuesUsingBlock(
    const std::function<void(const Value& key, const Value& value, size_t index, bool& stop)>&
        block) const {
    if (!block) return;
    std::vector<PairPtr> pairs = m_arQueue;
    bool stop = false;
    for (size_t i = 0; i < pairs.size() && !stop; ++i)
        block(pairs[i]->idKey(), pairs[i]->idValue(), i, stop);
}

// --- Lists whose values are arrays ---

CQueueDictionary::PairPtr CQueueDictionary::arrayPair(PairPtr pair, Value key) {
    // Any existing value of the given pair is replaced by a new empty array.
    if (!pair) pair = std::make_shared<CKvPair>();
    pair->setIdKey(std::move(key));
    pair->setIdValue(Value(Array{}));
    return pair;
}

Array& CQueueDictionary::addArrayValueWithkey(Value key) {
    // A null result from the store class is replaced with a CKvPair by arrayPair, so back() always
    // holds an array value.
    m_arQueue.push_back(arrayPair(m_storeCls(), std::move(key)));
    return *m_arQueue.back()->mutableIdValue().array();
}

Array* CQueueDictionary::addArrayValueWithSetKey(const Value& key) {
    if (key.isNil()) return nullptr;
    // The empty array is stored only when the key is missing or its value is nil. The first pair
    // with the key is then fetched again; if its value is some non-array, array() yields null.
    getValueForKey(key, [] { return Value(Array{}); });
    const PairPtr pair = kvPairAtKey(key);
    return pair ? pair->mutableIdValue().array() : nullptr;
}

Array& CQueueDictionary::insertArrayValueWithkey(Value key, size_t atIndex) {
    // The range check in insertKvPair throws before the pair is stored, and the new pair is then
    // simply dropped.
    const PairPtr pair = arrayPair(std::make_shared<CKvPair>(), std::move(key));
    insertKvPair(pair, atIndex);
    return *pair->mutableIdValue().array();
}

const Array* CQueueDictionary::arrayValueAtIndex(size_t index) const {
    return arrayOf(kvPairAtIndex(index));
}

Value CQueueDictionary::valueAtKeyArrayIndex(size_t keyArrayIndex, size_t valueArrayIndex) const {
    const Array* array = arrayValueAtIndex(keyArrayIndex);
    // A pair whose value is no array counts as holding zero elements, so any element index throws
    // for it.
    const size_t count = array ? array->size() : 0;
    if (valueArrayIndex >= count)
        throw RangeError("CQueueDictionary: element " + std::to_string(valueArrayIndex) +
                         " beyond the " + std::to_string(count) + " of pair " +
                         std::to_string(keyArrayIndex));
    return (*array)[valueArrayIndex];
}

Array CQueueDictionary::allArrayValue() const {
    Array out;
    for (const auto& pair : m_arQueue) {
        if (const Array* array = arrayOf(pair)) out.insert(out.end(), array->begin(), array->end());
    }
    return out;
}

size_t CQueueDictionary::totalCount() const {
    // Pairs [a: [1, 2], b: "x"] give 2 pairs plus 2 elements, 4 in all.
    size_t total = m_arQueue.size();
    for (const auto& pair : m_arQueue) {
        if (const Array* array = arrayOf(pair)) total += array->size();
    }
    return total;
}

Value CQueueDictionary::objectAtLast() const {
    // An empty list throws here. A last pair whose value is not an array, or is an empty array,
    // answers its key.
    const PairPtr last = kvPairAtLast();
    const Array* array = arrayOf(last);
    if (array == nullptr || array->empty()) return last->idKey();
    return array->back();
}

void CQueueDictionary::enumerateArrayValueUsingBlock(
    const std::function<void(const Value& key, const Value& element, size_t elementIndex,
                             bool& stop)>& block) const {
    if (!block) return;
    // Copies: the block may change the list and its arrays.
    const std::vector<PairPtr> pairs = m_arQueue;
    bool stop = false;
    for (const auto& pair : pairs) {
        const Array* held = arrayOf(pair);
        if (held == nullptr) continue;
        const Value key = pair->idKey();
        // The array itself is copied, so elements the block adds or removes do not change this
        // walk.
        const Array elements = *held;
        for (size_t i = 0; i < elements.size(); ++i) {
            block(key, elements[i], i, stop);
            if (stop) return;
        }
    }
}

void CQueueDictionary::walkArrays(const ArrayWalkBlock& block, bool fromEnd) const {
    if (!block) return;
    const std::vector<PairPtr> pairs = m_arQueue;
    bool stop = false;
    for (size_t n = 0; n < pairs.size(); ++n) {
        // fromEnd maps step n to the mirrored index: with 3 pairs, p runs 2, 1, 0, and each array
        // is walked the same way.
        const size_t p = fromEnd ? pairs.size() - 1 - n : n;
        const Value key = pairs[p]->idKey();
        const Array* held = arrayOf(pairs[p]);
        // A pair whose value is not an array walks like an empty array: one call with a nil
        // element.
        const Array elements = held ? *held : Array{};
        if (elements.empty()) {
            block(key, Value(), p, NotFound, stop);
            if (stop) return;
            continue;
        }
        for (size_t m = 0; m < elements.size(); ++m) {
            const size_t e = fromEnd ? elements.size() - 1 - m : m;
            block(key, elements[e], p, e, stop);
            if (stop) return;
        }
    }
}

void CQueueDictionary::enumerateObjectUsingBlockFromBegin(const ArrayWalkBlock& block) const {
    walkArrays(block, false);
}

void CQueueDictionary::enumerateObjectUsingBlockFromEnd(const ArrayWalkBlock& block) const {
    walkArrays(block, true);
}

// --- Descriptions ---

std::string CQueueDictionary::description() const {
    // Each pair's own description goes on its own line, indented four spaces; an empty list yields
    // "()".
    std::string items = "(";
    for (size_t i = 0; i < m_arQueue.size(); ++i) {
        items += (i ? ",\n    " : "\n    ");
        items += m_arQueue[i]->description();
    }
    items += m_arQueue.empty() ? ")" : "\n)";
    // The result is the object's description, then the pair count, then the items, separated by
    // CR-LF.
    return Object::description() + ",\r\n" + std::to_string(m_arQueue.size()) + ",\r\n" + items;
}

std::string CQueueDictionary::descriptionWithSpace(const std::string& indent) const {
    // Each pair is described with an indent four spaces deeper than the braces around them.
    std::string out = "\n" + indent + "{";
    for (const auto& p : m_arQueue) out += p->descriptionWithSpace(indent + "    ");
    return out + "\n" + indent + "}";
}
