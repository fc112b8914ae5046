#pragma once
// An ordered list of key-value pairs: screen parameters, form values, request parameters,
// column and property maps. Keys may repeat; every lookup is a linear scan from the front
// and the first match wins. Two ways of adding: appending without looking (addKey,
// addKvPairDirect, ...) and add-or-replace at the first equal key (addKvPair, setValue).
//
// Key equality: a stored key equals a searched key when both are texts and equal (case
// matters), both are numbers and numerically equal, or both are the same kind of other value
// and equal. A nil stored key equals only a nil searched key. The callback forms let the
// caller decide the match instead.
//
// Index operations throw RangeError for an index outside the list. Not thread-safe: callers
// that share a list between threads serialise access themselves.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CKvPair.h"
#include "Value.h"

class CQueueDictionary : public Object {
public:
    using PairPtr = std::shared_ptr<CKvPair>;
    // Answers whether a stored key matches.
    using CompareKey = std::function<bool(const Value& storedKey)>;
    // Answers whether a stored key matches a new key.
    using CompareKeys = std::function<bool(const Value& storedKey, const Value& newKey)>;
    // Makes a value on demand.
    using MakeValue = std::function<Value()>;

    // The index answered when no key matches.
    static constexpr size_t NotFound = 2147483647;

    // An empty list whose own new pairs are CKvPair.
    CQueueDictionary();
    // An empty list whose own new pairs are made by `storeCls` (a CKvPair class).
    explicit CQueueDictionary(CKvPairClass storeCls);

    // A new list with the same store class holding the same pair objects in the same order.
    std::shared_ptr<CQueueDictionary> mutableCopyWithZone() const;

    const std::vector<PairPtr>& arQueue() const { return m_arQueue; }
    const CKvPairClass& storeCls() const { return m_storeCls; }

    // --- Appending, without looking for an existing key (a null pair is ignored) ---
    void addKvPairDirect(PairPtr pair);
    void addKvPairDirectFromArray(const std::vector<PairPtr>& pairs);
    // A new pair of the store class with key and value, appended.
    void addKey(Value key, Value value);
    // Inserts the pair at the index (0 to count()).
    void insertKvPair(PairPtr pair, size_t directAtIndex);
    // Appends every pair of the other list, sharing them.
    void addKvPairFromOtherQueueDictionaryDirect(const CQueueDictionary& other);

    // --- Adding or replacing by key ---
    // The pair takes the place of the first pair with an equal key, or is appended.
    void addKvPair(PairPtr pair);
    void addKvPair(PairPtr pair, const CompareKey& compareKey);
    // addKvPair for each pair of the other list, in its order (pairs are shared).
    void addKvPairFromOtherQueueDictionary(const CQueueDictionary& other);
    void addKvPairFromOtherQueueDictionary(const CQueueDictionary& other,
                                           const CompareKeys& compareKey);
    // setValue for each entry of the dictionary, in its order.
    void addKvPairFromDictionary(const Dictionary& dictionary);

    // --- Setting values ---
    // Nil key: nothing. Otherwise the first pair with an equal key takes the value, or a new
    // pair of the store class is appended; a nil value changes and appends nothing.
    void setValue(Value value, const Value& key);
    void setValue(Value value, const Value& key, const CompareKey& compareKey);
    // The common form: `makeValue` is called once, after the scan, only for a non-nil key.
    void setValueKeyCompareKey(const MakeValue& makeValue, const Value& key,
                               const CompareKey& compareKey);
    // Sets the value of the pair at the index, nil included.
    void setValueAtIndex(Value value, size_t index);
    // Sets the key of the pair at the index.
    void replaceKey(size_t index, Value key);

    // --- Lookup: scans from the front, the first match wins ---
    size_t indexOfKey(const Value& key) const;
    // The key argument is not looked at; the callback decides.
    size_t indexOfKey(const Value& key, const CompareKey& compareKey) const;
    PairPtr kvPairAtKey(const Value& key) const;
    PairPtr kvPairAtKey(const Value& key, const CompareKey& compareKey) const;
    // The value of the first pair with an equal key; nil when none.
    Value getValueForKey(const Value& key) const;
    // getValueForKey; when that is nil, the made value, stored with setValue (filling a pair
    // whose value is nil in place, or appending).
    Value getValueForKey(const Value& key, const MakeValue& makeValue);
    Value getValueForCompareKey(const CompareKey& compareKey) const;
    // getValueForCompareKey, or the made value when that is nil; the made value is not stored.
    Value getValueForCompareKey(const CompareKey& compareKey, const MakeValue& makeValue) const;
    Value getKeyForCompareKey(const CompareKey& compareKey) const;

