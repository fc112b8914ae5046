#pragma once
// The row of a settings-style table: a title, an info text, a head image and an inline
// text field, in one of five layouts, over a background that draws the row's lines by its
// position in its section.
//
// Layouts: 0 a title alone; 2 and 3 a title in the left third, a vertical separator and
// the info text or text field in the rest; 1 and 4 an optional head image in the first
// sixth, then the title or text field (1 also starts the lines between rows under the
// text). The parts are made when first asked for; the layout never makes them.

#include <memory>
#include <string>

#include "CCommonTableViewCellBackgroundView.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UITableViewCell.h"
#include "UITextField.h"

class UITableView;

class CCommonTableViewCell : public UITableViewCell {
public:
    static constexpr CGFloat kDefaultRetract = 15;
    static constexpr CGFloat kFontSize = 14;

    // The platform cell is always of the default style; `style` is the layout.
    explicit CCommonTableViewCell(int style = 0, std::string reuseIdentifier = {});
    // As a table's registered class makes it: layout 0.
    CCommonTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier);

    std::string className() const override { return "CCommonTableViewCell"; }

    int layoutStyle() const { return m_style; }

    UIImageView* headImageView();
    UILabel* titleLable();
    UILabel* infoLable();
    UITextField* infoTextField();
    bool hasHeadImageView() const { return m_headImageView != nullptr; }
    bool hasTitleLable() const { return m_titleLable != nullptr; }
    bool hasInfoLable() const { return m_infoLable != nullptr; }
    bool hasInfoTextField() const { return m_infoTextField != nullptr; }
    const std::shared_ptr<UIImageView>& sepLineView() const { return m_sepLineView; }

    CGFloat retract() const { return m_retract; }
    // Also the retract of the position-aware backgrounds.
    void setRetract(CGFloat retract);
    UIEdgeInsets backgroundViewEdgeInsets() const { return m_backgroundViewEdgeInsets; }
    void setBackgroundViewEdgeInsets(UIEdgeInsets insets) {
        m_backgroundViewEdgeInsets = insets;
        setNeedsLayout();
    }

    // Both backgrounds, when position-aware, take the row's location in the table.
    void updateBackgroundViewInTableView(UITableView& table, const NSIndexPath& indexPath);

    void layoutSubviews() override;

private:
    void setUp();

    int m_style = 0;
    std::shared_ptr<UIImageView> m_headImageView;
    std::shared_ptr<UILabel> m_titleLable;
    std::shared_ptr<UILabel> m_infoLable;
    std::shared_ptr<UITextField> m_infoTextField;
    std::shared_ptr<UIImageView> m_sepLineView;
    CGFloat m_retract = kDefaultRetract;
    UIEdgeInsets m_backgroundViewEdgeInsets{};
};
