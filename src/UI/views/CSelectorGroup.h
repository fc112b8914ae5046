#pragma once
// Choice controls in rows and columns under one of two rules: a single choice of radio
// buttons or a multiple choice of check boxes (or of image signs). A change made by a
// touch is reported as value-changed; changes from code send nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CSelector.h"
#include "NSIndexSet.h"
#include "UIControl.h"
#include "UIScrollView.h"

// The rules: 0 a single choice, any other value (1 by custom) a multiple choice.
enum : int {
    SelectorGroupTypeSingle = 0,
    SelectorGroupTypeMultiple = 1,
};

class CSelectorGroup : public UIControl {
public:
    // What currentSelectedIndex answers when no single choice is made.
    static constexpr unsigned kNoSelection = 0x7fffffff;
    static constexpr CGFloat kItemSpacing = 20;
    static constexpr CGFloat kRowGap = 10;

    // One selector a title, in order, tagged by its index: radios for a single choice,
    // check boxes otherwise.
    CSelectorGroup(CGRect frame, const std::vector<std::string>& titles, int type);
    // With a head image, every item shows the image sign instead; no image: as above.
    CSelectorGroup(CGRect frame, const std::vector<std::string>& titles,
                   std::shared_ptr<UIImage> headImage, std::shared_ptr<UIImage> highlightedImage,
                   int type);

    std::string className() const override { return "CSelectorGroup"; }

    const std::vector<std::shared_ptr<CSelector>>& selectors() const { return m_selectors; }
    int type() const { return m_type; }
    bool isMultiple() const { return m_type != SelectorGroupTypeSingle; }

    // Several items a row (YES) or one.
    bool autoArrange() const { return m_autoArrange; }
    void setAutoArrange(bool autoArrange);
    // Whether changes made by touches animate.
    bool changeStateAnimated() const { return m_changeStateAnimated; }
    void setChangeStateAnimated(bool animated) { m_changeStateAnimated = animated; }

    // Passed to every item.
    unsigned align() const { return m_align; }
    void setAlign(unsigned align);
    unsigned direction() const { return m_direction; }
    void setDirection(unsigned direction);
    const std::shared_ptr<UIColor>& renderColor() const { return m_renderColor; }
    void setRenderColor(std::shared_ptr<UIColor> color);
    void setTitleLabelFont(std::shared_ptr<UIFont> font);
    // The group's own state, then every item's.
    void setEnabled(bool enabled) override;

    // The widest and the highest of the items' fitting sizes.
    CGSize calculateFitItemSize() const;
    // How many items of the width go in a row of the group: as many as fit with 20 points
    // each to spare (at least one), fewer when that evens out the rows.
    int calculateSuitableItemNumberPerLineWithItemWidth(float itemWidth) const;
    // The group's width and the height of its rows, 10 points apart; zero without items.
    CGSize fitSize() const;

    // The selection rule for a touch that ended on the item.
    void selectorTouchUpInside(CSelector& selector);
    // Sets the item at the index from code under the group's rule; sends nothing. An index
    // outside the items does nothing.
    void setSelectedForSelectorAtIndex(bool selected, int index, bool animated);

    // Every item whose selected state is YES.
    std::shared_ptr<NSMutableIndexSet> selectedIndexSet() const;
    // The single choice's item, kNoSelection when none and always in a multiple choice.
    unsigned currentSelectedIndex() const;

    void layoutSubviews() override;

    // A white scroll view of the frame that shows the choice controls: the signs in every
    // state and colour, image groups, sign widths and alignments, groups of 1 to 11 items,
    // title fonts of 14 to 23 points and long titles in both directions.
    static std::shared_ptr<UIScrollView> testViewWithFrame(CGRect frame);

private:
    int itemsPerRow() const;

    std::vector<std::shared_ptr<CSelector>> m_selectors;
    int m_type = SelectorGroupTypeSingle;
    // The single choice's selected item (one of m_selectors); none in a multiple choice.
    CSelector* m_curSelectedSelector = nullptr;
    bool m_autoArrange = true;
    bool m_changeStateAnimated = true;
    unsigned m_align = SelectorAlignLeft;
    unsigned m_direction = SelectorDirectionSignFirst;
    std::shared_ptr<UIColor> m_renderColor;
};
