#pragma once
// A selector of one item out of a few (pen or eraser, an input mode) that opens out of the
// chosen item's round button into a column of the others, upwards or downwards, each with
// its caption on the left.
//
// Like the colour selector it is an invisible anchor whose item buttons live in its
// superview; the items are right- and bottom-aligned with its frame while closed.
//
// Control events: touch-up-inside when the user taps the closed selector (sent before it
// opens), value-changed when a different item is chosen.

#include <memory>
#include <string>
#include <vector>

#include "CCircleButton.h"
#include "UIControl.h"

class CExtendItemSelector : public UIControl {
public:
    static constexpr double kAnimationDuration = 0.25;
    static constexpr CGFloat kItemRadius = 16;
    // Added to the icon height between two open items.
    static constexpr CGFloat kItemGap = 10;

    using Images = std::vector<std::shared_ptr<UIImage>>;

    // The icon height is the frame's height; one item per normal image. Shorter lists of
    // highlighted images or titles leave the last items without them.
    CExtendItemSelector(CGRect frame, const Images& normalImages, const Images& highlightedImages,
                        const std::vector<std::string>& titles);
    ~CExtendItemSelector() override;

    std::string className() const override { return "CExtendItemSelector"; }

    bool bIsExtend() const { return m_bIsExtend; }
    unsigned curSelectedIndex() const { return m_curSelectedIndex; }
    // Shows the item at the index in the superview in place of the chosen one.
    void setCurSelectedIndex(unsigned index);
    // 1 opens upwards, anything else downwards.
    int extendDir() const { return m_extendDir; }
    void setExtendDir(int dir) { m_extendDir = dir; }
    const std::vector<std::shared_ptr<CCircleButton>>& arItems() const { return m_arItems; }
    void setArItems(std::vector<std::shared_ptr<CCircleButton>> items) {
        m_arItems = std::move(items);
    }
    CGFloat iconH() const { return m_iconH; }
    void setIconH(CGFloat height) { m_iconH = height; }

    // Replaces the items (the old ones leave the superview).
    void setItemsWithNormalImages(const Images& normalImages, const Images& highlightedImages,
                                  const std::vector<std::string>& titles);
    // Where the item goes, open or closed.
    CGRect frameOfItemAtIndex(unsigned index, bool extendState) const;

    // Opens and closes in 0.25 s; nothing when already so.
    void extend();
    void shrink();
    void shrinkBtnClicked() { shrink(); }
    // The action of every item.
    void extendSelectorItemClicked(UIControl& sender);

    // Moves every item by the change of the origin. It hides UIView's setFrame, which is not
    // virtual: callers must hold a CExtendItemSelector pointer, or the items that live beside
    // the selector are left behind.
    void setFrame(CGRect frame);
    void didMoveToSuperview() override;

private:
    bool m_bIsExtend = false;
    unsigned m_curSelectedIndex = 0;
    int m_extendDir = 0;
    std::vector<std::shared_ptr<CCircleButton>> m_arItems;
    CGFloat m_iconH = 0;
};
