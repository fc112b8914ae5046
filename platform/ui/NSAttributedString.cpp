/*
 * Stores text as UTF-8 together with a table mapping each UTF-16 index to a byte offset, and
 * attributes as a list of runs whose lengths add up to the UTF-16 length. setText rebuilds the
 * table. Readers walk the runs, adding up start positions as they go. Mutators first check the
 * range, split runs at its ends with splitAt, change the runs in between, then mergeRuns drops
 * empty runs and joins neighbours with equal attributes. The text-changing operations all go
 * through replaceCharactersInRange, which splices runs and text.
 */
#include "NSAttributedString.h"

#include <algorithm>

#include "Text.h"

namespace {

bool sameAttributes(const Dictionary& a, const Dictionary& b) {
    // Equality is Dictionary's own operator==, used for merging runs and for comparing strings.
    return a == b;
}

}  // namespace

// ---- Text and positions ------------------------------------------------------------------

NSAttributedString::NSAttributedString(std::string_view text, const Dictionary& attributes) {
    setText(std::string(text));
    // Empty text gets no run, so attributes given with "" are dropped.
    if (m_length > 0) m_runs.push_back({m_length, attributes});
}

std::shared_ptr<NSAttributedString> NSAttributedString::initWithString(std::string_view text) {
    return std::make_shared<NSAttributedString>(text);
}

std::shared_ptr<NSAttributedString> NSAttributedString::initWithString(
    std::string_view text, const Dictionary& attributes) {
    return std::make_shared<NSAttributedString>(text, attributes);
}

void NSAttributedString::setText(std::string value) {
    // Round trip through UTF-16: ill-formed input becomes U+FFFD, so that every position
    // below maps onto whole characters.
    std::u16string units = text::toUTF16(value);
    // NUL is no character text layout takes: it shows as the replacement character.
    std::replace(units.begin(), units.end(), u'\0', u'\ufffd');
    m_text = text::fromUTF16(units);
    m_offsets.clear();
    size_t i = 0;
    while (i < m_text.size()) {
        const auto lead = static_cast<unsigned char>(m_text[i]);
        // The sequence length comes from the lead byte alone, which relies on the round trip
        // leaving well-formed UTF-8. For "a€😀" the bytes per character are 1, 3 and 4, giving
        // offsets [0, 1, 4, 4, 8] and length 4.
        const size_t bytes = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        m_offsets.push_back(i);
        // A character outside the BMP is two UTF-16 units, both mapping to its start.
        if (bytes == 4) m_offsets.push_back(i);
        i += bytes;
    }
    m_length = m_offsets.size();
    // End sentinel, so byteOffsetOf(length) gives the text's byte size.
    m_offsets.push_back(m_text.size());
}

size_t NSAttributedString::byteOffsetOf(size_t index) const {
    // Past the length, the index clamps to the end. In the example above, index 3 (second half of
    // the pair) gives byte 4, the pair's start.
    return m_offsets[std::min(index, m_length)];
}

size_t NSAttributedString::indexOfByteOffset(size_t offset) const {
    // lower_bound returns the first of equal entries, so a pair's start byte gives its first
    // index; an offset that starts no character gives the index of the next character.
    auto it = std::lower_bound(m_offsets.begin(), m_offsets.end(), offset);
    return static_cast<size_t>(it - m_offsets.begin());
}

void NSAttributedString::checkRange(NSRange range) const {
    // Comparing length with m_length - location avoids overflow in location + length; {length, 0}
    // is accepted.
    if (range.location > m_length || range.length > m_length - range.location)
        throw RangeError("range {" + std::to_string(range.location) + ", " +
                         std::to_string(range.length) + "} out of bounds; string length " +
                         std::to_string(m_length));
}

namespace {

// Moves an index inside a surrogate pair back to the pair's start.
size_t snapBack(const std::vector<size_t>& offsets, size_t length, size_t index) {
    while (index > 0 && index < length && offsets[index] == offsets[index - 1]) --index;
    // Only indices strictly between 0 and the length move; in the example index 3 becomes 2.
    return index;
}

}  // namespace

