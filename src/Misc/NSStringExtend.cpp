/*
 * Text utilities built on a few shared helpers. Pinyin readings come from GB18030 bytes turned
 * into GB2312 codes and looked up in the pinyin tables, and both sortByPinYin forms place items
 * through one ordered-insertion helper. Validators share regular expressions compiled once in
 * function-local statics. Every measurement overload ends in either measure or the single-line
 * measurer, and both round to whole points. Joining, splitting and conversions are stateless
 * wrappers over the text, object-mapping and number helpers, so no call depends on another having
 * run first.
 */
#include "NSStringExtend.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "CNumber.h"
#include "CObjectMapping.h"
#include "Calendar.h"
#include "Encoding.h"
#include "NSDateExtend.h"
#include "PinyinTable.h"
#include "Regex.h"
#include "Text.h"
#include "TextMeasure.h"
#include "TextSizeRounding.h"

namespace {

// ---- Pinyin ------------------------------------------------------------------------------

// The GB2312 code of a double-byte character whose bytes are both at least 161.
int gb2312Code(uint8_t first, uint8_t second) {
    // Row and column are each byte minus 160, and 16160 is 160 × 100 + 160. So bytes 176 and 161
    // give 17600 + 161 − 16160 = 1601, which is row 16, column 1.
    return first * 100 + second - 16160;
}

bool isGb2312Pair(uint8_t first, uint8_t second) {
    // Only pairs with both bytes in 161 to 255 are read as codes. Other multi-byte GB18030
    // characters fail here, because their second byte is lower.
    return first >= 161 && second >= 161;
}

// Where the new list goes in a group kept in order: after every element whose list is not
// greater. Each group is built by this rule only, so it stays ordered and the place can
// be found by halving; items with equal lists keep their input order.
void insertByPinYin(Array& group, const Value& item, const PinYinList& list,
                    const NSStringExtend::ReadPinYinCallback& read) {
    // Binary search for the upper bound: low ends at the first element whose list is greater, so
    // equal lists land after the items already there. With a null read callback every element's
    // list is empty, no list is less than the empty one, and each item is appended in input order.
    size_t low = 0;
    size_t high = group.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        const PinYinList other = read ? read(group[middle]) : PinYinList{};
        // Is the element's list greater than the new one?
        if (std::lexicographical_compare(list.begin(), list.end(), other.begin(), other.end()))
            high = middle;
        else
            low = middle + 1;
    }
    group.insert(group.begin() + static_cast<ptrdiff_t>(low), item);
}

// The first character (code point) of a UTF-8 text.
std::string firstCharacter(const std::string& text) {
    if (text.empty()) return {};
    const auto lead = static_cast<uint8_t>(text[0]);
    // The lead byte picks the UTF-8 sequence length: 0xE4, as in 中, gives 3 bytes. The min keeps a
    // truncated sequence within the text.
    size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return text.substr(0, std::min(length, text.size()));
}

// ---- Regular expressions -----------------------------------------------------------------
// Compiled once; matching is const and safe from several threads.

const Regex& numberPattern() {
    // Anchored at both ends, so found works as a whole-text test. It also matches the empty text,
    // which isNumberString rejects separately.
    static const Regex r("^[0-9]*$", Regex::CaseInsensitive);
    return r;
}
const Regex& floatNumberPattern() {
    // Every part is optional, so the empty text matches too; isFloatNumberString rejects it before
    // matching.
    static const Regex r(R"(^[\+-]?(?:|0|[1-9]\d{0,})(?:\.\d*)?$)", Regex::CaseInsensitive);
    return r;
}
const Regex& blankPattern() {
    static const Regex r(R"(^\s*$)");
    return r;
}
const Regex& emailPattern() {
    static const Regex r(R"([A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,4})");
    return r;
}
const Regex& englishPattern() {
    static const Regex r("^[A-Za-z]+$");
    return r;
}
const Regex& httpPattern() {
    static const Regex r(R"(http[s]?:{1}(/|//|\|\\)[^\s]*)", Regex::CaseInsensitive);
    return r;
}
const Regex& telephonePattern() {
    static const Regex r(R"(^0(10|2[0-5789]|\d{3})\d{7,8}$)");
    return r;
}
const std::vector<Regex>& mobilePatterns() {
    static const std::vector<Regex> patterns = {
        Regex(R"(^1(3[0-9]|5[0-35-9]|8[025-9])\d{8}$)"),
        Regex(R"(^1(34[0-8]|(3[5-9]|47|5[017-9]|8[278])\d)\d{7}$)"),
        Regex(R"(^1((33|53|8[019])[0-9]|349)\d{7}$)"),
        Regex(R"(^1(3[0-2]|5[256]|8[56])\d{8}$)"),
    };
    return patterns;
}

