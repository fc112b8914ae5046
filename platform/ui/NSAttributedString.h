#pragma once
// Text with attributes over ranges of it. Positions and ranges count UTF-16 code units,
// as every text position of the platform does; where text is taken out or replaced, a
// range end inside a surrogate pair moves back to the pair's start, so characters are
// never split.
//
// Attributes are a Dictionary of name → Value; objects such as fonts, colours and
// paragraph styles sit in the values. Ranges outside the text throw RangeError.
//
// NSMutableAttributedString adds the changing operations.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Geometry.h"
#include "NSRange.h"
#include "Value.h"

// Attribute names.
inline constexpr const char* NSFontAttributeName = "NSFont";                        // UIFont
inline constexpr const char* NSForegroundColorAttributeName = "NSColor";            // UIColor
inline constexpr const char* NSBackgroundColorAttributeName = "NSBackgroundColor";  // UIColor
inline constexpr const char* NSUnderlineStyleAttributeName = "NSUnderline";         // integer
inline constexpr const char* NSParagraphStyleAttributeName = "NSParagraphStyle";
// The text engine's names for the same attributes. Its foreground colour has a name of
// its own; either name is honoured (a UIColor value).
inline constexpr const char* kCTFontAttributeName = "NSFont";
inline constexpr const char* kCTForegroundColorAttributeName = "CTForegroundColor";
inline constexpr const char* kCTUnderlineStyleAttributeName = "NSUnderline";
inline constexpr const char* kCTParagraphStyleAttributeName =
    "NSParagraphStyle";  // CTParagraphStyle

// Values of the underline attribute (integers).
inline constexpr int NSUnderlineStyleNone = 0;
inline constexpr int NSUnderlineStyleSingle = 1;

enum NSAttributedStringEnumerationOptions : unsigned {
    NSAttributedStringEnumerationReverse = 1u << 1,
    NSAttributedStringEnumerationLongestEffectiveRangeNotRequired = 1u << 20,
};

enum NSStringDrawingOptions : unsigned {
    NSStringDrawingTruncatesLastVisibleLine = 1u << 5,
    NSStringDrawingUsesLineFragmentOrigin = 1u << 0,
    NSStringDrawingUsesFontLeading = 1u << 1,
};

class NSAttributedString : public Object {
public:
    NSAttributedString() = default;
    explicit NSAttributedString(std::string_view text, const Dictionary& attributes = {});

    static std::shared_ptr<NSAttributedString> initWithString(std::string_view text);
    static std::shared_ptr<NSAttributedString> initWithString(std::string_view text,
                                                              const Dictionary& attributes);

    // The characters (UTF-8; invalid input was replaced with U+FFFD).
    const std::string& string() const { return m_text; }
    // Length in UTF-16 code units.
    size_t length() const { return m_length; }

    // The attributes at a position (index < length). The effective range, when asked for,
    // is the longest range around the index with equal attributes.
    Dictionary attributesAtIndex(size_t index, NSRange* effectiveRange = nullptr) const;
    // One attribute at a position (nil when absent), with the longest range around the
    // index where it has an equal value (or is equally absent).
    Value attributeAtIndex(std::string_view name, size_t index,
                           NSRange* effectiveRange = nullptr) const;

    // Visits the longest ranges of equal values of the attribute within the range, in
    // order (backwards with the Reverse option); ranges without the attribute are visited
    // too, with nil. The block may set stop.
    void enumerateAttribute(
        std::string_view name, NSRange range, unsigned options,
        const std::function<void(const Value& value, NSRange range, bool& stop)>& block) const;
    // Visits the longest ranges of equal attribute sets within the range.
    void enumerateAttributes(NSRange range, unsigned options,
                             const std::function<void(const Dictionary& attributes, NSRange range,
                                                      bool& stop)>& block) const;

    std::shared_ptr<NSAttributedString> attributedSubstringFromRange(NSRange range) const;
    bool isEqualToAttributedString(const NSAttributedString& other) const;

    // Size of the text on one line, and the bounds of the text laid out within a size
    // (broken into lines at its width when UsesLineFragmentOrigin is given, else on one
    // line), measured as the text engine lays it out: each line as tall as its tallest
    // font, widths and heights exact (callers round up).
    CGSize size() const;
    CGRect boundingRectWithSize(CGSize size, unsigned options) const;
    // Draws into the current context (nothing without one): laid out within the
    // rectangle from its top, or on one line from the point (its top-left).
    void drawInRect(const CGRect& rect) const;
    void drawAtPoint(CGPoint point) const;

    // A run of equal attributes: length in UTF-16 units.
    struct Run {
        size_t length;
        Dictionary attributes;
    };
    const std::vector<Run>& runs() const { return m_runs; }
    // Byte offset in string() of a UTF-16 position (clamped to the length; a position inside
    // a surrogate pair moves back to the pair's start).
    size_t byteOffsetOf(size_t index) const;
    // The UTF-16 position of a byte offset that starts a character.
    size_t indexOfByteOffset(size_t offset) const;

    std::string className() const override { return "NSAttributedString"; }
    bool isEqual(const Object& other) const override;
    std::string description() const override;

protected:
    void checkRange(NSRange range) const;
    // Splits runs so that a run boundary falls at the index.
    size_t splitAt(size_t index);
    void mergeRuns();
    void setText(std::string text);

    std::string m_text;
    size_t m_length = 0;
    // UTF-16 index → byte offset, for every index and the end (length + 1 entries).
    std::vector<size_t> m_offsets;
    std::vector<Run> m_runs;
};

class NSMutableAttributedString : public NSAttributedString {
public:
    using NSAttributedString::NSAttributedString;
    explicit NSMutableAttributedString(const NSAttributedString& other)
        : NSAttributedString(other) {}

    static std::shared_ptr<NSMutableAttributedString> initWithString(std::string_view text);
    static std::shared_ptr<NSMutableAttributedString> initWithString(std::string_view text,
                                                                     const Dictionary& attributes);

    void addAttribute(std::string_view name, const Value& value, NSRange range);
    void addAttributes(const Dictionary& attributes, NSRange range);
    void setAttributes(const Dictionary& attributes, NSRange range);
    void removeAttribute(std::string_view name, NSRange range);

    // New characters take the attributes of the first replaced character; for an
    // insertion, those of the character before it, else of the one after it.
    void replaceCharactersInRange(NSRange range, std::string_view text);
    void replaceCharactersInRange(NSRange range, const NSAttributedString& text);
    void insertAttributedString(const NSAttributedString& text, size_t index);
    void appendAttributedString(const NSAttributedString& text);
    void deleteCharactersInRange(NSRange range);
    void setAttributedString(const NSAttributedString& text);

    std::string className() const override { return "NSMutableAttributedString"; }
};
