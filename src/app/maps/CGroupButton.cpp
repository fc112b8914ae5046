/*
 * Builds a framed grid of equal text buttons, one per title, inside a view whose height follows
 * the number of rows. The constructor makes a stretched background image and a clipped content
 * view inset from it by m_bgEdgeInsetsValue. setWithTitles then fits as many columns as the
 * content width allows, resizes the view and rebuilds every button and separator line. A tap
 * passes through itemButtonClicked to the weak delegate with the button's tag as the title index.
 */
#include "CGroupButton.h"

#include <cmath>

#include "CALayer.h"
#include "UIButtonExtend.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UIImageExtend.h"

CGroupButton::CGroupButton(CGFloat width, const std::vector<std::string>& titles)
    : UIView(CGRectMake(0, 0, width, kButtonHeight)) {
    m_bgView = std::make_shared<UIImageView>(bounds());
    m_bgView->setImage(
        UIImageExtend::resizeableCenterImage(UIImage::imageNamed("login_table_border")));
    addSubview(m_bgView);
    m_contentViewValue = std::make_shared<UIView>(bounds());
    m_contentViewValue->setBackgroundColor(UIColor::clearColor());
    m_contentViewValue->setClipsToBounds(true);
    addSubview(m_contentViewValue);
    // The content is inset from the first layout on, so the grid is always measured in the
    // width it is shown in and never clipped by the frame.
    placeSubviews();
    setWithTitles(titles);
}

void CGroupButton::setFrame(CGRect frame) {
    UIView::setFrame(frame);
    placeSubviews();
}

void CGroupButton::layoutSubviews() {
    UIView::layoutSubviews();
    placeSubviews();
}

void CGroupButton::placeSubviews() {
    // m_bgView is made before m_contentViewValue, so once the content view exists both views are
    // there to lay out; before that there is nothing to place.
    if (!m_contentViewValue) return;
    m_bgView->setFrame(bounds());
    m_contentViewValue->setFrame(UIEdgeInsetsInsetRect(bounds(), m_bgEdgeInsetsValue));
    m_contentViewValue->layer()->setCornerRadius(2.5);
}

void CGroupButton::setWithTitles(const std::vector<std::string>& titles) {
    if (titles.empty()) return;
    const unsigned count = static_cast<unsigned>(titles.size());
    const CGFloat width = m_contentViewValue->bounds().size.width;
    unsigned columns = count;
    unsigned rows = 1;
    // Every title gets its own column unless that needs more than 71 points each. Example: width
    // 198 with 4 titles needs 284, so columns = floor(198/71) = 2 and rows = (4+1)/2 = 2. A width
    // under 71 still gives one column.
    if (width < kMinColumnPitch * count) {
        columns = std::max(1u, static_cast<unsigned>(std::floor(width / kMinColumnPitch)));
        rows = (count + columns - 1) / columns;
    }
    m_colCntValue = columns;
    m_rowCntValue = rows;
    // One point is left between neighbouring columns for the vertical line. With width 198 and 2
    // columns, each button is (198 - 1) / 2 = 98.5 points wide.
    m_btnWidthValue = (width - (columns - 1)) / columns;

    CGRect frame = this->frame();
    // The last row has no line below it, hence the minus one. With 2 rows and insets 1 and 1.5,
    // the height is 1 + 62 - 1 + 1.5 = 63.5.
    frame.size.height = m_bgEdgeInsetsValue.top + kRowPitch * rows - 1 + m_bgEdgeInsetsValue.bottom;
    // This goes through the override, so the content view is re-inset to the new height before the
    // buttons are placed in it.
    setFrame(frame);

    // Calling this again replaces the whole grid, so the old buttons and lines leave the view
    // first.
    for (auto& view : m_arButtonsValue) view->removeFromSuperview();
    for (auto& view : m_arVerticalSepLinesValue) view->removeFromSuperview();
    for (auto& view : m_arHorizontalSepLinesValue) view->removeFromSuperview();
    m_arButtonsValue.clear();
    m_arVerticalSepLinesValue.clear();
    m_arHorizontalSepLinesValue.clear();

    const CGFloat contentWidth = m_contentViewValue->bounds().size.width;
    auto sepImage = UIImageExtend::resizeableCenterImage(UIImage::imageNamed("gtv_cell_sepline"));
    for (unsigned i = 0; i < count; ++i) {
        const unsigned row = i / columns;
        const unsigned column = i % columns;
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        // The tag is the title's index, and itemButtonClicked reports it back.
        button->setTag(i);
        UIButtonExtend::SetTitle(*button, titles[i]);
        UIButtonExtend::SetFont(*button, UIFont::systemFontOfSize(kFontSize));
        button->setTitleColor(UIColorExtend::colorWithHex(kTitleColor), UIControlStateNormal);
        button->setTitleColor(UIColorExtend::colorWithHex(kHighlightedTitleColor),
                              UIControlStateHighlighted);
        const CGFloat x = column * (m_btnWidthValue + 1);
        const CGFloat y = row * kRowPitch;
        button->setFrame(CGRectMake(x, y, m_btnWidthValue, kButtonHeight));
        // The action captures a raw pointer rather than the button's shared_ptr. The button stays
        // alive through m_arButtonsValue and the content view.
        UIButton* raw = button.get();
        button->addTarget(this,
                          UIControlAction{"itemButtonClicked:",
                                          [this, raw](UIControl&, UIEvent*) {
                                              // Holds the group alive until the delegate call
                                              // returns.
                                              auto keep = shared_from_this();
                                              itemButtonClicked(*raw);
                                          }},
                          UIControlEventTouchUpInside);
        m_contentViewValue->addSubview(button);
        m_arButtonsValue.push_back(button);

        // A vertical line fills the 1-point gap to the right of every cell except those in the
        // last column.
        if (column + 1 < columns) {
            auto line =
                std::make_shared<UIImageView>(CGRectMake(x + m_btnWidthValue, y, 1, kButtonHeight));
            line->setImage(sepImage);
            m_contentViewValue->addSubview(line);
            m_arVerticalSepLinesValue.push_back(line);
        }
        // Each row except the last gets one horizontal line, added at its first cell. The line
        // spans the content width less 5 points on each side and sits in the 1-point gap below the
        // buttons.
        if (column == 0 && row + 1 < rows) {
            auto line = std::make_shared<UIView>(
                CGRectMake(5, row * kRowPitch + kButtonHeight, contentWidth - 10, 1));
            line->setBackgroundColor(UIColorExtend::colorWithHex(kHorizontalLineColor));
            m_contentViewValue->addSubview(line);
            m_arHorizontalSepLinesValue.push_back(line);
        }
    }
}

void CGroupButton::itemButtonClicked(UIButton& button) {
    // With no delegate set, or with the delegate gone, a tap does nothing.
    if (auto delegate = m_delegate.lock())
        delegate->groupButtonDidClickAtIndex(*this, static_cast<unsigned>(button.tag()));
}
