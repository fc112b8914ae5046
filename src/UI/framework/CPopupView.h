#pragma once
// Popovers. CPopupView is a transparent layer over its parent view (the key window by
// default) that shows one view in a bubble with rounded corners and an arrow pointing at an
// anchor view, outlined by a soft shadow; a tap outside the bubble closes it. The bubble
// goes below the anchor (arrow on top) when the anchor is in the upper half of the popup,
// above it otherwise, and keeps 15 points from the popup's edges while its arrow points at
// the anchor's middle.
//
// CPopupMenuView is the popover of short menus: a table of one-line titles, 40 points a
// row, as wide as its longest title (between half the popup and the popup less 30), at
// most (H − 80) / 2 / 40 rows high before it scrolls. It reports the chosen row to its
// delegate, which closes it; the delegate may also supply the rows. It shows over the
// topmost screen presented over the root screen (the root screen when none is). CPopupMenuCell is
// its row with a thin separator line.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CAShapeLayer.h"
#include "OptionalMethods.h"
#include "UIBezierPath.h"
#include "UIGestureRecognizer.h"
#include "UITableView.h"
#include "UITableViewCell.h"
#include "UIView.h"

class CPopupView;
class CPopupMenuView;

enum class CPopupViewDelegateOp {
    ClickMaskWillClose,
    DidSelectTitle,
    HeightForRow,
    NumberOfRows,
    TextForRow,
    CellForRow,
    ModifyCell,
};

// Every operation is optional.
class CPopupViewDelegate : public OptionalMethods<CPopupViewDelegateOp> {
public:
    // A tap outside the bubble is about to close the popup.
    virtual void clickMaskPopupViewWillClose(CPopupView&) {}
};

class CPopupMenuViewDelegate : public CPopupViewDelegate {
public:
    virtual void popupMenuViewDidSelectTitleAtIndex(CPopupMenuView&, unsigned /*row*/) {}
    virtual double popupMenuViewHeightForRowAtIndexPath(CPopupMenuView&, const NSIndexPath&) {
        return 40;
    }
    virtual int popupMenuViewNumberOfRowsInSection(CPopupMenuView&, int /*section*/) { return 0; }
    virtual std::string popupMenuViewTextForRowAtIndexPath(CPopupMenuView&, const NSIndexPath&) {
        return {};
    }
    // The cell to show for the row, given the dequeued one (or none).
    virtual std::shared_ptr<UITableViewCell> popupMenuViewDequeueReusableCell(
        CPopupMenuView&, std::shared_ptr<UITableViewCell> cell, const NSIndexPath&) {
        return cell;
    }
    virtual void popupMenuViewModifyCell(CPopupMenuView&, UITableViewCell&, const NSIndexPath&) {}
};

class CPopupView : public UIView {
public:
    static constexpr long kContentTag = 12985476;
    static constexpr CGFloat kEdgeMargin = 15;
    static constexpr double kFadeDuration = 0.25;

    enum : unsigned {
        CPopupArrowAuto = 0,
        CPopupArrowTop = 1,  // the bubble below the anchor
        CPopupArrowBottom = 2,
    };

    // Over the key window.
    CPopupView();
    // Over the parent view (not owned), its bounds as frame.
    explicit CPopupView(const std::shared_ptr<UIView>& parentView);
    std::string className() const override { return "CPopupView"; }

    // Shows the view in the bubble and places the bubble at the anchor.
    virtual void setView(const std::shared_ptr<UIView>& view);
    const std::shared_ptr<UIView>& anchorView() const { return _anchorView; }
    virtual void setAnchorView(std::shared_ptr<UIView> anchor) { _anchorView = std::move(anchor); }
    // The bubble outline for the size, the direction and the arrow's x.
    static std::shared_ptr<UIBezierPath> bezierPathWithContentSize(CGSize size, unsigned direction,
                                                                   CGFloat arrowX);
    // The outline as the shadow under the bubble and the clip of the shown view.
    void setMaskPath(const UIBezierPath& path);
    // Adds the popup to the key window, centres the bubble and fades it in.
    virtual void show();
    // Fades the bubble out, then leaves the parent.
    virtual void dismiss();
    // An outside tap tells the delegate and closes; a tap in the bubble does nothing.
    void tapBgView(UIGestureRecognizer& recognizer);

    unsigned arrorDirection() const { return _arrorDirection; }
    void setArrorDirection(unsigned direction) { _arrorDirection = direction; }
    CGPoint anchorOffSet() const { return _anchorOffSet; }
    void setAnchorOffSet(CGPoint offset) { _anchorOffSet = offset; }
    const std::shared_ptr<UIColor>& viewBackgroundColor() const { return _viewBackgroundColor; }
    void setViewBackgroundColor(std::shared_ptr<UIColor> color);
    const std::shared_ptr<UIColor>& borderColor() const { return _borderColor; }
    void setBorderColor(std::shared_ptr<UIColor> color) { _borderColor = std::move(color); }
    const std::weak_ptr<CPopupViewDelegate>& delegate() const { return _delegate; }
    void setDelegate(std::weak_ptr<CPopupViewDelegate> delegate) {
        _delegate = std::move(delegate);
    }
    std::shared_ptr<UIView> parentView() const { return _parentView.lock(); }

