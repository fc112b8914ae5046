/*
 * Shows a bubble popup over a parent view and closes it on a tap outside the bubble. CPopupView
 * places a content view next to an anchor, with the arrow pointing at it, and draws the bubble
 * outline both as a shadow and as a mask. CPopupMenuView builds a table of titles, or of rows the
 * delegate supplies, as that content. It sizes the table to its longest title and slides it toward
 * the anchor while it fades in and out. show and dismiss count openings, so a fade-out's
 * completion does nothing once the popup has been shown again.
 */
#include "CPopupView.h"

#include <algorithm>
#include <cmath>

#include "CBubbleView.h"
#include "CViewBaseViewController.h"
#include "NSStringExtend.h"
#include "Text.h"
#include "UIApplication.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIWindow.h"

namespace {

constexpr uint32_t kMenuTextColor = 0x494E56;
constexpr const char* kCellIdentifier = "cell";

// shared_from_this needs the view to be owned by a shared_ptr already; a null view stays null.
std::shared_ptr<UIView> sharedView(UIView* view) {
    return view ? std::static_pointer_cast<UIView>(view->shared_from_this()) : nullptr;
}

// The application's key window as a shared view, or null when there is none.
std::shared_ptr<UIView> keyWindow() {
    return sharedView(UIApplication::sharedApplication()->keyWindow());
}

// Truncates toward zero as the placement's integer conversions do.
CGFloat truncated(CGFloat value) {
    return std::trunc(value);
}

}  // namespace

// --- CPopupView ---------------------------------------------------------------------------

CPopupView::CPopupView() : CPopupView(keyWindow()) {}

// The popup covers the parent's bounds, or the zero rectangle without a parent. A clear full-size
// background takes the taps that close it. The content view holds the shadow view under the mask
// view, both stretching with it, so the shadow draws behind the masked content.
CPopupView::CPopupView(const std::shared_ptr<UIView>& parentView)
    : UIView(parentView ? parentView->bounds() : CGRectZero), _parentView(parentView) {
    auto background = std::make_shared<UIView>(bounds());
    background->setBackgroundColor(UIColor::clearColor());
    background->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                    UIViewAutoresizingFlexibleHeight);
    _bgTap = std::make_shared<UITapGestureRecognizer>(
        this, [this](UIGestureRecognizer& recognizer) { tapBgView(recognizer); });
    background->addGestureRecognizer(_bgTap);
    addSubview(background);

    _contentView = std::make_shared<UIView>(CGRectZero);
    _shadowView = std::make_shared<UIView>(CGRectZero);
    _shadowView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                     UIViewAutoresizingFlexibleHeight);
    _contentView->addSubview(_shadowView);
    _maskView = std::make_shared<UIView>(CGRectZero);
    _maskView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                   UIViewAutoresizingFlexibleHeight);
    _contentView->addSubview(_maskView);
    addSubview(_contentView);

    // Defaults: white content, and black for the shadow colour that setMaskPath takes from
    // _borderColor.
    _viewBackgroundColor = UIColor::whiteColor();
    _borderColor = UIColor::blackColor();
}

void CPopupView::setViewBackgroundColor(std::shared_ptr<UIColor> color) {
    _viewBackgroundColor = std::move(color);
    // Only a view placed by setView carries kContentTag, so before any setView the colour is only
    // stored and is applied when a view is set.
    if (UIView* shown = _maskView->viewWithTag(kContentTag)) {
        shown->setBackgroundColor(_viewBackgroundColor);
    }
}