// ---- Measurement -------------------------------------------------------------------------

CGSize measure(std::string_view text, const std::shared_ptr<UIFont>& font, CGSize bounds) {
    // A null font or an empty text returns the zero size without calling the measurer.
    if (!font || text.empty()) return {};
    return textsize::wholePoints(measureText(text, *font, bounds, LineBreakMode::WordWrap));
}

}  // namespace

// ---- Pinyin --------------------------------------------------------------------------------

std::optional<PinYinList> NSStringExtend::getPinYinFromChiniseString(std::string_view text,
                                                                     bool abortUnCNString) {
    if (text.empty()) return std::nullopt;
    const std::optional<std::string> bytes = encodeText(text, TextEncoding::GB18030);
    if (!bytes || bytes->empty()) return std::nullopt;
    std::optional<PinYinList> result;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes->data());
    const size_t size = bytes->size();
    // i advances by 1 for a single-byte character and by 2 for a GB2312 pair; every other case
    // leaves the loop.
    for (size_t i = 0; i < size;) {
        const uint8_t byte = data[i];
        if (byte < 128) {
            // With abortUnCNString, one ASCII byte anywhere discards all that was read, so "李a"
            // gives none.
            if (abortUnCNString) return std::nullopt;
            // result is created only when a first character is read, so a walk that stops at once
            // yields none rather than an empty list.
            if (!result) result.emplace();
            result->push_back(std::string(1, static_cast<char>(byte)));
            ++i;
            continue;
        }
        // A lone lead byte at the end, or a pair outside GB2312 such as a four-byte GB18030
        // character, stops the walk; what was already read is kept.
        if (i + 1 >= size || !isGb2312Pair(byte, data[i + 1])) break;
        if (!result) result.emplace();
        result->push_back(findLetter(gb2312Code(byte, data[i + 1])));
        i += 2;
    }
    return result;
}

std::string NSStringExtend::findLetter(int code) {
    using namespace pinyin_table;
    const Listed* listedEnd = kListedCodes + kListedCodeCount;
    // Exact codes are tried first, so they take precedence over the intervals. The listed table is
    // searched by halving, so it must be sorted by code.
    const Listed* listed = std::lower_bound(kListedCodes, listedEnd, code,
                                            [](const Listed& row, int c) { return row.code < c; });
    if (listed != listedEnd && listed->code == code) return listed->syllable;

    const Interval* intervalEnd = kLevel1Intervals + kLevel1IntervalCount;
    // lower_bound over the interval ends finds the first interval whose last code is at least
    // code. The code belongs to it only if it also reaches first, so a code in a gap between
    // intervals gives the empty text.
    const Interval* interval =
        std::lower_bound(kLevel1Intervals, intervalEnd, code,
                         [](const Interval& row, int c) { return row.last < c; });
    if (interval != intervalEnd && interval->first <= code && code <= interval->last)
        return interval->syllable;
    return {};
}

std::optional<char> NSStringExtend::TransformToLetter(int code) {
    using namespace pinyin_table;
    // Linear scan that returns the letter of the first range holding the code; a code outside
    // every range gives none.
    for (size_t i = 0; i < kFirstLetterCount; ++i) {
        if (kFirstLetters[i].first <= code && code <= kFirstLetters[i].last)
            return kFirstLetters[i].letter;
    }
    return std::nullopt;
}

std::optional<char> NSStringExtend::transformToFirstLetter(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // Only the first character matters: encode it alone.
    const std::optional<std::string> bytes =
        encodeText(firstCharacter(std::string(text)), TextEncoding::GB18030);
    // An ASCII first character encodes to one byte, so it gives none.
    if (!bytes || bytes->size() < 2) return std::nullopt;
    const auto first = static_cast<uint8_t>((*bytes)[0]);
    const auto second = static_cast<uint8_t>((*bytes)[1]);
    if (!isGb2312Pair(first, second)) return std::nullopt;
    return TransformToLetter(gb2312Code(first, second));
}

