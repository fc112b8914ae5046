/*
 * Implements a vertically scrolling table of rows grouped into sections, on top of UIScrollView,
 * fed by a weakly held data source and delegate. computeGeometry turns their counts and heights
 * into per-section row-top arrays, and every rect, hit-test and index-path query reads from those
 * arrays. updateVisibleCells uses the same arrays to decide which rows intersect the bounds,
 * reuses or requests cells, and parks the rest in per-identifier pools for the dequeue methods.
 * Three flags (m_geometryValid, m_cellsValid, m_indexValid) are cleared by setters and recomputed
 * lazily by queries and layoutSubviews. Row changes are recorded in a PendingUpdate between
 * beginUpdates and endUpdates, checked by BatchUpdate, then used to carry cells, selection and
 * swipe state to their new rows. Touch handling, selection, swipe-to-delete and the
 * UITableViewIndex strip are layered on these queries.
 */
#include "UITableView.h"

#include <algorithm>
#include <set>

#include "BatchUpdate.h"
#include "RunLoop.h"
#include "UIColor.h"
#include "UIFont.h"
#include "UIGestureRecognizer.h"
#include "UILabel.h"
#include "UITouch.h"

namespace {

// Fallback header or footer height in the grouped style when the section has a title;
// headerHeightFor and footerHeightFor use it.
constexpr double kGroupedTitledHeight = 38;
// Default header and footer height of the grouped style, set as m_sectionHeaderHeight and
// m_sectionFooterHeight in the constructor and used as the fallback for untitled grouped sections.
constexpr double kGroupedPlainHeight = 10;
// How long a finger rests on a row before the row highlights.
constexpr double kHighlightDelay = 0.15;

// Formats a path as "{section, row}" for exception messages, e.g. section 2 row 5 gives "{2, 5}".
std::string pathText(const NSIndexPath& p) {
    return "{" + std::to_string(p.section()) + ", " + std::to_string(p.row()) + "}";
}

}  // namespace

// What one update (a single call or a beginUpdates…endUpdates block) changes, and the
// animations it asks for.
struct UITableView::PendingUpdate : BatchUpdate {
    PendingUpdate() : BatchUpdate({"row", "rows", "table view", true}) {}
    // Every animation asked for during the update, in call order; applyPendingUpdate appends them
    // to m_updateAnimations.
    std::vector<UITableViewRowAnimation> animations;
};

UITableView::UITableView(CGRect frame, UITableViewStyle style)
    : UIScrollView(frame), m_style(style) {
    // Lets the table bounce vertically even when its content is shorter than its bounds.
    setAlwaysBounceVertical(true);
    setBackgroundColor(style == UITableViewStyle::Grouped
                           ? UIColor::colorWithRed(0.94, 0.94, 0.96, 1)
                           : UIColor::whiteColor());
    m_separatorColor = UIColor::colorWithWhite(0.78, 1);
    // Only the grouped style changes the default header and footer heights; a plain table keeps
    // whatever defaults the members start with.
    if (style == UITableViewStyle::Grouped) {
        m_sectionHeaderHeight = kGroupedPlainHeight;
        m_sectionFooterHeight = kGroupedPlainHeight;
    }
    // The left swipe acts only once the gesture has ended and the table is not being dragged, so a
    // scroll that drifts left does not also offer a delete; swipeToDelete then decides whether the
    // row may be deleted.
    m_deleteSwipe =
        std::make_shared<UISwipeGestureRecognizer>(this, [this](UIGestureRecognizer& r) {
            if (r.state() != UIGestureRecognizerState::Ended || isDragging()) return;
            if (auto path = indexPathForRowAtPoint(r.locationInView(this))) swipeToDelete(*path);
        });
    m_deleteSwipe->setDirection(UISwipeGestureRecognizerDirectionLeft);
    addGestureRecognizer(m_deleteSwipe);
}

UITableView::~UITableView() {
    // The highlight timer's callback captures this, so it is invalidated before the table goes
    // away.
    if (m_pressTimer) m_pressTimer->invalidate();
}

// The data source is held weakly; changing it invalidates the section index, geometry and cells,
// so the next layout asks the new source for everything.
void UITableView::setDataSource(std::weak_ptr<UITableViewDataSource> dataSource) {
    m_dataSource = std::move(dataSource);
    m_indexValid = false;
    m_geometryValid = false;
    m_cellsValid = false;
    setNeedsLayout();
}

// The same object also becomes the scroll view delegate; an expired pointer passes an empty one.
// The section index is left valid because only the data source supplies its titles.
void UITableView::setDelegate(std::weak_ptr<UITableViewDelegate> delegate) {
    m_tableDelegate = delegate;
    UIScrollView::setDelegate(std::weak_ptr<UIScrollViewDelegate>(delegate.lock()));
    m_geometryValid = false;
    m_cellsValid = false;
    setNeedsLayout();
}

// --- Reuse ------------------------------------------------------------------------------

void UITableView::registerCellFactory(const std::string& reuseIdentifier, CellFactory factory) {
    // Registering a null factory removes any existing registration for the identifier.
    if (factory) {
        m_cellFactories[reuseIdentifier] = std::move(factory);
    } else {
        m_cellFactories.erase(reuseIdentifier);
    }
}

void UITableView::registerHeaderFooterFactory(const std::string& reuseIdentifier,
                                              HeaderFooterFactory factory) {
    if (factory) {
        m_headerFactories[reuseIdentifier] = std::move(factory);
    } else {
        m_headerFactories.erase(reuseIdentifier);
    }
}