// The anchor's bounds, shifted by _anchorOffSet, are converted into the parent's space. Without an
// anchor the zero rectangle at the origin is used, so its centre is (0, 0).
void CPopupView::setView(const std::shared_ptr<UIView>& view) {
    if (!view) return;
    const auto parent = parentView();
    CGRect anchor = CGRectZero;
    if (_anchorView) {
        CGRect b = _anchorView->bounds();
        b.origin.x += _anchorOffSet.x;
        b.origin.y += _anchorOffSet.y;
        anchor = _anchorView->convertRectToView(b, parent.get());
    }
    const CGFloat ax = CGRectGetMidX(anchor);
    const CGFloat ay = CGRectGetMidY(anchor);
    const CGRect popup = frame();
    // Auto is resolved on first use and kept afterwards. For example, in a 600-high popup an
    // anchor centred at y 100 is above the middle (300), so the arrow goes on top and the bubble
    // below the anchor.
    if (_arrorDirection == CPopupArrowAuto) {
        _arrorDirection = ay < CGRectGetMidY(popup) ? CPopupArrowTop : CPopupArrowBottom;
    }

    // The bubble takes the view's size, centred, and holds the view alone.
    const CGSize size = view->frame().size;
    // This centred frame is replaced by the anchored frame once x and y are worked out.
    _contentView->setFrame(CGRectMake((popup.size.width - size.width) / 2,
                                      (popup.size.height - size.height) / 2, size.width,
                                      size.height));
    // Iterates over a copy because removing a subview changes the subviews list.
    for (const auto& old : std::vector<std::shared_ptr<UIView>>(_maskView->subviews())) {
        old->removeFromSuperview();
    }
    // The tag is how setViewBackgroundColor finds the shown view later.
    view->setTag(kContentTag);
    view->setBackgroundColor(_viewBackgroundColor);
    _maskView->addSubview(view);

    // The bubble is centred on the anchor's x and kept kEdgeMargin inside each side. With popup
    // width 320, bubble width 200 and anchor centre 300, x starts at 200 and is clamped to 320 -
    // kEdgeMargin - 200.
    CGFloat x = truncated(ax - size.width / 2);
    if (x < kEdgeMargin) {
        x = kEdgeMargin;
    } else if (x > popup.size.width - kEdgeMargin - size.width) {
        x = truncated(popup.size.width - kEdgeMargin - size.width);
    }
    // With the arrow on top, the bubble starts at the anchor's bottom edge; otherwise it ends at
    // the anchor's top edge. y is then clamped like x.
    CGFloat y = truncated(_arrorDirection == CPopupArrowTop ? CGRectGetMaxY(anchor)
                                                            : CGRectGetMinY(anchor) - size.height);
    if (y < kEdgeMargin) {
        y = kEdgeMargin;
    } else if (y > popup.size.height - kEdgeMargin - size.height) {
        y = truncated(popup.size.height - kEdgeMargin - size.height);
    }
    _contentView->setFrame(CGRectMake(x, y, size.width, size.height));
    // ax - x is the anchor's centre measured from the bubble's left edge, so the arrow still
    // points at the anchor after clamping has moved the bubble.
    setMaskPath(*bezierPathWithContentSize(size, _arrorDirection, ax - x));
}

// Any direction other than top is drawn with the arrow at the bottom.
std::shared_ptr<UIBezierPath> CPopupView::bezierPathWithContentSize(CGSize size, unsigned direction,
                                                                    CGFloat arrowX) {
    return CBubbleView::bubbleOutline(size, direction == CPopupArrowTop, arrowX);
}

// One outline serves twice: as the shadow path of a layer behind the content, and as the mask that
// clips the content. The shadow layer has no path of its own, so only its shadow shows. Older
// shadow layers are removed, so repeated calls leave one.
void CPopupView::setMaskPath(const UIBezierPath& path) {
    auto shadow = CAShapeLayer::layer();
    shadow->setFrame(bounds());
    shadow->setMasksToBounds(false);
    shadow->setShadowPath(path.cgPath());
    shadow->setShadowOpacity(0.3);
    shadow->setShadowOffset(CGSizeMake(0, 0));
    shadow->setShadowRadius(3);
    // Without a border colour the shadow colour is cleared.
    shadow->setShadowColor(_borderColor ? std::optional<CGColor>(_borderColor->cgColor())
                                        : std::nullopt);
    shadow->setPath(std::nullopt);
    const auto& host = _shadowView->layer();
    for (const auto& old : std::vector<std::shared_ptr<CALayer>>(host->sublayers())) {
        old->removeFromSuperlayer();
    }
    host->addSublayer(shadow);

    auto mask = CAShapeLayer::layer();
    mask->setFrame(bounds());
    mask->setPath(path.cgPath());
    _maskView->layer()->setMask(mask);
}