Dictionary NSStringExtend::sortByPinYin(const Array& items, const NameCallback& name,
                                        const StorePinYinCallback& pinYinName,
                                        const ReadPinYinCallback& comparePinYinName) {
    Dictionary groups;
    for (size_t index = 0; index < items.size(); ++index) {
        const Value& item = items[index];
        // A missing callback and a none answer both count as the empty name, which goes to
        // kOtherGroupKey with the list {""}.
        const std::string itemName = name ? name(item).value_or(std::string()) : std::string();
        PinYinList list;
        std::string key = kOtherGroupKey;
        if (!itemName.empty()) {
            // With abort set, any ASCII byte makes this none. A mixed name such as "张3" therefore
            // falls to the else branch and, not being all Latin letters, goes to kOtherGroupKey.
            std::optional<PinYinList> pinyin = getPinYinFromChiniseString(itemName, true);
            if (pinyin && !pinyin->empty() && !pinyin->front().empty()) {
                // The key is the first UTF-8 character of the first syllable, so "ZHANG" gives
                // "Z".
                key = firstCharacter(pinyin->front());
                list = std::move(*pinyin);
            } else {
                list = {itemName};
                // An all-Latin name such as "bob" gets key "B" and list {"bob"}; any other name
                // keeps kOtherGroupKey.
                if (isEnglishString(itemName))
                    key = std::string(
                        1,
                        static_cast<char>(std::toupper(static_cast<unsigned char>(itemName[0]))));
            }
        } else {
            list = {itemName};
        }
        // pinYinName sees each item's list before the item is inserted. A callback that stores it
        // lets comparePinYinName read it back when later items are placed.
        if (pinYinName) pinYinName(index, list);

        // find is repeated after set so that group points into the dictionary as it stands after
        // the insertion. The pointer is used only before the next set.
        Value* group = groups.find(key);
        if (!group) {
            groups.set(key, Array{});
            group = groups.find(key);
        }
        // The new item is compared by the list computed here, and the items already in the group
        // by comparePinYinName. The group stays ordered only when that callback returns the lists
        // stored through pinYinName.
        insertByPinYin(*group->array(), item, list, comparePinYinName);
    }
    return groups;
}

Array NSStringExtend::sortByPinYin(const Array& items,
                                   const ReadPinYinCallback& comparePinYinName) {
    Array sorted;
    for (const Value& item : items) {
        // Both sides of every comparison come from the same callback, so no stored lists are
        // needed.
        const PinYinList list = comparePinYinName ? comparePinYinName(item) : PinYinList{};
        insertByPinYin(sorted, item, list, comparePinYinName);
    }
    return sorted;
}

// ---- Replacement and joining ---------------------------------------------------------------

std::string NSStringExtend::replaceString(std::string_view text, const Dictionary& replacekv) {
    std::string out(text);
    // Each key works on the output of the keys before it. With "a" -> "b" then "b" -> "c" in that
    // order, an "a" ends as "c".
    for (const auto& [key, value] : replacekv)
        text::replaceOccurrencesOfString(out, key, stringValue(value),
                                         text::NSCaseInsensitiveSearch);
    return out;
}

std::string NSStringExtend::megerStringWithTag(const Array& items, std::string_view tag) {
    return megerStringWithTag(
        items, [](const Value& v) { return stringValue(v); }, tag);
}

std::string NSStringExtend::megerStringWithTag(
    const Array& items, const std::function<std::string(const Value&)>& value,
    std::string_view tag) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        // The tag goes before every element but the first: "a", "b", "c" with "," gives "a,b,c". A
        // null value callback still writes the tags, so two elements give ",".
        if (i > 0) out += tag;
        if (value) out += value(items[i]);
    }
    return out;
}

std::string NSStringExtend::megerStringWithString(
    const std::function<std::string(size_t index, bool& stop)>& string, std::string_view tag) {
    std::string out;
    if (!string) return out;
    // The loop has no upper bound; only the callback's stop flag ends it. stop is reset before
    // each call, so the callback must set it on the call that should end the loop.
    for (size_t index = 0;; ++index) {
        bool stop = false;
        std::string piece = string(index, stop);
        if (stop) break;
        if (index > 0) out += tag;
        out += piece;
    }
    return out;
}

std::string NSStringExtend::megerStringWithTag(const Array& items, std::string_view property,
                                               std::string_view tag) {
    return megerStringWithTag(
        items,
        [property](const Value& v) {
            // property is a view captured by value; the lambda runs only inside this call, while
            // the caller's text is still alive.
            return stringValue(NSObjectProperty::valueForKey(v, property));
        },
        tag);
}