    // The bubble, the view carrying its shadow and the view clipping the shown view.
    const std::shared_ptr<UIView>& contentView() const { return _contentView; }
    const std::shared_ptr<UIView>& shadowView() const { return _shadowView; }
    const std::shared_ptr<UIView>& maskView() const { return _maskView; }

protected:
    std::shared_ptr<UIView> _contentView;
    std::shared_ptr<UIView> _anchorView;
    CGPoint _anchorOffSet{};
    unsigned _arrorDirection = CPopupArrowAuto;
    std::shared_ptr<UIColor> _viewBackgroundColor;
    std::shared_ptr<UIView> _shadowView;
    std::shared_ptr<UIView> _maskView;
    std::weak_ptr<UIView> _parentView;
    std::weak_ptr<CPopupViewDelegate> _delegate;
    std::shared_ptr<UIColor> _borderColor;
    std::shared_ptr<UITapGestureRecognizer> _bgTap;
    // Counts openings: a closing ends by removing the popup only when no opening came after
    // it, so a popup opened again while it fades out stays.
    uint64_t _openings = 0;
};

class CPopupMenuCell : public UITableViewCell {
public:
    explicit CPopupMenuCell(std::string reuseIdentifier);
    std::string className() const override { return "CPopupMenuCell"; }

    bool showSepLine() const { return _showSepLine; }
    void setShowSepLine(bool show);
    const std::shared_ptr<UIColor>& separatorColor() const { return _separatorColor; }
    void setSeparatorColor(std::shared_ptr<UIColor> color) { _separatorColor = std::move(color); }
    const std::shared_ptr<UIView>& sepLineView() const { return _sepLineView; }
    // The line along the bottom, 15 points in from either side.
    void didMoveToSuperview() override;

private:
    std::shared_ptr<UIView> _sepLineView;
    bool _showSepLine = false;
    std::shared_ptr<UIColor> _separatorColor;
};

class CPopupMenuView : public CPopupView, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr CGFloat kRowHeight = 40;
    static constexpr CGFloat kArrowRoom = 7;
    static constexpr CGFloat kTitleFontSize = 14;

    CPopupMenuView();
    CPopupMenuView(std::vector<std::string> titles, std::shared_ptr<UIView> anchorView);
    CPopupMenuView(std::weak_ptr<CPopupMenuViewDelegate> delegate,
                   std::shared_ptr<UIView> anchorView);
    std::string className() const override { return "CPopupMenuView"; }

    void setTitles(std::vector<std::string> titles, std::shared_ptr<UIView> anchorView);
    void setTitles(std::vector<std::string> titles);
    void setAnchorView(std::shared_ptr<UIView> anchor) override;
    const std::vector<std::string>& titles() const { return _titles; }
    const std::shared_ptr<UIColor>& textColor() const { return _textColor; }
    void setTextColor(std::shared_ptr<UIColor> color) { _textColor = std::move(color); }
    const std::shared_ptr<UIColor>& separatorColor() const { return _separatorColor; }
    void setSeparatorColor(std::shared_ptr<UIColor> color) { _separatorColor = std::move(color); }
    std::shared_ptr<CPopupMenuViewDelegate> menuDelegate() const;
    const std::shared_ptr<UITableView>& tableView() const { return _tableView; }

    // The menu's size for the titles with at most maxRows rows before it scrolls.
    CGSize menuSizeWithTitles(const std::vector<std::string>& titles, int maxRows) const;
    // Sizes the table, places the bubble and keeps the rows clear of the arrow.
    void initialize();
    // Lays out when needed and fades in, sliding 15 points away from the anchor.
    void show() override;
    // Fades out sliding 15 points toward the anchor, then leaves the parent.
    void dismiss() override;

    // --- Table --------------------------------------------------------------------------
    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& indexPath) override;
    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override;

private:
    // Whether the delegate supplies the rows itself.
    bool delegateSuppliesRows() const;
    // The bubble's distance toward the anchor during the fades.
    CGFloat slideTowardAnchor() const;

    std::shared_ptr<UITableView> _tableView;
    bool _needRefresh = true;
    // Where the bubble rests while a closing slides it away.
    std::optional<CGRect> _closingPlace;
    std::vector<std::string> _titles;
    std::shared_ptr<UIColor> _textColor;
    std::shared_ptr<UIColor> _separatorColor;
};
