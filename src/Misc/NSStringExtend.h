#pragma once
// Text services that screens and managers share: the pinyin of Chinese text and the
// grouping of names by pinyin, replacement of several substrings at once, joining and
// splitting of tagged texts, text measurement, validators and small conversions.
//
// Operations on a text take the text as their first argument; where the system has both
// an operation on a text and a class-level one doing the same, there is one function.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CQueueDictionary.h"
#include "Geometry.h"
#include "UIFont.h"
#include "Value.h"

// The pinyin of a text: one entry per character read (upper-case toneless syllables,
// possibly empty, and the single-byte characters themselves where they are kept).
using PinYinList = std::vector<std::string>;

class NSStringExtend {
public:
    // ---- Pinyin ---------------------------------------------------------------------------

    // Text callbacks of the grouping.
    using NameCallback = std::function<std::optional<std::string>(const Value& item)>;
    using StorePinYinCallback = std::function<void(size_t index, const PinYinList& list)>;
    using ReadPinYinCallback = std::function<PinYinList(const Value& item)>;

    // The group key of names that neither begin with a Chinese character that has a
    // syllable nor consist of Latin letters only.
    static constexpr const char* kOtherGroupKey = "其他";

    // The syllables of a text, read from its GB18030 bytes: each double-byte character of
    // GB2312 gives findLetter of its code. A byte below 128 makes the whole answer none
    // when abortUnCNString is set, and is kept as a one-character text otherwise. The walk
    // ends at the first character outside GB2312, keeping what came before. None for an
    // empty text, text that is not valid UTF-8, or when nothing was read.
    static std::optional<PinYinList> getPinYinFromChiniseString(std::string_view text,
                                                                bool abortUnCNString = true);
    // The upper-case toneless syllable of a GB2312 code (row × 100 + column), or the empty
    // text. A few level-2 codes give texts that are no plain syllable: only their first
    // character (L, N or 4) is meaningful.
    static std::string findLetter(int code);
    // The upper-case first letter of a level-1 GB2312 code, or none.
    static std::optional<char> TransformToLetter(int code);
    // TransformToLetter of the first character of the text, when that character is a
    // double-byte GB2312 character; otherwise none.
    static std::optional<char> transformToFirstLetter(std::string_view text);

    // Groups items by the first letter of their names' pinyin. For each item in order:
    // the name's pinyin list (abort on any single-byte character) keyed by the first
    // character of its first syllable; otherwise the list holding the name itself, keyed
    // by its upper-cased first letter when the name is all Latin letters, else
    // kOtherGroupKey. The list is handed to `pinYinName` with the item's index, and the
    // item is inserted into its group after every item whose list (read back through
    // `comparePinYinName`) is not greater than its own. Groups appear in the order their
    // first items came; each holds an Array of items.
    static Dictionary sortByPinYin(const Array& items, const NameCallback& name,
                                   const StorePinYinCallback& pinYinName,
                                   const ReadPinYinCallback& comparePinYinName);
    // All items in one array, ordered by the lists that `comparePinYinName` gives, by the
    // same insertion rule.
    static Array sortByPinYin(const Array& items, const ReadPinYinCallback& comparePinYinName);

    // ---- Replacement and joining ------------------------------------------------------------

    // A copy of the text in which every occurrence of each key, found without regard to
    // letter case (simple case folding), is replaced by the key's value (in its text form). Keys
    // are applied one after another in the dictionary's order, each over the whole text as the
    // earlier ones left it. Empty keys are skipped.
    static std::string replaceString(std::string_view text, const Dictionary& replacekv);

    // The elements' text forms (stringValue), each followed by the tag except the last;
    // the empty text for no elements.
    static std::string megerStringWithTag(const Array& items, std::string_view tag);
    // The same with the text that the callback gives for each element.
    static std::string megerStringWithTag(const Array& items,
                                          const std::function<std::string(const Value&)>& value,
                                          std::string_view tag);
    // Joins the texts that the callback gives for the indexes 0, 1, 2, ... until it sets
    // its stop flag (the text of that call is not used).
    static std::string megerStringWithString(
        const std::function<std::string(size_t index, bool& stop)>& string, std::string_view tag);
    // The same with each element's value of a property: a declared property of a mapped
    // object (PropertyObject) or the entry of a dictionary; other elements give "".
    static std::string megerStringWithTag(const Array& items, std::string_view property,
                                          std::string_view tag);

    // ---- Splitting ----------------------------------------------------------------------

    // The text "k1<tag>v1<tag>k2<tag>v2..." as the pairs k1 -> v1, k2 -> v2, ... (CKvPair of
    // texts), appended in order: a repeated key gives a second pair. None when the text
    // splits into an odd number of pieces, which the empty text (one piece) does.
    static std::shared_ptr<CQueueDictionary> splitKeyValueString(std::string_view text,
                                                                 std::string_view tag);
    // The text split into items at every stringTag, each item split into pairs at
    // keyValueStringTag, all pairs merged into one list by key: a key seen again takes the
    // later value at its first position. An item with an odd number of pieces adds nothing.
    static std::shared_ptr<CQueueDictionary> splitString(std::string_view text,
                                                         std::string_view stringTag,
                                                         std::string_view keyValueStringTag);