// ---- Reading attributes --------------------------------------------------------------------

Dictionary NSAttributedString::attributesAtIndex(size_t index, NSRange* effectiveRange) const {
    if (index >= m_length)
        throw RangeError("index " + std::to_string(index) + " out of bounds; string length " +
                         std::to_string(m_length));
    // The matching run's range is the longest equal range because mergeRuns leaves no two equal
    // neighbours.
    size_t start = 0;
    for (const Run& run : m_runs) {
        if (index < start + run.length) {
            if (effectiveRange) *effectiveRange = {start, run.length};
            return run.attributes;
        }
        start += run.length;
    }
    return {};
}

Value NSAttributedString::attributeAtIndex(std::string_view name, size_t index,
                                           NSRange* effectiveRange) const {
    if (index >= m_length)
        throw RangeError("index " + std::to_string(index) + " out of bounds; string length " +
                         std::to_string(m_length));
    // index < m_length keeps this walk inside the runs.
    size_t start = 0, runIndex = 0;
    while (index >= start + m_runs[runIndex].length) start += m_runs[runIndex++].length;
    const Value value = m_runs[runIndex].attributes.get(name);
    if (effectiveRange) {
        // Widens across neighbours with an equal value for this name, since runs may differ only
        // in other attributes. Runs [3 {font A}, 2 {font A, colour}] with the font asked for at
        // index 4 give {0, 5}.
        size_t first = runIndex, last = runIndex, from = start,
               to = start + m_runs[runIndex].length;
        while (first > 0 && m_runs[first - 1].attributes.get(name) == value)
            from -= m_runs[--first].length;
        while (last + 1 < m_runs.size() && m_runs[last + 1].attributes.get(name) == value)
            to += m_runs[++last].length;
        *effectiveRange = {from, to - from};
    }
    return value;
}

void NSAttributedString::enumerateAttributes(
    NSRange range, unsigned options,
    const std::function<void(const Dictionary& attributes, NSRange range, bool& stop)>& block)
    const {
    checkRange(range);
    struct Piece {
        const Dictionary* attributes;
        NSRange range;
    };
    // Pieces are gathered first, so the Reverse option only reorders them.
    std::vector<Piece> pieces;
    size_t start = 0;
    for (const Run& run : m_runs) {
        // Each run is clipped to the range: run [5, 9) with range {7, 10} gives the piece {7, 2}.
        const size_t from = std::max(start, range.location);
        const size_t to = std::min(start + run.length, range.end());
        if (from < to) pieces.push_back({&run.attributes, {from, to - from}});
        start += run.length;
    }
    if (options & NSAttributedStringEnumerationReverse) std::reverse(pieces.begin(), pieces.end());
    bool stop = false;
    for (const Piece& piece : pieces) {
        // A copy: the block may change the string it enumerates.
        const Dictionary attributes = *piece.attributes;
        block(attributes, piece.range, stop);
        if (stop) break;
    }
}

void NSAttributedString::enumerateAttribute(
    std::string_view name, NSRange range, unsigned options,
    const std::function<void(const Value& value, NSRange range, bool& stop)>& block) const {
    checkRange(range);
    struct Piece {
        Value value;
        NSRange range;
    };
    std::vector<Piece> pieces;
    size_t start = 0;
    for (const Run& run : m_runs) {
        const size_t from = std::max(start, range.location);
        const size_t to = std::min(start + run.length, range.end());
        start += run.length;
        if (from >= to) continue;
        const Value& value = run.attributes.get(name);
        // Runs that differ only in other attributes join into one range.
        if (!pieces.empty() && pieces.back().range.end() == from && pieces.back().value == value)
            pieces.back().range.length += to - from;
        else
            pieces.push_back({value, {from, to - from}});
    }
    if (options & NSAttributedStringEnumerationReverse) std::reverse(pieces.begin(), pieces.end());
    bool stop = false;
    for (const Piece& piece : pieces) {
        block(piece.value, piece.range, stop);
        if (stop) break;
    }
}

