/*
 * Wraps a grouped UITableView inside a view so a settings-style table can be driven by a
 * CCommonTableViewDelegate. The wrapper makes itself the inner table's data source and delegate.
 * It turns each inner call into the matching commonTableView... call when its own delegate
 * declares that op, and otherwise returns a fixed default. Section headers and footers come from
 * delegate titles first, drawn as gray caption labels, then from delegate heights and views, and
 * empty ones are filled from edge insets and half the section spacing. Its other table methods
 * forward to the inner table, and the ones that change rows also refresh the backgrounds of
 * visible CCommonTableViewCells.
 */
#include "CCommonTableView.h"

#include <algorithm>

#include "NSStringExtend.h"
#include "UIFont.h"
#include "UILabel.h"

namespace {

// Left and right inset of a caption label; it is also the padding added under a caption's text
// when its section is sized.
constexpr CGFloat kCommonTableCaptionInset = 15;
// Top offset of the caption label in a header, and on the next line in a footer; a section 0
// header adds half the section spacing to it.
constexpr CGFloat kCommonTableHeaderLabelTop = 10;
constexpr CGFloat kCommonTableFooterLabelTop = 5;

}  // namespace

CCommonTableView::CCommonTableView(CGRect frame) : UIView(frame) {
    // This light gray shows through the inner table, whose own background is cleared in
    // tableView().
    setBackgroundColor(UIColor::colorWithWhite(0.95, 1));
    // No title ops are listed; captions reach the inner table as views from viewForHeaderInSection
    // and viewForFooterInSection, with heights from sectionHeight.
    UITableViewDataSource::setResponds(
        {UITableViewDataSourceOp::NumberOfSections, UITableViewDataSourceOp::CommitEditingStyle,
         UITableViewDataSourceOp::CanMoveRow, UITableViewDataSourceOp::MoveRow});
    // The inner table asks these calls of this object, and most of them then check through
    // answering() whether the wrapper's own delegate takes part.
    UITableViewDelegate::setResponds(
        {UITableViewDelegateOp::HeightForRow, UITableViewDelegateOp::HeightForHeader,
         UITableViewDelegateOp::HeightForFooter, UITableViewDelegateOp::ViewForHeader,
         UITableViewDelegateOp::ViewForFooter, UITableViewDelegateOp::WillDisplayCell,
         UITableViewDelegateOp::ShouldHighlightRow, UITableViewDelegateOp::WillSelectRow,
         UITableViewDelegateOp::DidSelectRow, UITableViewDelegateOp::WillDeselectRow,
         UITableViewDelegateOp::DidDeselectRow, UITableViewDelegateOp::EditingStyleForRow,
         UITableViewDelegateOp::TitleForDeleteConfirmation,
         UITableViewDelegateOp::ShouldIndentWhileEditing,
         UITableViewDelegateOp::WillBeginEditingRow, UITableViewDelegateOp::DidEndEditingRow,
         UITableViewDelegateOp::TargetIndexPathForMove});
    // Builds the inner table now so it matches the initial frame; the connect() inside returns
    // early because weak_from_this() is still empty during construction, so wiring waits for a
    // later tableView(), setDelegate or didMoveToSuperview.
    tableView();
}

CCommonTableView::~CCommonTableView() = default;

const std::shared_ptr<UITableView>& CCommonTableView::tableView() {
    // Created once with the current bounds; it gets no background view and a clear color so the
    // wrapper's gray shows. The cell class registered under kCellIdentifier is the fallback used
    // by cellForRowAtIndexPath.
    if (!m_tableView) {
        m_tableView = std::make_shared<UITableView>(bounds(), UITableViewStyle::Grouped);
        m_tableView->setBackgroundView(nullptr);
        m_tableView->setBackgroundColor(UIColor::clearColor());
        m_tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
        m_tableView->registerClass<CCommonTableViewCell>(kCellIdentifier);
        addSubview(m_tableView);
    }
    // Runs on every access; once wiring has succeeded, m_connected makes this a no-op.
    connect();
    return m_tableView;
}

