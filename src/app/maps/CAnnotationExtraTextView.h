#pragma once
// Extra lines of a callout in two columns, 12-pt grey text.

#include <string>
#include <vector>

#include "UILabel.h"
#include "UIView.h"

class CAnnotationExtraTextView : public UIView {
public:
    static constexpr CGFloat kFontSize = 12;
    static constexpr CGFloat kGap = 5;
    static constexpr CGFloat kColumnGap = 10;
    static constexpr uint32_t kTextColor = 0x72767D;

    // The height follows the rows: rows x line height + (rows - 1) x 5.
    CAnnotationExtraTextView(CGRect frame, const std::vector<std::string>& texts);
    std::string className() const override { return "CAnnotationExtraTextView"; }
    const std::vector<std::shared_ptr<UILabel>>& labels() const { return m_labels; }

private:
    std::vector<std::shared_ptr<UILabel>> m_labels;
};