// Parked cells are reused last-in first-out and get prepareForReuse; only when the pool is empty
// is the registered factory called, and a factory-made cell gets no prepareForReuse. Returns
// nullptr when neither a parked cell nor a factory exists.
std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(
    const std::string& reuseIdentifier) {
    auto parked = m_parkedCells.find(reuseIdentifier);
    if (parked != m_parkedCells.end() && !parked->second.empty()) {
        auto cell = std::move(parked->second.back());
        parked->second.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto factory = m_cellFactories.find(reuseIdentifier);
    if (factory == m_cellFactories.end()) return nullptr;
    return factory->second(reuseIdentifier);
}

// Unlike the one-argument form, this one throws instead of returning nullptr, and sizes the cell
// to its row's rect when the path is valid; an out-of-range path leaves the frame as it was.
std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(
    const std::string& reuseIdentifier, const NSIndexPath& indexPath) {
    auto cell = dequeueReusableCellWithIdentifier(reuseIdentifier);
    if (!cell) {
        throw NSInternalInconsistencyException("unable to dequeue a cell with identifier " +
                                               reuseIdentifier +
                                               " - must register a class for the identifier");
    }
    if (validPath(indexPath)) {
        const CGRect rect = rectForRowAtIndexPath(indexPath);
        cell->setFrame(rect);
    }
    return cell;
}

// Same pool-then-factory order as for cells, with its own pools and factories; nullptr when
// neither exists.
std::shared_ptr<UITableViewHeaderFooterView>
UITableView::dequeueReusableHeaderFooterViewWithIdentifier(const std::string& reuseIdentifier) {
    auto parked = m_parkedHeaders.find(reuseIdentifier);
    if (parked != m_parkedHeaders.end() && !parked->second.empty()) {
        auto view = std::move(parked->second.back());
        parked->second.pop_back();
        view->prepareForReuse();
        return view;
    }
    auto factory = m_headerFactories.find(reuseIdentifier);
    if (factory == m_headerFactories.end()) return nullptr;
    return factory->second(reuseIdentifier);
}

size_t UITableView::parkedCellCount() const {
    size_t n = 0;
    // Sums the pools of all identifiers.
    for (const auto& [id, cells] : m_parkedCells) n += cells.size();
    return n;
}

// --- Geometry ---------------------------------------------------------------------------

double UITableView::headerHeightFor(int section, bool hasTitle) {
    // Fallbacks by style: grouped with a title gives 38, grouped without one gives
    // m_sectionHeaderHeight (10 by default), plain with a title gives m_sectionHeaderHeight, plain
    // without one gives 0. A delegate answer replaces the fallback unless it is negative or not
    // finite.
    double fallback = m_style == UITableViewStyle::Grouped
                          ? (hasTitle ? kGroupedTitledHeight : m_sectionHeaderHeight)
                          : (hasTitle ? m_sectionHeaderHeight : 0);
    auto d = tdelegate();
    if (!d || !d->responds(UITableViewDelegateOp::HeightForHeader)) return fallback;
    const double h = d->heightForHeaderInSection(*this, section);
    // A grouped table treats 0 as "the default" (screens answer 0.01 for none).
    if (h < 0 || !std::isfinite(h) || (h == 0 && m_style == UITableViewStyle::Grouped))
        return fallback;
    return h;
}

double UITableView::footerHeightFor(int section, bool hasTitle) {
    // Mirrors headerHeightFor, using m_sectionFooterHeight and the same rejection of negative,
    // non-finite and grouped-zero answers.
    double fallback = m_style == UITableViewStyle::Grouped
                          ? (hasTitle ? kGroupedTitledHeight : m_sectionFooterHeight)
                          : (hasTitle ? m_sectionFooterHeight : 0);
    auto d = tdelegate();
    if (!d || !d->responds(UITableViewDelegateOp::HeightForFooter)) return fallback;
    const double h = d->heightForFooterInSection(*this, section);
    if (h < 0 || !std::isfinite(h) || (h == 0 && m_style == UITableViewStyle::Grouped))
        return fallback;
    return h;
}

void UITableView::computeGeometry() {
    // The flag is set before any callback runs, so a data source or delegate that queries the
    // table during the computation gets the partly built sections instead of starting a second
    // computation.
    m_geometryValid = true;
    m_sections.clear();
    auto ds = source();
    auto d = tdelegate();
    // Rows start below the table header view, using its current frame height; layoutSubviews sets
    // that frame's width but keeps its height.
    m_rowsTop = m_tableHeaderView ? m_tableHeaderView->frame().size.height : 0;
    double y = m_rowsTop;
    int sections = 0;
    if (ds) {
        sections = ds->responds(UITableViewDataSourceOp::NumberOfSections)
                       ? ds->numberOfSectionsInTableView(*this)
                       : 1;
        // A negative section count is treated as zero.
        sections = std::max(0, sections);
    }
    const bool rowHeights = d && d->responds(UITableViewDelegateOp::HeightForRow);
    m_sections.reserve(static_cast<size_t>(sections));
    for (int s = 0; s < sections; ++s) {
        Section section;
        // ds is used without a check inside the loop; the loop only runs when ds is set, because
        // sections stays 0 otherwise.
        const bool headerTitle = ds->responds(UITableViewDataSourceOp::TitleForHeader) &&
                                 ds->titleForHeaderInSection(*this, s).has_value();
        const bool footerTitle = ds->responds(UITableViewDataSourceOp::TitleForFooter) &&
                                 ds->titleForFooterInSection(*this, s).has_value();
        section.top = y;
        section.header = headerHeightFor(s, headerTitle);
        section.footer = footerHeightFor(s, footerTitle);
        const int rows = std::max(0, ds->numberOfRowsInSection(*this, s));
        // rowTops holds rows + 1 entries: entry r is the top of row r and the last is the bottom
        // of the last row, where the footer starts. With a header at y 44 of height 10 and two
        // rows of 44, rowTops is {54, 98, 142}.
        section.rowTops.resize(static_cast<size_t>(rows) + 1);
        y += section.header;
        for (int r = 0; r < rows; ++r) {
            section.rowTops[static_cast<size_t>(r)] = y;
            double h =
                rowHeights ? d->heightForRowAtIndexPath(*this, NSIndexPath(s, r)) : m_rowHeight;
            // A negative or non-finite delegate height falls back to m_rowHeight, so y never
            // decreases and the sections stay sorted for the binary searches.
            if (h < 0 || !std::isfinite(h)) h = m_rowHeight;
            y += h;
        }
        section.rowTops[static_cast<size_t>(rows)] = y;
        y += section.footer;
        m_sections.push_back(std::move(section));
    }
    if (m_tableFooterView) y += m_tableFooterView->frame().size.height;
    // The content width follows the bounds at the time of computation; layoutSubviews resyncs it
    // when only the width changed.
    setContentSize({bounds().size.width, y});
}

void UITableView::ensureGeometry() {
    // Every geometry query goes through here, so a cleared flag costs one recomputation at the
    // next query.
    if (!m_geometryValid) computeGeometry();
}

int UITableView::numberOfSections() {
    ensureGeometry();
    return static_cast<int>(m_sections.size());
}

int UITableView::numberOfRowsInSection(int section) {
    ensureGeometry();
    // Out-of-range sections answer 0 instead of throwing.
    if (section < 0 || section >= static_cast<int>(m_sections.size())) return 0;
    return m_sections[static_cast<size_t>(section)].rows();
}

bool UITableView::validPath(const NSIndexPath& path) {
    ensureGeometry();
    return path.section() >= 0 && path.section() < static_cast<int>(m_sections.size()) &&
           path.row() >= 0 && path.row() < m_sections[static_cast<size_t>(path.section())].rows();
}

void UITableView::checkPath(const NSIndexPath& path, const char* operation) {
    // Used by public calls that must refuse bad paths; the message names the calling operation.
    if (!validPath(path)) {
        throw NSInternalInconsistencyException(std::string(operation) + ": index path " +
                                               pathText(path) + " is beyond the rows of the table");
    }
}

CGRect UITableView::rectForSection(int section) {
    ensureGeometry();
    if (section < 0 || section >= static_cast<int>(m_sections.size())) return CGRectZero;
    const Section& s = m_sections[static_cast<size_t>(section)];
    // A section's rect runs from the top of its header to its end, so it includes header, rows and
    // footer.
    return CGRectMake(0, s.top, bounds().size.width, s.end() - s.top);
}

CGRect UITableView::rectForHeaderInSection(int section) {
    ensureGeometry();
    if (section < 0 || section >= static_cast<int>(m_sections.size())) return CGRectZero;
    const Section& s = m_sections[static_cast<size_t>(section)];
    return CGRectMake(0, s.top, bounds().size.width, s.header);
}

CGRect UITableView::rectForFooterInSection(int section) {
    ensureGeometry();
    if (section < 0 || section >= static_cast<int>(m_sections.size())) return CGRectZero;
    const Section& s = m_sections[static_cast<size_t>(section)];
    // The footer starts at the last rowTops entry, the bottom of the last row (or of the header
    // when there are no rows).
    return CGRectMake(0, s.rowTops.back(), bounds().size.width, s.footer);
}

CGRect UITableView::rectForRowAtIndexPath(const NSIndexPath& indexPath) {
    // validPath has run ensureGeometry, so m_sections is current here; an invalid path gives
    // CGRectZero.
    if (!validPath(indexPath)) return CGRectZero;
    const Section& s = m_sections[static_cast<size_t>(indexPath.section())];
    const auto r = static_cast<size_t>(indexPath.row());
    // The height is the gap between two neighbouring tops, e.g. {54, 98, 142} gives row 1 the span
    // 98 to 142.
    return CGRectMake(0, s.rowTops[r], bounds().size.width, s.rowTops[r + 1] - s.rowTops[r]);
}

std::vector<NSIndexPath> UITableView::indexPathsForRowsInRect(CGRect rect) {
    ensureGeometry();
    std::vector<NSIndexPath> out;
    // Standardizing turns a negative-height rect into a positive one before top and bottom are
    // read.
    rect = CGRectStandardize(rect);
    if (CGRectIsNull(rect)) return out;
    const double top = rect.origin.y;
    const double bottom = rect.origin.y + rect.size.height;
    // Sections in order: the first whose rows end below the top.
    auto first = std::partition_point(m_sections.begin(), m_sections.end(),
                                      [&](const Section& s) { return s.rowTops.back() <= top; });
    for (auto it = first; it != m_sections.end() && it->rowTops.front() < bottom; ++it) {
        const int section = static_cast<int>(it - m_sections.begin());
        const int rows = it->rows();
        // The first row whose bottom lies below the top.
        auto row = std::upper_bound(it->rowTops.begin() + 1, it->rowTops.end(), top);
        for (int r = static_cast<int>(row - it->rowTops.begin()) - 1; r < rows; ++r) {
            const double rowTop = it->rowTops[static_cast<size_t>(r)];
            const double rowBottom = it->rowTops[static_cast<size_t>(r) + 1];
            if (rowTop >= bottom) break;
            // Zero-height rows are never reported, and a row whose bottom equals the top is
            // excluded.
            if (rowBottom > top && rowBottom > rowTop) out.emplace_back(section, r);
        }
    }
    return out;
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point) {
    // Points left or right of the bounds hit no row.
    if (point.x < 0 || point.x >= bounds().size.width) return std::nullopt;
    // The probe is almost zero-height, so a point exactly on a boundary belongs to the lower row:
    // y 98 with rows at {54, 98, 142} gives row 1.
    auto paths = indexPathsForRowsInRect(CGRectMake(point.x, point.y, 1, 0.001));
    if (paths.empty()) return std::nullopt;
    return paths.front();
}

// --- Visible cells ------------------------------------------------------------------------

void UITableView::configureCell(UITableViewCell& cell, const NSIndexPath& path) {
    // Applies every table-wide setting to one cell; called for new cells and again for visible
    // cells whenever selection-independent appearance, editing or geometry changes.
    cell.setFrame(rectForRowAtIndexPath(path));
    cell.setSelected(m_selected && *m_selected == path);
    if (auto d = tdelegate(); d && d->responds(UITableViewDelegateOp::ShouldIndentWhileEditing)) {
        cell.setShouldIndentWhileEditing(d->shouldIndentWhileEditingRowAtIndexPath(*this, path));
    }
    cell.setEditing(m_editing);
    cell.setSeparatorInset(m_separatorInset);
    // The last row of a grouped section gets no separator, so this depends on the current row
    // count and must be re-run after updates.
    const bool lastInGroupedSection = m_style == UITableViewStyle::Grouped &&
                                      path.row() + 1 == numberOfRowsInSection(path.section());
    cell.setSeparator(
        m_separatorStyle != UITableViewCellSeparatorStyle::None && !lastInGroupedSection,
        m_separatorColor);
}

// Notifies didEndDisplayingCell, then pools the cell only if it has a reuse identifier; a cell
// without one is just dropped from the table.
void UITableView::parkCell(const NSIndexPath& path, const std::shared_ptr<UITableViewCell>& cell) {
    cell->removeFromSuperview();
    if (auto d = tdelegate(); d && d->responds(UITableViewDelegateOp::DidEndDisplayingCell)) {
        d->didEndDisplayingCell(*this, *cell, path);
    }
    if (!cell->reuseIdentifier().empty()) m_parkedCells[cell->reuseIdentifier()].push_back(cell);
}

void UITableView::parkHeaderFooter(const std::shared_ptr<UIView>& view) {
    view->removeFromSuperview();
    // Views of the screen's own are not reused; standard ones made for titles have no
    // identifier.
    auto reusable = std::dynamic_pointer_cast<UITableViewHeaderFooterView>(view);
    if (reusable && !reusable->reuseIdentifier().empty()) {
        m_parkedHeaders[reusable->reuseIdentifier()].push_back(reusable);
    }
}

void UITableView::dropAllCells() {
    // Moving the map out first leaves m_visible empty while the old cells are handled. Unlike
    // parkCell, no didEndDisplayingCell is sent here.
    auto visible = std::move(m_visible);
    m_visible.clear();
    for (const auto& [path, cell] : visible) {
        cell->removeFromSuperview();
        if (!cell->reuseIdentifier().empty())
            m_parkedCells[cell->reuseIdentifier()].push_back(cell);
    }
    for (auto* views : {&m_headerViews, &m_footerViews}) {
        for (const auto& [section, view] : *views) parkHeaderFooter(view);
        views->clear();
    }
    // Header and footer views are parked too, so the next updateVisibleCells rebuilds everything
    // from the data source.
    m_cellsValid = false;
}

void UITableView::updateVisibleCells() {
    // Guard against re-entry: a data source or delegate callback that queries visible cells or
    // triggers layout returns immediately instead of rebuilding the map it is in the middle of.
    if (m_updatingCells) return;
    m_updatingCells = true;
    // The scoped reset clears the guard on every exit, including the exception thrown for a
    // missing cell.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_updatingCells};
    ensureGeometry();
    // Marked valid before callbacks run, so queries from inside them do not ask for another
    // update.
    m_cellsValid = true;
    // The bounds origin is the scroll offset, so this is the visible part of the content.
    const CGRect visible = bounds();
    const std::vector<NSIndexPath> paths = indexPathsForRowsInRect(visible);
    const std::set<NSIndexPath> wanted(paths.begin(), paths.end());

    // First pass parks cells whose rows left the visible range; a swiped cell loses its delete
    // button as it goes, while m_swiped itself is kept.
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        if (wanted.count(it->first) != 0) {
            ++it;
            continue;
        }
        auto path = it->first;
        auto cell = std::move(it->second);
        it = m_visible.erase(it);
        if (m_swiped && *m_swiped == path) cell->showDeleteConfirmation(false);
        parkCell(path, cell);
    }
    auto ds = source();
    // Second pass, in row order: rows already showing only get a fresh frame, the rest are asked
    // from the data source.
    for (const NSIndexPath& path : paths) {
        auto found = m_visible.find(path);
        if (found != m_visible.end()) {
            found->second->setFrame(rectForRowAtIndexPath(path));
            continue;
        }
        if (!ds) break;
        auto cell = ds->cellForRowAtIndexPath(*this, path);
        if (!cell) {
            throw NSInternalInconsistencyException(
                "UITableView dataSource must return a cell from "
                "cellForRowAtIndexPath (row " +
                pathText(path) + ")");
        }
        configureCell(*cell, path);
        // Cells sit below the section headers and footers.
        size_t index = m_backgroundView && m_backgroundView->superview() == this ? 1 : 0;
        insertSubview(cell, index);
        m_visible[path] = cell;
        // willDisplayCell is sent after the cell is configured, inserted and recorded, so the
        // delegate sees its final frame and state.
        if (auto d = tdelegate(); d && d->responds(UITableViewDelegateOp::WillDisplayCell)) {
            d->willDisplayCell(*this, *cell, path);
        }
        cell->layoutIfNeeded();
    }
    // Header and footer views are placed after the cells so they are added above them.
    placeHeaderFooterViews(visible);
}