void CCommonTableView::connect() {
    // A failed attempt leaves m_connected false, so the next call tries again.
    if (m_connected || !m_tableView) return;
    // This needs the wrapper to be owned by a shared_ptr. The cast gives the pointer this class's
    // type so it can be handed over as both data source and delegate.
    auto self = std::dynamic_pointer_cast<CCommonTableView>(weak_from_this().lock());
    if (!self) return;
    m_connected = true;
    // Both are passed as weak pointers, so the inner table, a subview of the wrapper, gets no
    // owning reference back to it.
    m_tableView->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    m_tableView->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
}

void CCommonTableView::didMoveToSuperview() {
    UIView::didMoveToSuperview();
    // Another point where wiring is retried if it was skipped during construction.
    connect();
}

void CCommonTableView::resizeSubviewsWithOldSize(CGSize oldSize) {
    UIView::resizeSubviewsWithOldSize(oldSize);
    // Keeps the inner table filling the wrapper whenever the wrapper is resized.
    if (m_tableView) m_tableView->setFrame(bounds());
}

void CCommonTableView::setDelegate(std::weak_ptr<CCommonTableViewDelegate> delegate) {
    // Held weakly; once it expires, every forwarded call falls back to its default.
    m_delegate = std::move(delegate);
    connect();
}

// Returns the delegate only while it exists and declares the op; a null result sends each caller
// to its own default, such as 44 for row height or true for highlighting.
std::shared_ptr<CCommonTableViewDelegate> CCommonTableView::answering(Op op) const {
    auto delegate = m_delegate.lock();
    return delegate && delegate->responds(op) ? delegate : nullptr;
}

// --- Passed to the inner table -------------------------------------------------------------

void CCommonTableView::registerCellFactory(const std::string& identifier,
                                           UITableView::CellFactory factory) {
    // This and the following methods go through tableView(), which also retries wiring, and pass
    // their arguments on unchanged.
    tableView()->registerCellFactory(identifier, std::move(factory));
}

void CCommonTableView::registerHeaderFooterFactory(const std::string& identifier,
                                                   UITableView::HeaderFooterFactory factory) {
    tableView()->registerHeaderFooterFactory(identifier, std::move(factory));
}

std::shared_ptr<UITableViewCell> CCommonTableView::dequeueReusableCellWithIdentifier(
    const std::string& identifier) {
    return tableView()->dequeueReusableCellWithIdentifier(identifier);
}

std::shared_ptr<UITableViewCell> CCommonTableView::dequeueReusableCellWithIdentifier(
    const std::string& identifier, const NSIndexPath& indexPath) {
    return tableView()->dequeueReusableCellWithIdentifier(identifier, indexPath);
}

std::shared_ptr<UITableViewHeaderFooterView>
CCommonTableView::dequeueReusableHeaderFooterViewWithIdentifier(const std::string& identifier) {
    return tableView()->dequeueReusableHeaderFooterViewWithIdentifier(identifier);
}

void CCommonTableView::reloadData() {
    tableView()->reloadData();
}
void CCommonTableView::beginUpdates() {
    tableView()->beginUpdates();
}
void CCommonTableView::endUpdates() {
    tableView()->endUpdates();
}

void CCommonTableView::insertSections(const NSIndexSet& sections,
                                      UITableViewRowAnimation animation) {
    tableView()->insertSections(sections, animation);
}

void CCommonTableView::deleteSections(const NSIndexSet& sections,
                                      UITableViewRowAnimation animation) {
    tableView()->deleteSections(sections, animation);
}

void CCommonTableView::reloadSections(const NSIndexSet& sections,
                                      UITableViewRowAnimation animation) {
    tableView()->reloadSections(sections, animation);
}

void CCommonTableView::moveSection(int section, int newSection) {
    tableView()->moveSection(section, newSection);
}