// Adds the popup to the key window, centres the bubble in the popup, and fades it in. Taps stay
// off until the fade ends. The completion holds the popup weakly, so it does not keep a dropped
// popup alive.
void CPopupView::show() {
    // Counting openings lets a fade-out still running see that the popup was shown again.
    ++_openings;
    if (const auto window = keyWindow()) window->addSubview(sharedView(this));
    const CGRect b = bounds();
    _contentView->setCenter(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)));
    _contentView->setAlpha(0);
    setUserInteractionEnabled(false);
    auto bubble = _contentView;
    std::weak_ptr<UIView> weak = sharedView(this);
    UIView::animateWithDuration(
        kFadeDuration, [bubble] { bubble->setAlpha(1); },
        [weak](bool) {
            if (auto me = weak.lock()) me->setUserInteractionEnabled(true);
        });
}

// The completion holds the popup strongly, so the popup lives until the fade ends. For example, a
// dismiss begun at opening 3 followed by a show that makes it 4 returns early and leaves the popup
// shown and tappable.
void CPopupView::dismiss() {
    setUserInteractionEnabled(false);
    auto bubble = _contentView;
    auto me = std::static_pointer_cast<CPopupView>(sharedView(this));
    const uint64_t opening = _openings;
    UIView::animateWithDuration(
        kFadeDuration, [bubble] { bubble->setAlpha(0); },
        [me, opening](bool) {
            if (me->_openings != opening) return;  // opened again meanwhile
            me->setUserInteractionEnabled(true);
            me->removeFromSuperview();
        });
}

// A tap inside the bubble, or outside the parent's bounds, is ignored. Any other tap tells the
// delegate, if it answers ClickMaskWillClose, and then closes the popup.
void CPopupView::tapBgView(UIGestureRecognizer& recognizer) {
    const auto parent = parentView();
    if (!parent) return;
    const CGPoint p = recognizer.locationInView(parent.get());
    if (CGRectContainsPoint(_contentView->frame(), p)) return;
    // The point is in the parent's own space: its bounds, not its frame, say whether the
    // tap was on it (a screen below the status bar has a frame that starts lower down).
    if (!CGRectContainsPoint(parent->bounds(), p)) return;
    // The delegate may drop the popup: keep it for the close.
    const auto keep = sharedView(this);
    sendOptional(_delegate, CPopupViewDelegateOp::ClickMaskWillClose,
                 [&](CPopupViewDelegate& d) { d.clickMaskPopupViewWillClose(*this); });
    dismiss();
}

// --- CPopupMenuCell -----------------------------------------------------------------------

