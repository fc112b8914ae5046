#pragma once
// Paragraph settings of the text engine, as the value of the paragraph style attribute.
// Each setting is one number under a specifier; a style answers only the settings it was
// made with.

#include <memory>
#include <optional>
#include <vector>

#include "Geometry.h"
#include "Value.h"

enum class CTParagraphStyleSpecifier {
    Alignment = 0,
    FirstLineHeadIndent = 1,
    HeadIndent = 2,
    TailIndent = 3,
    TabStops = 4,
    DefaultTabInterval = 5,
    LineBreakMode = 6,
    LineHeightMultiple = 7,
    MaximumLineHeight = 8,
    MinimumLineHeight = 9,
    LineSpacing = 10,
    ParagraphSpacing = 11,
    ParagraphSpacingBefore = 12,
    BaseWritingDirection = 13,
    MaximumLineSpacing = 14,
    MinimumLineSpacing = 15,
    LineSpacingAdjustment = 16,
};

// The engine's alignment codes (not those of labels).
enum class CTTextAlignment { Left = 0, Right = 1, Center = 2, Justified = 3, Natural = 4 };

struct CTParagraphStyleSetting {
    CTParagraphStyleSpecifier specifier;
    CGFloat value;
};

class CTParagraphStyle : public Object {
public:
    explicit CTParagraphStyle(std::vector<CTParagraphStyleSetting> settings)
        : m_settings(std::move(settings)) {}

    static std::shared_ptr<CTParagraphStyle> create(std::vector<CTParagraphStyleSetting> settings) {
        return std::make_shared<CTParagraphStyle>(std::move(settings));
    }

    // The value of a setting (the last one given for the specifier); NO when the style
    // has none.
    bool getValueForSpecifier(CTParagraphStyleSpecifier specifier, CGFloat& value) const;
    std::optional<CGFloat> valueForSpecifier(CTParagraphStyleSpecifier specifier) const;
    const std::vector<CTParagraphStyleSetting>& settings() const { return m_settings; }

    std::string className() const override { return "CTParagraphStyle"; }
    bool isEqual(const Object& other) const override;

private:
    std::vector<CTParagraphStyleSetting> m_settings;
};