std::shared_ptr<NSAttributedString> NSAttributedString::attributedSubstringFromRange(
    NSRange range) const {
    checkRange(range);
    // Both ends snap back, so a range starting in a pair's second half takes in the whole pair,
    // and one ending there leaves the pair out.
    const size_t from = snapBack(m_offsets, m_length, range.location);
    const size_t to = snapBack(m_offsets, m_length, range.end());
    auto out = std::make_shared<NSAttributedString>(
        std::string_view(m_text).substr(m_offsets[from], m_offsets[to] - m_offsets[from]));
    // The constructor gave the new string one empty-attribute run over all its text; it is rebuilt
    // from slices of this string's runs between from and to.
    out->m_runs.clear();
    size_t start = 0;
    for (const Run& run : m_runs) {
        const size_t a = std::max(start, from), b = std::min(start + run.length, to);
        if (a < b) out->m_runs.push_back({b - a, run.attributes});
        start += run.length;
    }
    return out;
}

bool NSAttributedString::isEqualToAttributedString(const NSAttributedString& other) const {
    // Runs are compared one by one, which works because both lists are merged, so equal content
    // gives equal lists.
    if (m_text != other.m_text || m_runs.size() != other.m_runs.size()) return false;
    for (size_t i = 0; i < m_runs.size(); ++i)
        if (m_runs[i].length != other.m_runs[i].length ||
            !sameAttributes(m_runs[i].attributes, other.m_runs[i].attributes))
            return false;
    return true;
}

bool NSAttributedString::isEqual(const Object& other) const {
    const auto* text = dynamic_cast<const NSAttributedString*>(&other);
    return text && isEqualToAttributedString(*text);
}

std::string NSAttributedString::description() const {
    std::string out;
    size_t start = 0;
    for (const Run& run : m_runs) {
        // Each run's characters are followed by braces holding "key = value; " for each attribute;
        // a string with no runs gives "".
        out += text::substringWithRange(m_text, {start, run.length});
        out += "{";
        for (const auto& [key, value] : run.attributes)
            out += key + " = " + value.description() + "; ";
        out += "}";
        start += run.length;
    }
    return out;
}

// ---- Runs -----------------------------------------------------------------------------------