bool CCommonTableView::isEditing() {
    return tableView()->isEditing();
}
void CCommonTableView::setEditing(bool editing) {
    tableView()->setEditing(editing);
}
void CCommonTableView::setEditing(bool editing, bool animated) {
    tableView()->setEditing(editing, animated);
}
int CCommonTableView::numberOfSections() {
    return tableView()->numberOfSections();
}
int CCommonTableView::numberOfRowsInSection(int section) {
    return tableView()->numberOfRowsInSection(section);
}
CGRect CCommonTableView::rectForSection(int section) {
    return tableView()->rectForSection(section);
}
CGRect CCommonTableView::rectForHeaderInSection(int section) {
    return tableView()->rectForHeaderInSection(section);
}
CGRect CCommonTableView::rectForFooterInSection(int section) {
    return tableView()->rectForFooterInSection(section);
}
CGRect CCommonTableView::rectForRowAtIndexPath(const NSIndexPath& indexPath) {
    return tableView()->rectForRowAtIndexPath(indexPath);
}
std::optional<NSIndexPath> CCommonTableView::indexPathForRowAtPoint(CGPoint point) {
    return tableView()->indexPathForRowAtPoint(point);
}
std::optional<NSIndexPath> CCommonTableView::indexPathForCell(const UITableViewCell& cell) {
    return tableView()->indexPathForCell(cell);
}
std::vector<NSIndexPath> CCommonTableView::indexPathsForRowsInRect(CGRect rect) {
    return tableView()->indexPathsForRowsInRect(rect);
}
std::shared_ptr<UITableViewCell> CCommonTableView::cellForRowAtIndexPath(
    const NSIndexPath& indexPath) {
    return tableView()->cellForRowAtIndexPath(indexPath);
}
std::vector<std::shared_ptr<UITableViewCell>> CCommonTableView::visibleCells() {
    return tableView()->visibleCells();
}
std::vector<NSIndexPath> CCommonTableView::indexPathsForVisibleRows() {
    return tableView()->indexPathsForVisibleRows();
}
void CCommonTableView::selectRowAtIndexPath(const std::optional<NSIndexPath>& indexPath,
                                            bool animated, UITableViewScrollPosition position) {
    tableView()->selectRowAtIndexPath(indexPath, animated, position);
}
void CCommonTableView::deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated) {
    tableView()->deselectRowAtIndexPath(indexPath, animated);
}
void CCommonTableView::scrollToRowAtIndexPath(const NSIndexPath& indexPath,
                                              UITableViewScrollPosition position, bool animated) {
    tableView()->scrollToRowAtIndexPath(indexPath, position, animated);
}

void CCommonTableView::insertRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                              UITableViewRowAnimation animation) {
    tableView()->insertRowsAtIndexPaths(paths, animation);
    // Inserting shifts the rows around it, so visible cells get their backgrounds recomputed as
    // soon as the inner table applies the change; delete, reload and move below do the same.
    resetVisibleCellsLocation();
}

void CCommonTableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                              UITableViewRowAnimation animation) {
    tableView()->deleteRowsAtIndexPaths(paths, animation);
    resetVisibleCellsLocation();
}

void CCommonTableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                              UITableViewRowAnimation animation) {
    tableView()->reloadRowsAtIndexPaths(paths, animation);
    resetVisibleCellsLocation();
}

void CCommonTableView::moveRowAtIndexPath(const NSIndexPath& from, const NSIndexPath& to) {
    tableView()->moveRowAtIndexPath(from, to);
    resetVisibleCellsLocation();
}

// Gives cells already on screen the same background update that willDisplayCell gives a cell as it
// appears, using the index path each cell holds now.
void CCommonTableView::resetVisibleCellsLocation() {
    UITableView& table = *tableView();
    for (const auto& cell : table.visibleCells()) {
        auto* common = dynamic_cast<CCommonTableViewCell*>(cell.get());
        // Cells of other classes are skipped, and so are cells the table maps to no index path.
        if (!common) continue;
        if (auto path = table.indexPathForCell(*cell)) {
            common->updateBackgroundViewInTableView(table, *path);
        }
    }
}

// --- Captions and section spacing -----------------------------------------------------------

bool CCommonTableView::isLastSection(int section) {
    // Compares against the section count this object reports, so with zero sections the last index
    // is -1 and no section matches.
    return section == numberOfSectionsInTableView(*tableView()) - 1;
}