// For each section whose header or footer has positive height and overlaps the visible range,
// keeps or creates its view; views of sections no longer overlapping are parked.
void UITableView::placeHeaderFooterViews(CGRect visible) {
    auto ds = source();
    auto d = tdelegate();
    const double top = visible.origin.y;
    const double bottom = visible.origin.y + visible.size.height;
    auto place = [&](std::map<int, std::shared_ptr<UIView>>& views, bool header) {
        std::set<int> showing;
        for (int s = 0; s < static_cast<int>(m_sections.size()); ++s) {
            const CGRect rect = header ? rectForHeaderInSection(s) : rectForFooterInSection(s);
            if (rect.size.height <= 0 || rect.origin.y >= bottom ||
                rect.origin.y + rect.size.height <= top)
                continue;
            auto found = views.find(s);
            if (found == views.end()) {
                std::shared_ptr<UIView> view;
                const auto op = header ? UITableViewDelegateOp::ViewForHeader
                                       : UITableViewDelegateOp::ViewForFooter;
                // A view from the delegate comes first; a standard view built from the section's
                // title is only made when the delegate gives none.
                if (d && d->responds(op)) {
                    view = header ? d->viewForHeaderInSection(*this, s)
                                  : d->viewForFooterInSection(*this, s);
                }
                if (!view && ds) {
                    const auto titleOp = header ? UITableViewDataSourceOp::TitleForHeader
                                                : UITableViewDataSourceOp::TitleForFooter;
                    std::optional<std::string> title;
                    if (ds->responds(titleOp)) {
                        title = header ? ds->titleForHeaderInSection(*this, s)
                                       : ds->titleForFooterInSection(*this, s);
                    }
                    if (title) {
                        auto standard = std::make_shared<UITableViewHeaderFooterView>();
                        standard->textLabel()->setText(*title);
                        // In the grouped style the standard view's background is cleared.
                        if (m_style == UITableViewStyle::Grouped)
                            standard->setBackgroundColor(nullptr);
                        view = standard;
                    }
                }
                // A section with neither a view nor a title shows nothing even though space is
                // reserved.
                if (!view) continue;
                addSubview(view);
                found = views.emplace(s, view).first;
            }
            found->second->setFrame(rect);
            showing.insert(s);
        }
        for (auto it = views.begin(); it != views.end();) {
            if (showing.count(it->first) != 0) {
                ++it;
                continue;
            }
            parkHeaderFooter(it->second);
            it = views.erase(it);
        }
    };
    place(m_headerViews, true);
    place(m_footerViews, false);
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells() {
    // Each accessor below refreshes the visible cells first when cells or geometry are stale, so
    // answers match the current bounds and data.
    if (!m_cellsValid || !m_geometryValid) updateVisibleCells();
    std::vector<std::shared_ptr<UITableViewCell>> out;
    out.reserve(m_visible.size());
    for (const auto& [path, cell] : m_visible) out.push_back(cell);
    return out;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() {
    if (!m_cellsValid || !m_geometryValid) updateVisibleCells();
    std::vector<NSIndexPath> out;
    out.reserve(m_visible.size());
    for (const auto& [path, cell] : m_visible) out.push_back(path);
    return out;
}

std::shared_ptr<UITableViewCell> UITableView::cellForRowAtIndexPath(const NSIndexPath& indexPath) {
    if (!m_cellsValid || !m_geometryValid) updateVisibleCells();
    auto found = m_visible.find(indexPath);
    return found == m_visible.end() ? nullptr : found->second;
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell& cell) {
    if (!m_cellsValid || !m_geometryValid) updateVisibleCells();
    // A linear search by identity; cells that are not visible give nullopt.
    for (const auto& [path, visible] : m_visible) {
        if (visible.get() == &cell) return path;
    }
    return std::nullopt;
}

std::shared_ptr<UIView> UITableView::headerViewForSection(int section) {
    if (!m_cellsValid || !m_geometryValid) updateVisibleCells();
    auto found = m_headerViews.find(section);
    return found == m_headerViews.end() ? nullptr : found->second;
}

std::shared_ptr<UIView> UITableView::footerViewForSection(int section) {
    if (!m_cellsValid || !m_geometryValid) updateVisibleCells();
    auto found = m_footerViews.find(section);
    return found == m_footerViews.end() ? nullptr : found->second;
}

void UITableView::reloadData() {
    // Cells go back to the pools first, so clearing the selection afterwards touches no cell and
    // sends no delegate callback. The swipe is dropped without didEndEditingRow.
    m_indexValid = false;
    dropAllCells();
    if (m_selected) selectInternal(std::nullopt);
    m_swiped.reset();
    m_geometryValid = false;
    m_cellsValid = false;
    setNeedsLayout();
}

void UITableView::setContentOffset(CGPoint offset) {
    // Any scroll changes which rows are visible, so the cells are marked stale before the scroll
    // view moves.
    m_cellsValid = false;
    UIScrollView::setContentOffset(offset);
}

void UITableView::layoutSubviews() {
    // Order matters: the table header's frame is set before geometry because geometry reads its
    // height, the footer is placed after because it sits at the end of the last section, and the
    // index comes last so it stays on top.
    UIScrollView::layoutSubviews();
    if (m_backgroundView) {
        m_backgroundView->setFrame(bounds());
        sendSubviewToBack(m_backgroundView.get());
    }
    const double width = bounds().size.width;
    if (m_tableHeaderView) {
        CGRect f = m_tableHeaderView->frame();
        m_tableHeaderView->setFrame(CGRectMake(0, 0, width, f.size.height));
    }
    ensureGeometry();
    if (m_tableFooterView) {
        CGRect f = m_tableFooterView->frame();
        // With no sections the footer sits right below the table header.
        const double y = m_sections.empty() ? m_rowsTop : m_sections.back().end();
        m_tableFooterView->setFrame(CGRectMake(0, y, width, f.size.height));
    }
    // computeGeometry only sets the width when it runs, so a width change without invalid geometry
    // is caught here.
    if (contentSize().width != width) setContentSize({width, contentSize().height});
    updateVisibleCells();
    updateSectionIndex();
}

// --- Section index ---------------------------------------------------------------------------

void UITableView::updateSectionIndex() {
    // Titles are fetched only when the index is invalid; an empty list removes the strip entirely.
    if (!m_indexValid) {
        m_indexValid = true;
        auto src = source();
        std::vector<std::string> titles;
        if (src) titles = src->sectionIndexTitlesForTableView(*this);
        if (titles.empty()) {
            if (m_indexView) m_indexView->removeFromSuperview();
            m_indexView.reset();
        } else {
            if (!m_indexView) m_indexView = std::make_shared<UITableViewIndex>(*this);
            m_indexView->setTitles(std::move(titles));
        }
    }
    if (!m_indexView) return;
    // The strip stays over the visible part of the table, in front of the rows.
    const CGRect b = bounds();
    // The strip is pinned to the right edge of the bounds, so it moves with the scroll offset and
    // stays over the visible rows.
    m_indexView->setFrame(CGRectMake(b.origin.x + b.size.width - UITableViewIndex::kWidth,
                                     b.origin.y, UITableViewIndex::kWidth, b.size.height));
    // Re-added whenever a later subview covers it, which moves it to the front.
    if (m_indexView->superview() != this || subviews().back() != m_indexView)
        addSubview(m_indexView);
}

bool UITableView::touchSectionIndexTitle(int index) {
    // The data source maps the title to a section; an out-of-range answer still reports the touch
    // as handled but does not scroll.
    ensureGeometry();
    if (!m_indexView || index < 0 || index >= static_cast<int>(m_indexView->titles().size()))
        return false;
    auto src = source();
    if (!src) return false;
    const int section =
        src->sectionForSectionIndexTitle(*this, m_indexView->titles()[index], index);
    if (section < 0 || section >= static_cast<int>(m_sections.size())) return true;
    const double top = rectForSection(section).origin.y;
    const UIEdgeInsets inset = contentInset();
    // Largest offset that still fills the bounds. With content 1000 high, bounds 400 and no
    // insets, maxY is 600, so a section at 800 scrolls to 600.
    const double maxY =
        std::max(-inset.top, contentSize().height + inset.bottom - bounds().size.height);
    setContentOffset(CGPointMake(contentOffset().x, std::clamp(top - inset.top, -inset.top, maxY)));
    return true;
}

bool UITableView::tapSectionIndexTitle(const std::string& title) {
    // Laying out first makes sure the index reflects the current data source titles; with
    // duplicate titles the first match is used.
    layoutIfNeeded();
    if (!m_indexView) return false;
    const auto& titles = m_indexView->titles();
    auto it = std::find(titles.begin(), titles.end(), title);
    if (it == titles.end()) return false;
    return touchSectionIndexTitle(static_cast<int>(it - titles.begin()));
}

// Keeps a plain pointer back to the table that created it; touches on the strip are forwarded
// there.
UITableViewIndex::UITableViewIndex(UITableView& table) : m_table(&table) {
    setBackgroundColor(UIColor::clearColor());
}

void UITableViewIndex::setTitles(std::vector<std::string> titles) {
    // Every call throws away the old labels and builds one per title.
    for (auto& label : m_labels) label->removeFromSuperview();
    m_labels.clear();
    m_titles = std::move(titles);
    for (const auto& title : m_titles) {
        auto label = std::make_shared<UILabel>();
        label->setText(title);
        label->setFont(UIFont::boldSystemFontOfSize(11));
        label->setTextColor(UIColor::colorWithRed(0x5D / 255.0, 0x6B / 255.0, 0x7E / 255.0, 1));
        label->setTextAlignment(NSTextAlignment::Center);
        label->setBackgroundColor(UIColor::clearColor());
        label->setUserInteractionEnabled(false);
        addSubview(label);
        m_labels.push_back(label);
    }
    setNeedsLayout();
}

void UITableViewIndex::layoutSubviews() {
    UIView::layoutSubviews();
    if (m_titles.empty()) return;
    const CGRect b = bounds();
    // Each title gets kTitleHeight unless the strip is too short, in which case the height is
    // shared equally; 20 titles in a 100-point strip get at most 5 points each. The block is
    // centred vertically.
    const double each = std::min(kTitleHeight, b.size.height / m_titles.size());
    const double top = (b.size.height - each * m_titles.size()) / 2;
    for (size_t i = 0; i < m_labels.size(); ++i)
        m_labels[i]->setFrame(CGRectMake(0, top + each * i, b.size.width, each));
}

// Uses the same spacing as layoutSubviews, so a point maps to the label under it; points above or
// below the block give -1.
int UITableViewIndex::titleIndexAtPoint(CGPoint point) const {
    if (m_titles.empty()) return -1;
    const CGRect b = bounds();
    const double each = std::min(kTitleHeight, b.size.height / m_titles.size());
    const double top = (b.size.height - each * m_titles.size()) / 2;
    // A zero-height strip gives each as 0, which is rejected before the division.
    if (each <= 0 || point.y < top) return -1;
    const int index = static_cast<int>((point.y - top) / each);
    return index < static_cast<int>(m_titles.size()) ? index : -1;
}

void UITableViewIndex::touchAt(const UITouchSet& touches) {
    if (touches.empty()) return;
    const int index = titleIndexAtPoint(touches.front()->locationInView(this));
    // A drag asks again only when the finger reaches another title.
    if (index < 0 || index == m_lastIndex) return;
    m_lastIndex = index;
    m_table->touchSectionIndexTitle(index);
}

// Resetting the last index makes the first touch always scroll, even to the title touched last
// time.
void UITableViewIndex::touchesBegan(const UITouchSet& touches, UIEvent*) {
    m_lastIndex = -1;
    touchAt(touches);
}

void UITableViewIndex::touchesMoved(const UITouchSet& touches, UIEvent*) {
    touchAt(touches);
}

void UITableViewIndex::touchesEnded(const UITouchSet&, UIEvent*) {
    m_lastIndex = -1;
}

void UITableViewIndex::touchesCancelled(const UITouchSet&, UIEvent*) {
    m_lastIndex = -1;
}

// --- Updates ------------------------------------------------------------------------------

void UITableView::beginUpdates() {
    // Only the outermost call starts a pending update, and it snapshots the row counts from the
    // geometry. If the geometry is stale at that moment, those counts come from the data source,
    // so it must still describe the old state.
    if (m_updateDepth++ == 0) {
        ensureGeometry();
        m_pending = std::make_unique<PendingUpdate>();
        for (const Section& s : m_sections) m_pending->oldCounts.push_back(s.rows());
    }
}

void UITableView::endUpdates() {
    // An unbalanced endUpdates is ignored, and nested ones only lower the depth.
    if (m_updateDepth == 0) return;
    if (--m_updateDepth > 0) return;
    try {
        applyPendingUpdate();
    } catch (...) {
        m_pending.reset();
        throw;
    }
    m_pending.reset();
}

namespace {

// Runs one change as an update of its own unless inside beginUpdates…endUpdates.
template <typename Change>
void asUpdate(UITableView& table, int depth, Change&& change) {
    // The depth is passed at call time: inside a block the change is only recorded; outside one it
    // is wrapped in its own begin and end and applied at once.
    if (depth > 0) {
        change();
        return;
    }
    table.beginUpdates();
    change();
    table.endUpdates();
}

}  // namespace

void UITableView::insertRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                         UITableViewRowAnimation animation) {
    asUpdate(*this, m_updateDepth, [&] {
        // Each call also queues its animation, even when paths is empty.
        m_pending->insertedItems.insert(paths.begin(), paths.end());
        m_pending->animations.push_back(animation);
    });
}

void UITableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                         UITableViewRowAnimation animation) {
    asUpdate(*this, m_updateDepth, [&] {
        m_pending->deletedItems.insert(paths.begin(), paths.end());
        m_pending->animations.push_back(animation);
    });
}

void UITableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                         UITableViewRowAnimation animation) {
    asUpdate(*this, m_updateDepth, [&] {
        m_pending->reloadedItems.insert(paths.begin(), paths.end());
        m_pending->animations.push_back(animation);
    });
}

void UITableView::insertSections(const NSIndexSet& sections, UITableViewRowAnimation animation) {
    asUpdate(*this, m_updateDepth, [&] {
        BatchUpdate::addSections(m_pending->insertedSections, sections);
        m_pending->animations.push_back(animation);
    });
}

void UITableView::deleteSections(const NSIndexSet& sections, UITableViewRowAnimation animation) {
    asUpdate(*this, m_updateDepth, [&] {
        BatchUpdate::addSections(m_pending->deletedSections, sections);
        m_pending->animations.push_back(animation);
    });
}

void UITableView::reloadSections(const NSIndexSet& sections, UITableViewRowAnimation animation) {
    asUpdate(*this, m_updateDepth, [&] {
        BatchUpdate::addSections(m_pending->reloadedSections, sections);
        m_pending->animations.push_back(animation);
    });
}

void UITableView::moveSection(int section, int newSection) {
    // Moves queue no animation.
    asUpdate(*this, m_updateDepth,
             [&] { m_pending->movedSections.emplace_back(section, newSection); });
}