// ---- Splitting -----------------------------------------------------------------------------

std::shared_ptr<CQueueDictionary> NSStringExtend::splitKeyValueString(std::string_view text,
                                                                      std::string_view tag) {
    const std::vector<std::string> pieces = text::componentsSeparatedByString(text, tag);
    // Pieces pair up in order. "a=1=b=2" with "=" gives a -> 1 and b -> 2, while "a=1=b" (three
    // pieces) gives none.
    if (pieces.size() % 2 != 0) return nullptr;
    auto list = std::make_shared<CQueueDictionary>();
    for (size_t i = 0; i < pieces.size(); i += 2) list->addKey(pieces[i], pieces[i + 1]);
    return list;
}

std::shared_ptr<CQueueDictionary> NSStringExtend::splitString(std::string_view text,
                                                              std::string_view stringTag,
                                                              std::string_view keyValueStringTag) {
    auto merged = std::make_shared<CQueueDictionary>();
    // Items that fail to split are skipped: "a=1&b&c=3" with "&" and "=" yields a -> 1 and c -> 3.
    // The result is never null; an empty text gives an empty list.
    for (const std::string& item : text::componentsSeparatedByString(text, stringTag)) {
        if (auto pairs = splitKeyValueString(item, keyValueStringTag))
            merged->addKvPairFromOtherQueueDictionary(*pairs);
    }
    return merged;
}

// ---- Measurement ---------------------------------------------------------------------------

CGSize NSStringExtend::charSizeWithFont(const std::shared_ptr<UIFont>& font) {
    // Measures "国" on a single line, so only the font decides the size.
    return stringSizeWithFont("国", font);
}

CGSize NSStringExtend::charSizeWithSystemFontSize(CGFloat pointSize) {
    return charSizeWithFont(UIFont::systemFontOfSize(pointSize));
}

CGSize NSStringExtend::stringSizeWithFont(std::string_view text,
                                          const std::shared_ptr<UIFont>& font) {
    if (!font || text.empty()) return {};
    // Single-line measurement: no wrapping and no bounds, unlike measure.
    return textsize::wholePoints(measureTextLine(text, *font));
}

CGSize NSStringExtend::stringSizeWithFont(std::string_view text,
                                          const std::shared_ptr<UIFont>& font, CGFloat forWidth) {
    // kUnboundedHeight leaves the width as the only limit.
    return stringSizeWithFont(text, font, CGSize{forWidth, kUnboundedHeight});
}

CGSize NSStringExtend::stringSizeWithFont(std::string_view text,
                                          const std::shared_ptr<UIFont>& font,
                                          CGSize forConstrainSize) {
    // Same path as wrapStringSizeWithFont with a size, so the two overloads return identical
    // results.
    return measure(text, font, forConstrainSize);
}

CGSize NSStringExtend::wrapStringSizeWithFont(std::string_view text,
                                              const std::shared_ptr<UIFont>& font,
                                              CGFloat forWidth) {
    return wrapStringSizeWithFont(text, font, CGSize{forWidth, kUnboundedHeight});
}

CGSize NSStringExtend::wrapStringSizeWithFont(std::string_view text,
                                              const std::shared_ptr<UIFont>& font,
                                              CGSize forConstrainSize) {
    return measure(text, font, forConstrainSize);
}

CGSize NSStringExtend::stringSizeWithSystemFontSize(std::string_view text, CGFloat pointSize) {
    return stringSizeWithFont(text, UIFont::systemFontOfSize(pointSize));
}

CGSize NSStringExtend::stringSizeWithSystemFontSize(std::string_view text, CGFloat pointSize,
                                                    CGFloat forWidth) {
    return stringSizeWithFont(text, UIFont::systemFontOfSize(pointSize), forWidth);
}

CGSize NSStringExtend::stringSizeWithSystemFontSize(std::string_view text, CGFloat pointSize,
                                                    CGSize forConstrainSize) {
    return stringSizeWithFont(text, UIFont::systemFontOfSize(pointSize), forConstrainSize);
}

CGSize NSStringExtend::wrapStringSizeWithSystemFontSize(std::string_view text, CGFloat pointSize,
                                                        CGFloat forWidth) {
    return wrapStringSizeWithFont(text, UIFont::systemFontOfSize(pointSize), forWidth);
}