    PairPtr kvPairAtIndex(size_t index) const;
    Value getValueForIndex(size_t index) const;
    Value getKeyForIndex(size_t index) const;
    PairPtr kvPairAtLast() const;
    Value keyAtLast() const;
    Value valueAtLast() const;

    size_t count() const { return m_arQueue.size(); }
    // Keys and values in list order, duplicates included.
    Array allKeys() const;
    Array allValues() const;
    // A text-keyed dictionary: empty for an empty list; nothing when the first key is not a
    // text; else every pair's value under its key in list order, so the last of several pairs
    // with one key wins. Pairs with a non-text key or a nil value are left out.
    std::optional<Dictionary> toNSDictionary() const;

    // --- Removal ---
    void removeAllObjects() { m_arQueue.clear(); }
    void removeObjectsInRange(size_t location, size_t length);
    void removeObjectAtIndex(size_t index);
    // Removes every occurrence of that very pair object.
    void removeObject(const PairPtr& pair);
    void removeObjects(const std::vector<PairPtr>& pairs);
    // Removes the first pair with an equal key only.
    void removeObjectForKey(const Value& key);
    void removeObjectForKey(const Value& key, const CompareKey& compare);

    // --- Enumeration, in list order ---
    std::vector<PairPtr>::const_iterator begin() const { return m_arQueue.begin(); }
    std::vector<PairPtr>::const_iterator end() const { return m_arQueue.end(); }
    // Setting `stop` ends the walk.
    void enumerateObjectsUsingBlock(
        const std::function<void(const PairPtr& pair, size_t index, bool& stop)>& block) const;
    void enumerateKeyValuesUsingBlock(
        const std::function<void(const Value& key, const Value& value, size_t index, bool& stop)>&
            block) const;

    // --- Lists whose values are arrays ---
    // Arrays handed out by reference live in their pair: they stay valid while the pair is
    // in a list (or otherwise held) and its value is not replaced. A pair whose value is no
    // array has no elements.

    // Appends a store-class pair whose value is a new empty array; that array.
    Array& addArrayValueWithkey(Value key);
    // The array stored under the key; when the key is absent or its value is nil, a new
    // empty array stored there (as getValueForKey with a made value stores it). Null when
    // the key's value is something other than an array, or the key is nil.
    Array* addArrayValueWithSetKey(const Value& key);
    // Inserts a CKvPair (always that class) with a new empty array at the index (0 to
    // count()); that array.
    Array& insertArrayValueWithkey(Value key, size_t atIndex);
    // The array of the pair at the index; null when its value is no array.
    const Array* arrayValueAtIndex(size_t index) const;
    // Element `valueArrayIndex` of the array of pair `keyArrayIndex`.
    Value valueAtKeyArrayIndex(size_t keyArrayIndex, size_t valueArrayIndex) const;
    // Every element of every pair's array, in order.
    Array allArrayValue() const;
    // The number of pairs plus the number of all their elements.
    size_t totalCount() const;
    // The last element of the last pair's array, or that pair's key when the array is empty.
    Value objectAtLast() const;
    // Every element of the pairs whose value is an array (other pairs are skipped), with its
    // pair's key and its index in the array. Setting `stop` ends the whole walk.
    void enumerateArrayValueUsingBlock(
        const std::function<void(const Value& key, const Value& element, size_t elementIndex,
                                 bool& stop)>& block) const;
    // Every pair from the first, and each array from its first element; a pair without
    // elements gives one call with a nil element and the element index NotFound. Setting
    // `stop` ends the whole walk.
    using ArrayWalkBlock = std::function<void(const Value& key, const Value& element,
                                              size_t pairIndex, size_t elementIndex, bool& stop)>;
    void enumerateObjectUsingBlockFromBegin(const ArrayWalkBlock& block) const;
    // The same from the last pair, and each array from its last element.
    void enumerateObjectUsingBlockFromEnd(const ArrayWalkBlock& block) const;

    // --- Descriptions ---
    std::string description() const override;
    std::string descriptionWithSpace(const std::string& indent) const;
    std::string className() const override { return "CQueueDictionary"; }

    // The key rule of the list: whether a stored key equals a searched key.
    static bool keysEqual(const Value& storedKey, const Value& searchedKey);

private:
    size_t firstIndex(const CompareKey& match) const;
    // The pair (a new CKvPair when none is given) with the key and an empty array as value.
    static PairPtr arrayPair(PairPtr pair, Value key);
    // The array a pair holds; null when its value is no array.
    static const Array* arrayOf(const PairPtr& pair) { return pair->idValue().array(); }
    void walkArrays(const ArrayWalkBlock& block, bool fromEnd) const;
    void checkIndex(size_t index) const;

    std::vector<PairPtr> m_arQueue;
    CKvPairClass m_storeCls;
};