void UITableView::moveRowAtIndexPath(const NSIndexPath& from, const NSIndexPath& to) {
    asUpdate(*this, m_updateDepth, [&] { m_pending->movedItems.emplace_back(from, to); });
}

void UITableView::applyPendingUpdate() {
    PendingUpdate& u = *m_pending;
    auto ds = source();
    // BatchUpdate's checks all run before any table state changes, so if one throws, the visible
    // cells, selection and geometry are left as they were.
    u.checkOldIndexes();
    int newSections = 0;
    if (ds) {
        newSections = ds->responds(UITableViewDataSourceOp::NumberOfSections)
                          ? ds->numberOfSectionsInTableView(*this)
                          : 1;
    }
    u.checkSectionCount(newSections);
    u.placeSections(newSections);
    std::vector<int> newCounts(static_cast<size_t>(newSections));
    for (int s = 0; s < newSections; ++s)
        newCounts[static_cast<size_t>(s)] = std::max(0, ds->numberOfRowsInSection(*this, s));
    u.checkNewItems(newCounts);
    u.checkItemCounts(newCounts);

    // The update adds up: carry the visible cells and the selection to their new rows; a
    // reloaded row is asked for again.
    auto mapPath = [&](const NSIndexPath& p) -> std::optional<NSIndexPath> {
        if (u.reloadedItems.count(p) || u.reloadedSections.count(p.section())) return std::nullopt;
        return u.newPath(p);
    };

    auto oldVisible = std::move(m_visible);
    m_visible.clear();
    for (auto& [path, cell] : oldVisible) {
        if (auto mapped = mapPath(path)) {
            m_visible[*mapped] = cell;
        } else {
            parkCell(path, cell);
        }
    }
    // Section indexes may have shifted, so all header and footer views are parked and
    // placeHeaderFooterViews rebuilds them.
    for (auto* views : {&m_headerViews, &m_footerViews}) {
        for (const auto& [section, view] : *views) parkHeaderFooter(view);
        views->clear();
    }
    if (m_selected) {
        // A selection whose row has no new path is cleared without delegate callbacks.
        m_selected = mapPath(*m_selected);
    }
    if (m_swiped) m_swiped = mapPath(*m_swiped);
    m_updateAnimations.insert(m_updateAnimations.end(), u.animations.begin(), u.animations.end());
    m_geometryValid = false;
    // Geometry is rebuilt at once so the carried cells can be configured for their new frames;
    // re-applying the current offset goes through the override, which marks cells stale.
    computeGeometry();
    setContentOffset(contentOffset());
    // Carried cells need new frames and separators, since the last row of a grouped section may
    // have changed.
    for (auto& [path, cell] : m_visible) configureCell(*cell, path);
    m_cellsValid = false;
    setNeedsLayout();
    // Runs now rather than waiting for layout, so inserted rows have cells as soon as the update
    // returns.
    updateVisibleCells();
}