size_t NSAttributedString::splitAt(size_t index) {
    // Returns the index of the run that starts at index, splitting the run it falls inside. Runs
    // [5, 3] with index 2 become [2, 3, 3] and return 1; an index equal to the length returns the
    // run count.
    size_t start = 0;
    for (size_t i = 0; i < m_runs.size(); ++i) {
        if (index == start) return i;
        if (index < start + m_runs[i].length) {
            Run tail{start + m_runs[i].length - index, m_runs[i].attributes};
            m_runs[i].length = index - start;
            m_runs.insert(m_runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
            return i + 1;
        }
        start += m_runs[i].length;
    }
    return m_runs.size();
}

void NSAttributedString::mergeRuns() {
    // Zero-length runs come from splits at existing boundaries and are dropped.
    std::vector<Run> merged;
    for (Run& run : m_runs) {
        if (run.length == 0) continue;
        if (!merged.empty() && sameAttributes(merged.back().attributes, run.attributes))
            merged.back().length += run.length;
        else
            merged.push_back(std::move(run));
    }
    m_runs = std::move(merged);
}

// ---- Changing -------------------------------------------------------------------------------

std::shared_ptr<NSMutableAttributedString> NSMutableAttributedString::initWithString(
    std::string_view text) {
    return std::make_shared<NSMutableAttributedString>(text);
}

std::shared_ptr<NSMutableAttributedString> NSMutableAttributedString::initWithString(
    std::string_view text, const Dictionary& attributes) {
    return std::make_shared<NSMutableAttributedString>(text, attributes);
}

void NSMutableAttributedString::addAttribute(std::string_view name, const Value& value,
                                             NSRange range) {
    checkRange(range);
    if (range.length == 0) return;
    // last is computed after the first split, which may have inserted a run and moved later
    // indices.
    const size_t first = splitAt(range.location), last = splitAt(range.end());
    for (size_t i = first; i < last; ++i) m_runs[i].attributes.set(std::string(name), value);
    mergeRuns();
}

void NSMutableAttributedString::addAttributes(const Dictionary& attributes, NSRange range) {
    checkRange(range);
    if (range.length == 0) return;
    const size_t first = splitAt(range.location), last = splitAt(range.end());
    for (size_t i = first; i < last; ++i)
        for (const auto& [key, value] : attributes) m_runs[i].attributes.set(key, value);
    mergeRuns();
}

void NSMutableAttributedString::setAttributes(const Dictionary& attributes, NSRange range) {
    checkRange(range);
    if (range.length == 0) return;
    const size_t first = splitAt(range.location), last = splitAt(range.end());
    // The whole set is replaced, so attributes not in the given dictionary are removed within the
    // range.
    for (size_t i = first; i < last; ++i) m_runs[i].attributes = attributes;
    mergeRuns();
}

void NSMutableAttributedString::removeAttribute(std::string_view name, NSRange range) {
    checkRange(range);
    if (range.length == 0) return;
    const size_t first = splitAt(range.location), last = splitAt(range.end());
    for (size_t i = first; i < last; ++i) m_runs[i].attributes.remove(name);
    mergeRuns();
}

void NSMutableAttributedString::replaceCharactersInRange(NSRange range, std::string_view text) {
    checkRange(range);
    Dictionary attributes;
    // Inserting {2, 0} into "abc" takes the attributes of index 1; {0, 0} takes index 0's; an
    // empty string gives none.
    if (range.length > 0)
        attributes = attributesAtIndex(range.location);
    else if (range.location > 0)
        attributes = attributesAtIndex(range.location - 1);
    else if (m_length > 0)
        attributes = attributesAtIndex(0);
    // The temporary string has a single run over the new text, or none when the text is empty.
    replaceCharactersInRange(range, NSAttributedString(text, attributes));
}

void NSMutableAttributedString::replaceCharactersInRange(NSRange range,
                                                         const NSAttributedString& text) {
    checkRange(range);
    // Both ends snap back before splitting, so the runs and the bytes are cut at the same
    // character boundary.
    const size_t from = snapBack(m_offsets, m_length, range.location);
    const size_t to = snapBack(m_offsets, m_length, range.end());
    const size_t first = splitAt(from), last = splitAt(to);
    // New run list: the runs before the range, the inserted string's runs, then the runs after it.
    std::vector<Run> runs(m_runs.begin(), m_runs.begin() + static_cast<std::ptrdiff_t>(first));
    runs.insert(runs.end(), text.runs().begin(), text.runs().end());
    runs.insert(runs.end(), m_runs.begin() + static_cast<std::ptrdiff_t>(last), m_runs.end());
    std::string joined = m_text.substr(0, m_offsets[from]);
    joined += text.string();
    joined += m_text.substr(m_offsets[to]);
    // setText rebuilds m_offsets and m_length for the joined text before the new runs are put in
    // place.
    setText(std::move(joined));
    m_runs = std::move(runs);
    mergeRuns();
}

void NSMutableAttributedString::insertAttributedString(const NSAttributedString& text,
                                                       size_t index) {
    // An insertion is an empty replacement; the inserted runs keep their own attributes.
    replaceCharactersInRange({index, 0}, text);
}

void NSMutableAttributedString::appendAttributedString(const NSAttributedString& text) {
    replaceCharactersInRange({m_length, 0}, text);
}

void NSMutableAttributedString::deleteCharactersInRange(NSRange range) {
    // An empty string has no runs, so the range's runs and characters are removed.
    replaceCharactersInRange(range, NSAttributedString());
}

void NSMutableAttributedString::setAttributedString(const NSAttributedString& text) {
    // Replaces all the text and all the runs with those of text.
    replaceCharactersInRange({0, m_length}, text);
}