CGSize CCommonTableView::sizeOfAttachTitle(const std::string& title, bool isHeader, int section) {
    // An empty caption takes no space, and sectionHeight then falls through to its defaults.
    if (title.empty()) return CGSize{};
    const CGFloat width = frame().size.width;
    const CGSize text = NSStringExtend::stringSizeWithFont(
        title, UIFont::systemFontOfSize(kCaptionFontSize),
        CGSizeMake(width - 2 * kCommonTableCaptionInset, NSStringExtend::kUnboundedHeight));
    // Text height plus one inset as padding, with half the section spacing more on the outer
    // edges. With text 17 high and m_sectionSpace 20, the section 0 header is 17 + 15 + 10 = 42,
    // and a middle header is 32.
    CGFloat height = text.height + kCommonTableCaptionInset;
    if ((isHeader && section == 0) || (!isHeader && isLastSection(section))) {
        height += m_sectionSpace * 0.5;
    }
    return CGSizeMake(width, height);
}

std::shared_ptr<UIView> CCommonTableView::viewForAttachTitle(const std::string& title,
                                                             bool isHeader, int section) {
    // An empty title gives an empty view, matching the zero size that sizeOfAttachTitle returns
    // for it.
    if (title.empty()) return std::make_shared<UIView>();
    const CGSize size = sizeOfAttachTitle(title, isHeader, section);
    auto holder = std::make_shared<UIView>(CGRectMake(0, 0, size.width, size.height));
    holder->setBackgroundColor(UIColor::clearColor());
    const auto font = UIFont::systemFontOfSize(kCaptionFontSize);
    // Measured again with the same font and width, so the label takes the text's own size and fits
    // inside the holder's height.
    const CGSize text = NSStringExtend::stringSizeWithFont(
        title, font,
        CGSizeMake(size.width - 2 * kCommonTableCaptionInset, NSStringExtend::kUnboundedHeight));
    // Only the section 0 header is pushed down by the extra half spacing added to its height; the
    // last footer's extra half spacing stays as room below its label.
    CGFloat top = isHeader ? kCommonTableHeaderLabelTop : kCommonTableFooterLabelTop;
    if (isHeader && section == 0) top += m_sectionSpace * 0.5;
    auto label = std::make_shared<UILabel>(
        CGRectMake(kCommonTableCaptionInset, top, text.width, text.height));
    // Zero lines lets the label wrap over as many lines as the measured height holds.
    label->setNumberOfLines(0);
    label->setFont(font);
    label->setTextColor(UIColor::grayColor());
    label->setBackgroundColor(UIColor::clearColor());
    label->setText(title);
    holder->addSubview(label);
    return holder;
}

std::optional<std::string> CCommonTableView::titleFor(bool isHeader, int section) {
    // A present but empty string still counts as a title: it stops sectionHeight from asking for a
    // delegate height and the view methods from asking for a custom view.
    if (auto delegate = answering(isHeader ? Op::TitleForHeader : Op::TitleForFooter)) {
        return isHeader ? delegate->commonTableViewTitleForHeaderInSection(*this, section)
                        : delegate->commonTableViewTitleForFooterInSection(*this, section);
    }
    return std::nullopt;
}

// The order is caption, then delegate height; negative heights become 0, and a zero height is
// replaced. Example with edge insets top 8 and bottom 12, section spacing 20, three sections and
// no captions or heights: header 0 is 8, headers 1 and 2 are 10, footers 0 and 1 are 10, and
// footer 2 is 12.
CGFloat CCommonTableView::sectionHeight(bool isHeader, int section) {
    CGFloat height = 0;
    if (auto title = titleFor(isHeader, section)) {
        height = sizeOfAttachTitle(*title, isHeader, section).height;
    } else if (auto delegate = answering(isHeader ? Op::HeightForHeader : Op::HeightForFooter)) {
        height = isHeader ? delegate->commonTableViewHeightForHeaderInSection(*this, section)
                          : delegate->commonTableViewHeightForFooterInSection(*this, section);
    }
    height = std::max<CGFloat>(0, height);
    if (height == 0) {
        if (isHeader) {
            height = section == 0 ? m_edgeInsets.top : m_sectionSpace * 0.5;
        } else {
            height = isLastSection(section) ? m_edgeInsets.bottom : m_sectionSpace * 0.5;
        }
    }
    // When the defaults are zero too, the section still gets kMinimumSectionHeight, so this never
    // returns 0.
    return height > 0 ? height : kMinimumSectionHeight;
}

// --- As the inner table's data source --------------------------------------------------------