// --- Selection and scrolling -----------------------------------------------------------------

void UITableView::selectInternal(const std::optional<NSIndexPath>& path) {
    // Changes only the selected flag of visible cells and sends no delegate callbacks; off-screen
    // rows pick up selection in configureCell when they appear.
    if (m_selected) {
        if (auto found = m_visible.find(*m_selected); found != m_visible.end())
            found->second->setSelected(false);
    }
    m_selected = path;
    if (m_selected) {
        if (auto found = m_visible.find(*m_selected); found != m_visible.end())
            found->second->setSelected(true);
    }
}

void UITableView::selectRowAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated,
                                       UITableViewScrollPosition position) {
    // An empty path clears the selection.
    if (!indexPath) {
        selectInternal(std::nullopt);
        return;
    }
    // An out-of-range path throws before anything changes.
    checkPath(*indexPath, "selectRowAtIndexPath");
    selectInternal(indexPath);
    const CGRect rect = rectForRowAtIndexPath(*indexPath);
    // Scrolling happens only when a position other than None is given.
    if (position != UITableViewScrollPosition::None || !CGRectContainsRect(bounds(), rect)) {
        if (position != UITableViewScrollPosition::None)
            scrollToRowAtIndexPath(*indexPath, position, animated);
    }
}

void UITableView::deselectRowAtIndexPath(const NSIndexPath& indexPath, bool) {
    // Does nothing unless the path is the current selection.
    if (m_selected && *m_selected == indexPath) selectInternal(std::nullopt);
}

