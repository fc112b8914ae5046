#pragma once
// A horizontal strip of tab titles whose selection is a highlight window sliding under the
// titles. Up to three tabs share the strip's width; with more, three and a half show and the
// strip scrolls. Tabs from disableIndex on are greyed and take no taps.

#include <climits>
#include <memory>
#include <vector>

#include "CTabHeadsView.h"
#include "CTabItem.h"
#include "CTabTitlesMaskView.h"
#include "CTabTitlesView.h"
#include "UIImageView.h"
#include "UIScrollView.h"

class CTabView;

// Told around every selection change made by a tap or moveToIndex.
class CTabViewDelegate {
public:
    virtual ~CTabViewDelegate() = default;
    virtual void tabViewWillSelectItemAtIndex(CTabView& tabView, unsigned index) = 0;
    virtual void tabViewDidSelectItemAtIndex(CTabView& tabView, unsigned index) = 0;
};

class CTabView : public UIView, public UIScrollViewDelegate {
public:
    static constexpr uint32_t kTitleColor = 0x494E56;
    static constexpr uint32_t kDisabledTitleColor = 0xBDC3C7;
    static constexpr unsigned kAllEnabled = 0xFFFFFFFFu;
    static constexpr double kAnimationDuration = 0.3;

    explicit CTabView(CGRect frame = CGRect{});
    std::string className() const override { return "CTabView"; }

    // Replaces titles, highlight window and heads; the selection is kept (within the new
    // items) and highlighted.
    void setTabItems(const std::vector<std::shared_ptr<CTabItem>>& items);
    // Replaces one tab's title and head.
    void setTabItem(const std::shared_ptr<CTabItem>& item, unsigned index, bool animated);
    // Selects a tab (the delegate hears of it); the selected tab again does nothing.
    void moveToIndex(unsigned index);
    // Places the highlight window at a fraction of the reachable strip.
    void moveToPositionRate(CGFloat rate);
    void disableItemFromIndex(unsigned index);
    CGSize calculateItemSizeWithItemsNumber(unsigned count) const;
    // Scrolls the strip so that half a tab of room stays beside the rectangle.
    void adjustScrollViewWithRect(CGRect rect, bool animated);

    const std::shared_ptr<UIScrollView>& scrollView();
    const std::shared_ptr<CTabTitlesView>& titlesView() const { return m_titlesView; }
    const std::shared_ptr<CTabTitlesMaskView>& maskView() const { return m_maskView; }
    const std::shared_ptr<CTabHeadsView>& headsView() const { return m_headsView; }
    CGSize itemSize() const { return m_itemSize; }
    const std::shared_ptr<UIColor>& titleColor();
    void setTitleColor(std::shared_ptr<UIColor> color) { m_titleColor = std::move(color); }
    const std::shared_ptr<UIColor>& selectedTitleColor();
    void setSelectedTitleColor(std::shared_ptr<UIColor> color) {
        m_selectedColor = std::move(color);
    }
    const std::shared_ptr<UIImageView>& backgroundView();
    void setBackgroundView(std::shared_ptr<UIImageView> view) { m_background = std::move(view); }
    const std::shared_ptr<UIImageView>& selectedBackgroundView();
    void setSelectedBackgroundView(std::shared_ptr<UIImageView> view) {
        m_selectedBackground = std::move(view);
    }
    std::weak_ptr<CTabViewDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CTabViewDelegate> delegate) { m_delegate = std::move(delegate); }
    unsigned curSelectedIndex() const { return m_selected; }
    // Sets the selection without telling the delegate or moving the highlight.
    void setCurSelectedIndex(unsigned index) { m_selected = index; }
    unsigned disableIndex() const { return m_disableIndex; }
    unsigned itemNum() const;

private:
    void handleTap(UIGestureRecognizer& recognizer);

    std::shared_ptr<UIScrollView> m_scrollView;
    std::shared_ptr<CTabTitlesView> m_titlesView;
    std::shared_ptr<CTabTitlesMaskView> m_maskView;
    std::shared_ptr<CTabHeadsView> m_headsView;
    CGSize m_itemSize{};
    std::shared_ptr<UIColor> m_titleColor;
    std::shared_ptr<UIColor> m_selectedColor;
    std::shared_ptr<UIImageView> m_background;
    std::shared_ptr<UIImageView> m_selectedBackground;
    std::weak_ptr<CTabViewDelegate> m_delegate;
    unsigned m_selected = 0;
    unsigned m_disableIndex = kAllEnabled;
};