int CCommonTableView::numberOfRowsInSection(UITableView& /*table*/, int section) {
    // Row counts are asked without answering(), because every delegate must give them. No delegate
    // means an empty section, and negative counts become 0.
    auto delegate = m_delegate.lock();
    return delegate ? std::max(0, delegate->commonTableViewNumberOfRowsInSection(*this, section))
                    : 0;
}

std::shared_ptr<UITableViewCell> CCommonTableView::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    std::shared_ptr<UITableViewCell> cell;
    if (auto delegate = m_delegate.lock()) {
        cell = delegate->commonTableViewCellForRowAtIndexPath(*this, indexPath);
    }
    // A row without a cell shows as an empty row of the table's own kind.
    if (!cell) cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier, indexPath);
    return cell;
}

int CCommonTableView::numberOfSectionsInTableView(UITableView& /*table*/) {
    if (auto delegate = answering(Op::NumberOfSections)) {
        // Without an answer the table has one section; a negative count is raised to 0.
        return std::max(0, delegate->numberOfSectionInCommonTableView(*this));
    }
    return 1;
}

void CCommonTableView::commitEditingStyle(UITableView& /*table*/, UITableViewCellEditingStyle style,
                                          const NSIndexPath& indexPath) {
    // Passed on unchanged; nothing happens without an answering delegate.
    if (auto delegate = answering(Op::CommitEditingStyle)) {
        delegate->commonTableViewCommitEditingStyle(*this, style, indexPath);
    }
}

bool CCommonTableView::canMoveRowAtIndexPath(UITableView& /*table*/, const NSIndexPath& indexPath) {
    auto delegate = answering(Op::CanMoveRow);
    // Rows stay fixed unless an answering delegate allows the move.
    return delegate && delegate->commonTableViewCanMoveRowAtIndexPath(*this, indexPath);
}

void CCommonTableView::moveRowAtIndexPath(UITableView& /*table*/, const NSIndexPath& from,
                                          const NSIndexPath& to) {
    if (auto delegate = answering(Op::MoveRow)) {
        delegate->commonTableViewMoveRowAtIndexPath(*this, from, to);
    }
}

// --- As the inner table's delegate -------------------------------------------------------------

double CCommonTableView::heightForRowAtIndexPath(UITableView& /*table*/,
                                                 const NSIndexPath& indexPath) {
    // The row height defaults to 44, and a negative answer becomes 0.
    if (auto delegate = answering(Op::HeightForRow)) {
        return std::max<CGFloat>(
            0, delegate->commonTableViewHeightForRowAtIndexPath(*this, indexPath));
    }
    return 44;
}

// Both heights come from sectionHeight, which sizes captions the same way as the views built
// below.
double CCommonTableView::heightForHeaderInSection(UITableView& /*table*/, int section) {
    return sectionHeight(true, section);
}

double CCommonTableView::heightForFooterInSection(UITableView& /*table*/, int section) {
    return sectionHeight(false, section);
}

std::shared_ptr<UIView> CCommonTableView::viewForHeaderInSection(UITableView& /*table*/,
                                                                 int section) {
    // A caption, even an empty one, wins over a custom view; when neither supplies a view, an
    // empty UIView is returned rather than null.
    if (auto title = titleFor(true, section)) return viewForAttachTitle(*title, true, section);
    if (auto delegate = answering(Op::ViewForHeader)) {
        if (auto view = delegate->commonTableViewViewForHeaderInSection(*this, section)) {
            return view;
        }
    }
    return std::make_shared<UIView>();
}

std::shared_ptr<UIView> CCommonTableView::viewForFooterInSection(UITableView& /*table*/,
                                                                 int section) {
    if (auto title = titleFor(false, section)) return viewForAttachTitle(*title, false, section);
    if (auto delegate = answering(Op::ViewForFooter)) {
        if (auto view = delegate->commonTableViewViewForFooterInSection(*this, section)) {
            return view;
        }
    }
    return std::make_shared<UIView>();
}

void CCommonTableView::willDisplayCell(UITableView& table, UITableViewCell& cell,
                                       const NSIndexPath& indexPath) {
    // Each CCommonTableViewCell recomputes its background for the row it is about to show; other
    // cells are left alone.
    if (auto* common = dynamic_cast<CCommonTableViewCell*>(&cell)) {
        common->updateBackgroundViewInTableView(table, indexPath);
    }
}