void UITableView::scrollToRowAtIndexPath(const NSIndexPath& indexPath,
                                         UITableViewScrollPosition position, bool animated) {
    checkPath(indexPath, "scrollToRowAtIndexPath");
    const CGRect rect = rectForRowAtIndexPath(indexPath);
    const double h = bounds().size.height;
    double y = contentOffset().y;
    // Top puts the row's top at the top of the bounds, Middle centres it, Bottom puts its bottom
    // at the bottom; None scrolls the least needed, e.g. bounds 400 high at offset 0 and a row
    // from 420 to 464 gives y 64.
    switch (position) {
        case UITableViewScrollPosition::Top:
            y = rect.origin.y;
            break;
        case UITableViewScrollPosition::Middle:
            y = CGRectGetMidY(rect) - h / 2;
            break;
        case UITableViewScrollPosition::Bottom:
            y = CGRectGetMaxY(rect) - h;
            break;
        case UITableViewScrollPosition::None:
            if (rect.origin.y < y) {
                y = rect.origin.y;
            } else if (CGRectGetMaxY(rect) > y + h) {
                y = CGRectGetMaxY(rect) - h;
            }
            break;
    }
    // The target is clamped to the scroll view's allowed range, so rows near either end may not
    // reach the asked position.
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset({contentOffset().x, y}, animated);
}

void UITableView::scrollToNearestSelectedRow(UITableViewScrollPosition position, bool animated) {
    if (m_selected && validPath(*m_selected))
        scrollToRowAtIndexPath(*m_selected, position, animated);
}

// --- Editing --------------------------------------------------------------------------------

void UITableView::setEditing(bool editing, bool animated) {
    // A showing delete button is cancelled first, so the delegate gets didEndEditingRow before
    // editing mode changes.
    if (m_swiped) cancelDelete();
    m_editing = editing;
    for (auto& [path, cell] : m_visible) {
        configureCell(*cell, path);
        // configureCell has already set the editing state without animation; the second call
        // passes the caller's animation flag.
        cell->setEditing(editing, animated);
    }
}

// --- Appearance -----------------------------------------------------------------------------

void UITableView::setTableHeaderView(std::shared_ptr<UIView> view) {
    // The header's height moves every row, so geometry and cells are invalidated.
    if (m_tableHeaderView) m_tableHeaderView->removeFromSuperview();
    m_tableHeaderView = std::move(view);
    if (m_tableHeaderView) addSubview(m_tableHeaderView);
    m_geometryValid = false;
    m_cellsValid = false;
    setNeedsLayout();
}

void UITableView::setTableFooterView(std::shared_ptr<UIView> view) {
    if (m_tableFooterView) m_tableFooterView->removeFromSuperview();
    m_tableFooterView = std::move(view);
    if (m_tableFooterView) addSubview(m_tableFooterView);
    m_geometryValid = false;
    m_cellsValid = false;
    setNeedsLayout();
}

// The background view does not affect geometry; it is put at the back and resized again on every
// layoutSubviews.
void UITableView::setBackgroundView(std::shared_ptr<UIView> view) {
    if (m_backgroundView) m_backgroundView->removeFromSuperview();
    m_backgroundView = std::move(view);
    if (m_backgroundView) {
        insertSubview(m_backgroundView, 0);
        m_backgroundView->setFrame(bounds());
    }
}

// Only visible cells are updated here; others pick up the style in configureCell when they appear.
void UITableView::setSeparatorStyle(UITableViewCellSeparatorStyle style) {
    m_separatorStyle = style;
    for (auto& [path, cell] : m_visible) configureCell(*cell, path);
}

void UITableView::setSeparatorColor(std::shared_ptr<UIColor> color) {
    m_separatorColor = std::move(color);
    for (auto& [path, cell] : m_visible) configureCell(*cell, path);
}

void UITableView::setSeparatorInset(UIEdgeInsets insets) {
    m_separatorInset = insets;
    for (auto& [path, cell] : m_visible) configureCell(*cell, path);
}

void UITableView::setRowHeight(double height) {
    // Negative, NaN and infinite heights are ignored without notice; the comparison is negated so
    // NaN also fails it.
    if (!(height >= 0) || !std::isfinite(height)) return;
    m_rowHeight = height;
    m_geometryValid = false;
    m_cellsValid = false;
    setNeedsLayout();
}

void UITableView::setSectionHeaderHeight(double height) {
    if (!(height >= 0) || !std::isfinite(height)) return;
    m_sectionHeaderHeight = height;
    m_geometryValid = false;
    m_cellsValid = false;
    setNeedsLayout();
}

void UITableView::setSectionFooterHeight(double height) {
    if (!(height >= 0) || !std::isfinite(height)) return;
    m_sectionFooterHeight = height;
    m_geometryValid = false;
    m_cellsValid = false;
    setNeedsLayout();
}

// --- Test API -------------------------------------------------------------------------------

bool UITableView::pressRow(const NSIndexPath& indexPath) {
    // Highlights a row the way a finger does: refused for invalid paths, when selection is off or
    // not allowed while editing, or when the delegate declines to highlight. Returns whether the
    // row is now highlighted.
    if (!validPath(indexPath)) return false;
    if (!m_allowsSelection || (m_editing && !m_allowsSelectionDuringEditing)) return false;
    auto d = tdelegate();
    const bool highlight = !d || !d->responds(UITableViewDelegateOp::ShouldHighlightRow) ||
                           d->shouldHighlightRowAtIndexPath(*this, indexPath);
    if (!highlight) return false;
    // cellForRowAtIndexPath may refresh visible cells first; an off-screen row gets the delegate
    // callback but no cell highlight.
    if (auto cell = cellForRowAtIndexPath(indexPath)) cell->setHighlighted(true, false);
    if (d && d->responds(UITableViewDelegateOp::DidHighlightRow))
        d->didHighlightRowAtIndexPath(*this, indexPath);
    return true;
}

bool UITableView::releaseRow(const NSIndexPath& indexPath, bool select) {
    auto d = tdelegate();
    // Unhighlighting happens on every path, including cancellations and refused selections.
    auto unhighlight = [&] {
        if (auto cell = cellForRowAtIndexPath(indexPath)) cell->setHighlighted(false, false);
        if (d && d->responds(UITableViewDelegateOp::DidUnhighlightRow)) {
            d->didUnhighlightRowAtIndexPath(*this, indexPath);
        }
    };
    if (!select || !validPath(indexPath)) {
        unhighlight();
        return false;
    }
    std::optional<NSIndexPath> target = indexPath;
    if (d && d->responds(UITableViewDelegateOp::WillSelectRow))
        target = d->willSelectRowAtIndexPath(*this, indexPath);
    if (target && !validPath(*target)) target.reset();
    // The old selection is deselected only when it differs from the target, so selecting the
    // selected row again sends just didSelectRow. willDeselectRow may answer nothing, in which
    // case didDeselectRow is not sent.
    if (target && m_selected && *m_selected != *target) {
        std::optional<NSIndexPath> old = m_selected;
        if (d && d->responds(UITableViewDelegateOp::WillDeselectRow))
            old = d->willDeselectRowAtIndexPath(*this, *old);
        if (old) {
            selectInternal(std::nullopt);
            if (d && d->responds(UITableViewDelegateOp::DidDeselectRow))
                d->didDeselectRowAtIndexPath(*this, *old);
        }
    }
    unhighlight();
    if (!target) return false;
    selectInternal(target);
    if (d && d->responds(UITableViewDelegateOp::DidSelectRow))
        d->didSelectRowAtIndexPath(*this, *target);
    return true;
}

