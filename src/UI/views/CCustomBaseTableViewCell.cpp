/*
 * Implements the base cell's self-drawn separator and its activity indicator. When the cell moves
 * into a CCustomBaseTableView whose cells draw their own separators, it adds a half-point line to
 * its content view. It also observes the content view's frame and moves the line on each change,
 * keeping it within the table's separator insets. The observer is removed when the line is refused
 * or the cell is destroyed. The indicator is found again by its fixed tag, so start and stop act
 * on whatever view with that tag the cell's viewWithTag returns.
 */
#include "CCustomBaseTableViewCell.h"

#include "CCustomBaseTableView.h"
#include "CFileHelper.h"
#include "NSLayoutConstraint.h"
#include "PropertyObserver.h"
#include "UIColor.h"

namespace {
constexpr CGFloat kSeparatorHeight = 0.5;
}

CCustomBaseTableViewCell::CCustomBaseTableViewCell(UITableViewCellStyle style,
                                                   std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {}

CCustomBaseTableViewCell::~CCustomBaseTableViewCell() {
    // The frame observer is registered only together with the separator view, so it is removed
    // only when that view exists.
    if (m_separatorView) PropertyObserver::removeObserver(this, *contentView(), "frame");
}

void CCustomBaseTableViewCell::hiddenFollowSeparateLine() {
    // The flag is set before the early return, so a cell that has no line yet never gets one
    // later.
    m_hiddenFollowSeparateLine = true;
    if (!m_separatorView) return;
    // Stops frame callbacks for a line that is about to be removed.
    PropertyObserver::removeObserver(this, *contentView(), "frame");
    m_separatorView->removeFromSuperview();
    m_separatorView.reset();
}

void CCustomBaseTableViewCell::didMoveToSuperview() {
    UITableViewCell::didMoveToSuperview();
    // Cells sit in the table itself or in a row container of it.
    UIView* parent = superview();
    auto* table = dynamic_cast<CCustomBaseTableView*>(parent);
    // Only two levels are checked: the parent, then the parent's parent.
    if (!table && parent) table = dynamic_cast<CCustomBaseTableView*>(parent->superview());
    // No line is added when the table does not ask for one, when the cell refused it, or when the
    // cell already has one from an earlier move, which keeps a reused cell from adding a second
    // line.
    if (!table || !table->separatorExistFollowCell() || m_hiddenFollowSeparateLine ||
        m_separatorView) {
        return;
    }
    // Kept weakly: placeSeparator reads the table's insets later without keeping the table alive.
    m_table = std::static_pointer_cast<UITableView>(table->shared_from_this());
    const auto& content = contentView();
    m_separatorView =
        std::make_shared<UIView>(CGRectMake(0, 0, content->frame().size.width, kSeparatorHeight));
    // Uses the table's separator colour, or light grey when the table has none.
    m_separatorView->setBackgroundColor(table->separatorColor() ? table->separatorColor()
                                                                : UIColor::lightGrayColor());
    content->addSubview(m_separatorView);
    PropertyObserver::observe(this, *content, "frame",
                              [this](Object&, const std::string&) { placeSeparator(); });
}

void CCustomBaseTableViewCell::placeSeparator() {
    if (!m_separatorView) return;
    UIEdgeInsets insets;
    // The table's insets apply only on iOS 7 or newer and only while the table is still alive.
    if (auto table = m_table.lock(); table && DeviceInfo::isIOS7OrNewer()) {
        insets = table->separatorInset();
    }
    const CGRect content = contentView()->frame();
    // Example: for a 320 by 44 content view with left inset 15 and right inset 0, the line sits at
    // (15, 43.5) and is 305 wide and 0.5 high.
    m_separatorView->setFrame(CGRectMake(insets.left, content.size.height - kSeparatorHeight,
                                         content.size.width - insets.left - insets.right,
                                         kSeparatorHeight));
}

std::shared_ptr<UIActivityIndicatorView> CCustomBaseTableViewCell::createActivityIndicatorView() {
    auto indicator = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    // activityIndicator finds the view again by this tag.
    indicator->setTag(kActivityIndicatorTag);
    indicator->setHidesWhenStopped(true);
    return indicator;
}

void CCustomBaseTableViewCell::addActivityIndicatorViewInParentView(UIView& view) {
    auto indicator = createActivityIndicatorView();
    view.addSubview(indicator);
    const CGSize size = view.bounds().size;
    // Centred by frame at once, before the constraints below take over.
    indicator->setCenter(CGPointMake(size.width * 0.5, size.height * 0.5));
    // Placed by its constraints from now on, so it stays centred when the view is resized.
    indicator->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Two constraints tie the indicator's centre x and centre y to the view's, with multiplier 1
    // and offset 0.
    for (auto attribute : {NSLayoutAttribute::CenterX, NSLayoutAttribute::CenterY}) {
        view.addConstraint(NSLayoutConstraint::constraintWithItem(
            indicator.get(), attribute, NSLayoutRelation::Equal, &view, attribute, 1, 0));
    }
}

UIActivityIndicatorView* CCustomBaseTableViewCell::activityIndicator() {
    // Null when no indicator was added or the tagged view is not an indicator; start and stop then
    // do nothing.
    return dynamic_cast<UIActivityIndicatorView*>(viewWithTag(kActivityIndicatorTag));
}

void CCustomBaseTableViewCell::startActivityIndicator() {
    if (auto* indicator = activityIndicator()) indicator->startAnimating();
}

void CCustomBaseTableViewCell::stopActivityIndicator() {
    if (auto* indicator = activityIndicator()) indicator->stopAnimating();
}