CPopupMenuCell::CPopupMenuCell(std::string reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {
    // No background colour of its own, so the table's clear background shows through.
    setBackgroundColor(nullptr);
    _separatorColor = UIColor::lightGrayColor();
}

// The line is made on the first show and afterwards only hidden or shown. Its zero width is set
// from the cell's frame when the cell moves to a superview.
void CPopupMenuCell::setShowSepLine(bool show) {
    _showSepLine = show;
    if (show) {
        if (!_sepLineView) {
            _sepLineView = std::make_shared<UIView>(CGRectMake(15, 0, 0, 0.5));
            _sepLineView->setBackgroundColor(_separatorColor);
            contentView()->addSubview(_sepLineView);
        }
        _sepLineView->setHidden(false);
    } else if (_sepLineView) {
        _sepLineView->setHidden(true);
    }
}

void CPopupMenuCell::didMoveToSuperview() {
    UITableViewCell::didMoveToSuperview();
    if (!_sepLineView) return;
    const CGRect f = frame();
    // The line is inset 15 on each side and 0.5 high at the bottom edge: a 44-high, 200-wide cell
    // gets a 170-wide line at y 43.5.
    _sepLineView->setFrame(CGRectMake(15, f.size.height - 0.5, f.size.width - 30, 0.5));
}

// --- CPopupMenuView -----------------------------------------------------------------------

CPopupMenuView::CPopupMenuView() : CPopupView() {
    // Text and separator colours for cells the menu makes itself.
    _textColor = UIColorExtend::colorWithHex(kMenuTextColor);
    _separatorColor = UIColor::lightGrayColor();
    // Declares which table delegate methods the menu answers: row height and row selection.
    OptionalMethods<UITableViewDelegateOp>::setResponds(
        {UITableViewDelegateOp::HeightForRow, UITableViewDelegateOp::DidSelectRow});
}

CPopupMenuView::CPopupMenuView(std::vector<std::string> titles, std::shared_ptr<UIView> anchorView)
    : CPopupMenuView() {
    setTitles(std::move(titles), std::move(anchorView));
}

// The menu has no titles of its own, so its rows come from the delegate or it is empty.
CPopupMenuView::CPopupMenuView(std::weak_ptr<CPopupMenuViewDelegate> delegate,
                               std::shared_ptr<UIView> anchorView)
    : CPopupMenuView(std::vector<std::string>{}, std::move(anchorView)) {
    setDelegate(std::move(delegate));
}

// Each change to the rows or the anchor marks the menu for a rebuild, which show performs before
// opening.
void CPopupMenuView::setTitles(std::vector<std::string> titles,
                               std::shared_ptr<UIView> anchorView) {
    _titles = std::move(titles);
    _anchorView = std::move(anchorView);
    _needRefresh = true;
}

void CPopupMenuView::setTitles(std::vector<std::string> titles) {
    _titles = std::move(titles);
    _needRefresh = true;
}

void CPopupMenuView::setAnchorView(std::shared_ptr<UIView> anchor) {
    CPopupView::setAnchorView(std::move(anchor));
    _needRefresh = true;
}

std::shared_ptr<CPopupMenuViewDelegate> CPopupMenuView::menuDelegate() const {
    return std::dynamic_pointer_cast<CPopupMenuViewDelegate>(_delegate.lock());
}

// For sizing, rows come from the delegate only when it answers both the count and the text.
bool CPopupMenuView::delegateSuppliesRows() const {
    const auto d = menuDelegate();
    return d && d->responds(CPopupViewDelegateOp::NumberOfRows) &&
           d->responds(CPopupViewDelegateOp::TextForRow);
}

// The width is the longest title's measured width plus 30, no narrower than half the popup and no
// wider than the popup less 30. For example, in a 320-wide popup a 90-wide title gives 120, which
// is raised to 160. The height is one kRowHeight per row, or, once the rows reach maxRows, maxRows
// rows plus 20. No titles gives half the width and one row.
CGSize CPopupMenuView::menuSizeWithTitles(const std::vector<std::string>& titles,
                                          int maxRows) const {
    const CGSize popup = frame().size;
    const CGFloat half = truncated(popup.width / 2);
    if (titles.empty()) return CGSizeMake(half, kRowHeight);
    // The longest by characters, the first of equally long ones.
    const std::string* longest = &titles.front();
    size_t longestCount = text::utf16Length(*longest);
    for (const auto& t : titles) {
        const size_t count = text::utf16Length(t);
        if (count > longestCount) {
            longest = &t;
            longestCount = count;
        }
    }
    const CGFloat measured =
        NSStringExtend::stringSizeWithFont(*longest, UIFont::systemFontOfSize(kTitleFontSize))
            .width +
        30;
    const CGFloat width = std::min(std::max(measured, half), truncated(popup.width - 30));
    const auto n = static_cast<int>(titles.size());
    const CGFloat height = n < maxRows ? n * kRowHeight : maxRows * kRowHeight + 20;
    return CGSizeMake(width, height);
}

void CPopupMenuView::initialize() {
    // Delegate rows are sized as that many empty strings, so the width falls back to half the
    // popup; a negative count becomes 0.
    std::vector<std::string> rows = _titles;
    if (delegateSuppliesRows()) {
        const int count = std::max(0, menuDelegate()->popupMenuViewNumberOfRowsInSection(*this, 0));
        rows.assign(static_cast<size_t>(count), std::string());
    }
    // The number of rows that fit in half of the popup's height less 80. For example, a 568-high
    // popup with 44-high rows gets 488 / 2 / 44, truncated to 5.
    const int maxRows = static_cast<int>(truncated((frame().size.height - 80) / 2 / kRowHeight));
    const CGSize size = menuSizeWithTitles(rows, maxRows);
    // kArrowRoom extra height leaves space for the arrow; the content inset below gives it back on
    // the arrow's side.
    const CGRect tableFrame = CGRectMake(0, 0, size.width, size.height + kArrowRoom);
    // The table is made once, with the menu as its data source and delegate; later rebuilds only
    // resize and reload it.
    if (!_tableView) {
        _tableView = std::make_shared<UITableView>(tableFrame);
        _tableView->setBackgroundColor(UIColor::clearColor());
        _tableView->setBackgroundView(nullptr);
        _tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
        auto me = std::dynamic_pointer_cast<CPopupMenuView>(sharedView(this));
        _tableView->setDataSource(std::static_pointer_cast<UITableViewDataSource>(me));
        _tableView->setDelegate(std::static_pointer_cast<UITableViewDelegate>(me));
    } else {
        _tableView->setFrame(tableFrame);
        _tableView->reloadData();
    }
    // Scrolling follows the rows shown, and comes back when they no longer fit.
    _tableView->setScrollEnabled(maxRows < static_cast<int>(rows.size()));
    // setView places the table and fixes the arrow direction, which the insets below depend on.
    setView(_tableView);
    UIEdgeInsets inset = _tableView->contentInset();
    inset.top = _arrorDirection == CPopupArrowTop ? kArrowRoom : 0;
    inset.bottom = _arrorDirection == CPopupArrowTop ? 0 : kArrowRoom;
    _tableView->setContentInset(inset);
    // The first row starts below the arrow, not under it.
    _tableView->setContentOffset(CGPointMake(0, -inset.top));
}

// The offset the bubble starts from when opening and slides to when closing: up, toward the
// anchor, when the arrow is on top, and down otherwise.
CGFloat CPopupMenuView::slideTowardAnchor() const {
    return _arrorDirection == CPopupArrowTop ? -kEdgeMargin : kEdgeMargin;
}

void CPopupMenuView::show() {
    // The menu lies over the topmost presented screen, where the person sees and taps it;
    // its bubble is placed in that screen's space.
    const auto top = CViewBaseViewController::getTopmostPresentedViewController();
    // Moving to another screen takes that screen's bounds as the frame and forces a rebuild, so
    // the size and place follow the new screen.
    if (const auto host = top ? top->view() : nullptr; host && host != parentView()) {
        _parentView = host;
        setFrame(host->bounds());
        _needRefresh = true;
    }
    // A fade-out still running left the bubble shifted, so it is put back at its resting place
    // before this opening uses it.
    if (_closingPlace) {
        _contentView->setFrame(*_closingPlace);
        _closingPlace.reset();
    }
    if (_needRefresh) {
        initialize();
        _needRefresh = false;
    }
    ++_openings;
    auto me = sharedView(this);
    if (auto parent = parentView()) parent->addSubview(me);
    _contentView->setAlpha(0);
    if (_tableView) _tableView->reloadData();
    setUserInteractionEnabled(false);
    // The bubble starts shifted toward the anchor and transparent; the animation brings it to its
    // resting place as it fades in.
    const CGRect place = _contentView->frame();
    _contentView->setFrame(CGRectOffset(place, 0, slideTowardAnchor()));
    auto bubble = _contentView;
    UIView::animateWithDuration(
        kFadeDuration,
        [bubble, place] {
            bubble->setAlpha(1);
            bubble->setFrame(place);
        },
        [me](bool) { me->setUserInteractionEnabled(true); });
}

void CPopupMenuView::dismiss() {
    setUserInteractionEnabled(false);
    auto bubble = _contentView;
    // A second dismiss during the fade keeps the first one's resting place rather than the already
    // shifted frame.
    const CGRect place = _closingPlace.value_or(bubble->frame());
    _closingPlace = place;
    const CGRect moved = CGRectOffset(place, 0, slideTowardAnchor());
    auto me = std::static_pointer_cast<CPopupMenuView>(sharedView(this));
    const uint64_t opening = _openings;
    UIView::animateWithDuration(
        kFadeDuration,
        [bubble, moved] {
            bubble->setAlpha(0);
            bubble->setFrame(moved);
        },
        [me, bubble, place, opening](bool) {
            if (me->_openings != opening) return;  // opened again meanwhile
            me->setUserInteractionEnabled(true);
            bubble->setFrame(place);
            me->_closingPlace.reset();
            me->removeFromSuperview();
        });
}

// The delegate's count wins whenever it answers it, even without row text; otherwise there is one
// row per title.
int CPopupMenuView::numberOfRowsInSection(UITableView& /*table*/, int section) {
    const auto d = menuDelegate();
    if (d && d->responds(CPopupViewDelegateOp::NumberOfRows)) {
        return d->popupMenuViewNumberOfRowsInSection(*this, section);
    }
    return static_cast<int>(_titles.size());
}

double CPopupMenuView::heightForRowAtIndexPath(UITableView& /*table*/,
                                               const NSIndexPath& indexPath) {
    const auto d = menuDelegate();
    if (d && d->responds(CPopupViewDelegateOp::HeightForRow)) {
        return d->popupMenuViewHeightForRowAtIndexPath(*this, indexPath);
    }
    return kRowHeight;
}

std::shared_ptr<UITableViewCell> CPopupMenuView::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    // A delegate that makes cells gets the dequeued cell, possibly null, and its answer is
    // returned as is, without the text, separator or modify steps.
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    const auto d = menuDelegate();
    if (d && d->responds(CPopupViewDelegateOp::CellForRow)) {
        return d->popupMenuViewDequeueReusableCell(*this, cell, indexPath);
    }
    if (!cell) {
        auto made = std::make_shared<CPopupMenuCell>(kCellIdentifier);
        made->textLabel()->setFont(UIFont::systemFontOfSize(kTitleFontSize));
        made->textLabel()->setTextAlignment(NSTextAlignment::Center);
        made->textLabel()->setTextColor(_textColor);
        made->setSeparatorColor(_separatorColor);
        cell = made;
    }
    // Every row but the last shows a separator line.
    const int rows = numberOfRowsInSection(table, indexPath.section());
    if (auto* menuCell = dynamic_cast<CPopupMenuCell*>(cell.get())) {
        menuCell->setShowSepLine(indexPath.row() < rows - 1);
    }
    std::string text;
    // Without delegate text, a row past the end of the titles gets empty text.
    if (d && d->responds(CPopupViewDelegateOp::TextForRow)) {
        text = d->popupMenuViewTextForRowAtIndexPath(*this, indexPath);
    } else if (indexPath.row() >= 0 && static_cast<size_t>(indexPath.row()) < _titles.size()) {
        text = _titles[static_cast<size_t>(indexPath.row())];
    }
    cell->textLabel()->setText(text);
    // The delegate gets the last say over the cell, after the text and the separator are set.
    if (d && d->responds(CPopupViewDelegateOp::ModifyCell)) {
        d->popupMenuViewModifyCell(*this, *cell, indexPath);
    }
    return cell;
}

void CPopupMenuView::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) {
    // Deselects with animation, then passes the row index to the delegate if it answers
    // DidSelectTitle. The menu does not close itself here.
    table.deselectRowAtIndexPath(indexPath, true);
    sendOptional(std::weak_ptr<CPopupMenuViewDelegate>(menuDelegate()),
                 CPopupViewDelegateOp::DidSelectTitle, [&](CPopupMenuViewDelegate& d) {
                     d.popupMenuViewDidSelectTitleAtIndex(*this,
                                                          static_cast<unsigned>(indexPath.row()));
                 });
}