bool UITableView::tapRow(const NSIndexPath& indexPath) {
    // Scrolls the row fully into view first so its cell exists to highlight.
    if (!validPath(indexPath)) return false;
    if (m_swiped) {
        // A tap elsewhere while a delete button shows only hides it.
        cancelDelete();
        return false;
    }
    scrollToRowAtIndexPath(indexPath, UITableViewScrollPosition::None, false);
    if (!pressRow(indexPath)) return false;
    return releaseRow(indexPath, true);
}

// --- Touches ----------------------------------------------------------------------------

void UITableView::touchesBegan(const UITouchSet& touches, UIEvent*) {
    // Every new touch starts from a clean press state and a cancelled timer. Multi-finger touches
    // and touches during a drag or deceleration never press a row.
    m_pressed.reset();
    m_pressHighlighted = false;
    if (m_pressTimer) m_pressTimer->invalidate();
    m_pressTimer.reset();
    if (touches.size() != 1 || isDragging() || isDecelerating()) return;
    // While a delete button shows, the finger's lift decides (see touchesEnded).
    if (m_swiped) return;
    auto path = indexPathForRowAtPoint(touches.front()->locationInView(this));
    if (!path || !m_allowsSelection || (m_editing && !m_allowsSelectionDuringEditing)) return;
    m_pressed = path;
    // Without delayed content touches the row highlights at once; otherwise the timer waits
    // kHighlightDelay so a touch that turns into a scroll does not flash the row.
    if (!delaysContentTouches()) {
        m_pressHighlighted = pressRow(*path);
        if (!m_pressHighlighted) m_pressed.reset();
        return;
    }
    m_pressTimer = Timer::scheduled(kHighlightDelay, false, [this](Timer&) {
        m_pressTimer.reset();
        // The timer is skipped if the press was cleared, already highlighted, or a drag has
        // started.
        if (!m_pressed || m_pressHighlighted || isDragging()) return;
        m_pressHighlighted = pressRow(*m_pressed);
        if (!m_pressHighlighted) m_pressed.reset();
    });
}

void UITableView::touchesMoved(const UITouchSet&, UIEvent*) {}

void UITableView::touchesEnded(const UITouchSet& touches, UIEvent*) {
    if (touches.empty()) return;
    // While a delete button shows, touchesBegan pressed nothing; a lift inside the button confirms
    // the delete and a lift anywhere else cancels it.
    if (m_swiped) {
        auto cell = cellForRowAtIndexPath(*m_swiped);
        UIView* button = cell ? cell->deleteConfirmationButton() : nullptr;
        if (button &&
            CGRectContainsPoint(button->bounds(), touches.front()->locationInView(button))) {
            confirmDelete();
        } else {
            cancelDelete();
        }
        return;
    }
    if (m_pressTimer) m_pressTimer->invalidate();
    m_pressTimer.reset();
    if (!m_pressed) return;
    const NSIndexPath path = *m_pressed;
    m_pressed.reset();
    // A quick tap highlights as it lifts.
    if (!m_pressHighlighted && !pressRow(path)) return;
    m_pressHighlighted = false;
    // The finger must lift over the row it went down on.
    const auto here = indexPathForRowAtPoint(touches.front()->locationInView(this));
    // releaseRow always unhighlights, and selects only when the lift is over the pressed row.
    releaseRow(path, here && *here == path);
}

void UITableView::touchesCancelled(const UITouchSet&, UIEvent*) {
    if (m_pressTimer) m_pressTimer->invalidate();
    m_pressTimer.reset();
    if (!m_pressed) return;
    const NSIndexPath path = *m_pressed;
    m_pressed.reset();
    // A cancelled touch unhighlights a highlighted row and never selects.
    if (m_pressHighlighted) releaseRow(path, false);
    m_pressHighlighted = false;
}

// The row must be valid and the table not editing; the data source must commit edits and, if it
// answers canEditRow, allow this row; the delegate's editing style, Delete by default, must be
// Delete. Any other swiped row is cancelled first.
bool UITableView::swipeToDelete(const NSIndexPath& indexPath) {
    if (!validPath(indexPath) || m_editing) return false;
    auto ds = source();
    // Only a data source that commits edits allows the swipe.
    if (!ds || !ds->responds(UITableViewDataSourceOp::CommitEditingStyle)) return false;
    if (ds->responds(UITableViewDataSourceOp::CanEditRow) &&
        !ds->canEditRowAtIndexPath(*this, indexPath))
        return false;
    auto d = tdelegate();
    auto style = UITableViewCellEditingStyle::Delete;
    if (d && d->responds(UITableViewDelegateOp::EditingStyleForRow))
        style = d->editingStyleForRowAtIndexPath(*this, indexPath);
    if (style != UITableViewCellEditingStyle::Delete) return false;
    if (m_swiped) cancelDelete();
    // The row is scrolled fully into view so its cell exists to show the button.
    scrollToRowAtIndexPath(indexPath, UITableViewScrollPosition::None, false);
    if (d && d->responds(UITableViewDelegateOp::WillBeginEditingRow))
        d->willBeginEditingRowAtIndexPath(*this, indexPath);
    // The delegate's title, when it answers, replaces the default button text.
    std::string title = "Delete";
    if (d && d->responds(UITableViewDelegateOp::TitleForDeleteConfirmation)) {
        title = d->titleForDeleteConfirmationButton(*this, indexPath);
    }
    m_swiped = indexPath;
    if (auto cell = cellForRowAtIndexPath(indexPath)) cell->showDeleteConfirmation(true, title);
    return true;
}

bool UITableView::confirmDelete() {
    if (!m_swiped) return false;
    const NSIndexPath path = *m_swiped;
    if (auto cell = cellForRowAtIndexPath(path)) cell->showDeleteConfirmation(false);
    // The swipe is cleared before committing, so an update the data source runs from
    // commitEditingStyle carries no swipe state for the deleted row.
    m_swiped.reset();
    if (auto ds = source())
        ds->commitEditingStyle(*this, UITableViewCellEditingStyle::Delete, path);
    if (auto d = tdelegate(); d && d->responds(UITableViewDelegateOp::DidEndEditingRow)) {
        d->didEndEditingRowAtIndexPath(*this, path);
    }
    return true;
}

// Looks only in the visible map, so cancelling never triggers a cell refresh; didEndEditingRow is
// sent even when the row is not visible.
void UITableView::cancelDelete() {
    if (!m_swiped) return;
    const NSIndexPath path = *m_swiped;
    m_swiped.reset();
    if (auto found = m_visible.find(path); found != m_visible.end())
        found->second->showDeleteConfirmation(false);
    if (auto d = tdelegate(); d && d->responds(UITableViewDelegateOp::DidEndEditingRow)) {
        d->didEndEditingRowAtIndexPath(*this, path);
    }
}

// Gives the text label, then the detail label, of the row's visible cell; a row without a visible
// cell gives an empty list.
std::vector<std::string> UITableView::textsOfRow(const NSIndexPath& indexPath) {
    std::vector<std::string> out;
    auto cell = cellForRowAtIndexPath(indexPath);
    if (!cell) return out;
    if (cell->hasTextLabel()) out.push_back(cell->textLabel()->text());
    if (cell->hasDetailTextLabel()) out.push_back(cell->detailTextLabel()->text());
    return out;
}