CGSize NSStringExtend::wrapStringSizeWithSystemFontSize(std::string_view text, CGFloat pointSize,
                                                        CGSize forConstrainSize) {
    return wrapStringSizeWithFont(text, UIFont::systemFontOfSize(pointSize), forConstrainSize);
}

// ---- Validators ----------------------------------------------------------------------------

bool NSStringExtend::isNumberString(std::string_view text) {
    // The empty check is needed because the pattern accepts the empty text.
    return !text.empty() && numberPattern().found(text);
}

bool NSStringExtend::isFloatNumberString(std::string_view text) {
    return !text.empty() && floatNumberPattern().found(text);
}

bool NSStringExtend::isBlankString(std::string_view text) {
    // \s* under matchesWhole lets the empty text count as blank.
    return blankPattern().matchesWhole(text);
}

bool NSStringExtend::isEmailString(std::string_view text) {
    return emailPattern().matchesWhole(text);
}

bool NSStringExtend::isEnglishString(std::string_view text) {
    return englishPattern().matchesWhole(text);
}

bool NSStringExtend::isHttpString(std::string_view text) {
    return !text.empty() && httpPattern().found(text);
}

bool NSStringExtend::isMobileNumber(std::string_view text) {
    const auto& patterns = mobilePatterns();
    // Matching any one of the four patterns on the whole text is enough.
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const Regex& p) { return p.matchesWhole(text); });
}

bool NSStringExtend::isTelephoneNumber(std::string_view text) {
    return telephonePattern().matchesWhole(text);
}

bool NSStringExtend::isImageExtension(std::string_view path) {
    // The extension of the last path component, trailing slashes ignored.
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // rfind takes the last dot: "a.tar.png" gives "png", and ".png" counts too; a name without a
    // dot is no image.
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view extension = name.substr(dot + 1);
    return extension == "png" || extension == "jpg";
}

// ---- Conversions ---------------------------------------------------------------------------

std::string NSStringExtend::stringValue(const Value& object) {
    // nil returns the empty text here; every other value takes the shared text form.
    if (object.isNil()) return {};
    return text::objectText(object);
}

uint32_t NSStringExtend::hexToUInt(std::string_view text) {
    size_t i = 0;
    auto isBlank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    // A sign is consumed at most once. A minus is remembered and applied after the digits.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // "0x" counts as a prefix only when a digit follows; otherwise the 0 is the number.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        digit(text[i + 2]) >= 0)
        i += 2;
    uint64_t value = 0;
    bool overflow = false;
    bool any = false;
    // Reading stops at the first non-hex character, so "1Fz" reads 31.
    for (; i < text.size() && digit(text[i]) >= 0; ++i) {
        any = true;
        // Above 2^60 − 1 the next shift would drop high bits, so overflow is noted. The loop still
        // consumes the remaining digits.
        if (value > (std::numeric_limits<uint64_t>::max() >> 4)) overflow = true;
        value = (value << 4) | static_cast<uint64_t>(digit(text[i]));
    }
    // A text with no digit, such as "" or "-", gives 0.
    if (!any) return 0;
    if (overflow)
        value = std::numeric_limits<uint64_t>::max();
    else if (negative)
        value = ~value + 1;
    // Only the low 32 bits survive: "100000000" (2^32) gives 0.
    return static_cast<uint32_t>(value);
}

std::optional<Date> NSStringExtend::toNSDate(std::string_view text, std::string_view format) {
    return NSDateExtend::formatNSStringDate(text, format);
}

Array NSArrayExtend::fetchArrayObjectPorpertyValueWithPorperty(const Array& items,
                                                               std::string_view property) {
    Array values;
    values.reserve(items.size());
    // One value per item, so output indexes match the input's.
    for (const Value& item : items) values.push_back(NSObjectProperty::valueForKey(item, property));
    return values;
}

std::vector<std::string> NSArrayExtend::cnumberArrayToNSStringArray(const Array& items) {
    std::vector<std::string> texts;
    texts.reserve(items.size());
    for (const Value& item : items) {
        auto number = item.objectAs<CNumber>();
        // An element that is not a CNumber gives "", so each input keeps its position.
        texts.push_back(number ? number->toNSString() : std::string());
    }
    return texts;
}

int NSDateMonth::lastMonth(Date date) {
    const int month = Calendar::components(date).month;
    // month <= 1 also covers 0, so components without a month give 12. July (7) gives 6.
    return month <= 1 ? 12 : month - 1;
}