    // ---- Measurement ------------------------------------------------------------------------
    // Sizes are in whole points (rounded up); a missing font gives the zero size. Texts
    // laid out within a size break at word boundaries, and only the lines that fit whole
    // within its height count.

    // The height standing for "no limit".
    static constexpr CGFloat kUnboundedHeight = 2147483648.0;

    // The single character "国" in the font.
    static CGSize charSizeWithFont(const std::shared_ptr<UIFont>& font);
    static CGSize charSizeWithSystemFontSize(CGFloat pointSize);

    // The text on one line.
    static CGSize stringSizeWithFont(std::string_view text, const std::shared_ptr<UIFont>& font);
    // The text wrapped at the width, without a height limit.
    static CGSize stringSizeWithFont(std::string_view text, const std::shared_ptr<UIFont>& font,
                                     CGFloat forWidth);
    // The text laid out within the size.
    static CGSize stringSizeWithFont(std::string_view text, const std::shared_ptr<UIFont>& font,
                                     CGSize forConstrainSize);
    static CGSize wrapStringSizeWithFont(std::string_view text, const std::shared_ptr<UIFont>& font,
                                         CGFloat forWidth);
    static CGSize wrapStringSizeWithFont(std::string_view text, const std::shared_ptr<UIFont>& font,
                                         CGSize forConstrainSize);

    // The same in the system font of a point size.
    static CGSize stringSizeWithSystemFontSize(std::string_view text, CGFloat pointSize);
    static CGSize stringSizeWithSystemFontSize(std::string_view text, CGFloat pointSize,
                                               CGFloat forWidth);
    static CGSize stringSizeWithSystemFontSize(std::string_view text, CGFloat pointSize,
                                               CGSize forConstrainSize);
    static CGSize wrapStringSizeWithSystemFontSize(std::string_view text, CGFloat pointSize,
                                                   CGFloat forWidth);
    static CGSize wrapStringSizeWithSystemFontSize(std::string_view text, CGFloat pointSize,
                                                   CGSize forConstrainSize);

    // ---- Validators -------------------------------------------------------------------------

    // Not empty, and "^[0-9]*$" is found (letter case ignored).
    static bool isNumberString(std::string_view text);
    // Not empty, and "^[\+-]?(?:|0|[1-9]\d{0,})(?:\.\d*)?$" is found (letter case
    // ignored): so "+", "." and "5." are numbers, "0123" and "1e5" are not.
    static bool isFloatNumberString(std::string_view text);
    // The whole text is white space (the empty text is).
    static bool isBlankString(std::string_view text);
    // The whole text matches "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,4}".
    static bool isEmailString(std::string_view text);
    // The whole text is Latin letters, at least one.
    static bool isEnglishString(std::string_view text);
    // Not empty, and a link "http[s]?:{1}(/|//|\|\\)[^\s]*" is found anywhere (letter case
    // ignored).
    static bool isHttpString(std::string_view text);
    // The whole text is a mobile number of the mainland carriers' prefixes.
    static bool isMobileNumber(std::string_view text);
    // The whole text is a fixed-line number with its area code: "^0(10|2[0-5789]|\d{3})\d{7,8}$".
    static bool isTelephoneNumber(std::string_view text);
    // The path's extension is "png" or "jpg" (exact case).
    static bool isImageExtension(std::string_view path);

    // ---- Conversions -----------------------------------------------------------------------

    // The text form of a value: the empty text for nil, otherwise the text that "%@" writes
    // (a text itself, a number's decimal text, an object's description, ...).
    static std::string stringValue(const Value& object);
    // The text read as hexadecimal the way the C library's "%lx" does (leading blanks, a
    // sign and a 0x prefix allowed; past 64 bits the largest value), cut to its low 32
    // bits; 0 when no hexadecimal digit is read.
    static uint32_t hexToUInt(std::string_view text);
    // The date that the text denotes in a date pattern (NSDateExtend::formatNSStringDate),
    // or none.
    static std::optional<Date> toNSDate(std::string_view text, std::string_view format);
};

// The array extensions of the text utilities.
class NSArrayExtend {
public:
    // Each element's value of a property, in order: a declared property of a mapped object
    // (PropertyObject) or the entry of a dictionary; nil for other elements.
    static Array fetchArrayObjectPorpertyValueWithPorperty(const Array& items,
                                                           std::string_view property);
    // Each boxed number's decimal text (CNumber::toNSString), in order; "" for an element
    // that is no boxed number.
    static std::vector<std::string> cnumberArrayToNSStringArray(const Array& items);
};

// The date extension of the text utilities.
class NSDateMonth {
public:
    // The number (1 to 12) of the month before the date's month in the device's calendar:
    // 12 for a date in January.
    static int lastMonth(Date date);
};