bool CCommonTableView::shouldHighlightRowAtIndexPath(UITableView& /*table*/,
                                                     const NSIndexPath& indexPath) {
    auto delegate = answering(Op::ShouldHighlightRow);
    // Highlighting is allowed unless an answering delegate refuses it.
    return !delegate || delegate->commonTableViewShouldHighlightRowAtIndexPath(*this, indexPath);
}

std::optional<NSIndexPath> CCommonTableView::willSelectRowAtIndexPath(
    UITableView& /*table*/, const NSIndexPath& indexPath) {
    if (auto delegate = answering(Op::WillSelectRow)) {
        // The delegate's answer may be another path or empty; without a delegate the tapped path
        // is kept.
        return delegate->commonTableViewWillSelectRowAtIndexPath(*this, indexPath);
    }
    return indexPath;
}

void CCommonTableView::didSelectRowAtIndexPath(UITableView& /*table*/,
                                               const NSIndexPath& indexPath) {
    if (auto delegate = answering(Op::DidSelectRow)) {
        delegate->commonTableViewDidSelectRowAtIndexPath(*this, indexPath);
    }
}

std::optional<NSIndexPath> CCommonTableView::willDeselectRowAtIndexPath(
    UITableView& /*table*/, const NSIndexPath& indexPath) {
    if (auto delegate = answering(Op::WillDeselectRow)) {
        return delegate->commonTableViewWillDeselectRowAtIndexPath(*this, indexPath);
    }
    return indexPath;
}

void CCommonTableView::didDeselectRowAtIndexPath(UITableView& /*table*/,
                                                 const NSIndexPath& indexPath) {
    if (auto delegate = answering(Op::DidDeselectRow)) {
        delegate->commonTableViewDidDeselectRowAtIndexPath(*this, indexPath);
    }
}

UITableViewCellEditingStyle CCommonTableView::editingStyleForRowAtIndexPath(
    UITableView& /*table*/, const NSIndexPath& indexPath) {
    if (auto delegate = answering(Op::EditingStyleForRow)) {
        return delegate->commonTableViewEditingStyleForRowAtIndexPath(*this, indexPath);
    }
    // Rows show no editing control unless the delegate picks a style.
    return UITableViewCellEditingStyle::None;
}

std::string CCommonTableView::titleForDeleteConfirmationButton(UITableView& /*table*/,
                                                               const NSIndexPath& indexPath) {
    if (auto delegate = answering(Op::TitleForDeleteConfirmation)) {
        return delegate->commonTableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
            *this, indexPath);
    }
    // Fixed button label used when no delegate supplies one.
    return "删除";
}

bool CCommonTableView::shouldIndentWhileEditingRowAtIndexPath(UITableView& /*table*/,
                                                              const NSIndexPath& indexPath) {
    auto delegate = answering(Op::ShouldIndentWhileEditing);
    // Indenting while editing is on unless an answering delegate turns it off.
    return !delegate ||
           delegate->commonTableViewShouldIndentWhileEditingRowAtIndexPath(*this, indexPath);
}

void CCommonTableView::willBeginEditingRowAtIndexPath(UITableView& /*table*/,
                                                      const NSIndexPath& indexPath) {
    if (auto delegate = answering(Op::WillBeginEditingRow)) {
        delegate->commonTableViewWillBeginEditingRowAtIndexPath(*this, indexPath);
    }
}

void CCommonTableView::didEndEditingRowAtIndexPath(UITableView& /*table*/,
                                                   const std::optional<NSIndexPath>& indexPath) {
    if (auto delegate = answering(Op::DidEndEditingRow)) {
        delegate->commonTableViewDidEndEditingRowAtIndexPath(*this, indexPath);
    }
}

NSIndexPath CCommonTableView::targetIndexPathForMove(UITableView& /*table*/,
                                                     const NSIndexPath& from,
                                                     const NSIndexPath& proposed) {
    if (auto delegate = answering(Op::TargetIndexPathForMove)) {
        return delegate->commonTableViewTargetIndexPathForMoveFromRowAtIndexPath(*this, from,
                                                                                 proposed);
    }
    // Without an answer, a dragged row lands at the proposed path.
    return proposed;
}
