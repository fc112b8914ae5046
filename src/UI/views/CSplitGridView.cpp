/*
 * Turns a row and column grid plus a list of cell ranges into line end points, and strokes them as
 * 1-point lines in the bounds colour. The table cell owns one such view, passes the grid in at
 * construction, forwards ranges and colour to it, and keeps it sized to the cell on each layout.
 * Ranges are only read at draw time, so changes show after the next redraw.
 */
#include "CSplitGridView.h"

#include "CGContext.h"
#include "UIGraphics.h"

CSplitGridView::CSplitGridView(CGRect frame) : UIView(frame) {
    m_boundscolor = UIColor::grayColor();
    setBackgroundColor(UIColor::clearColor());
}

// Ranges are in grid units and are scaled by cell width and row height. For a 300×90 area with 3
// rows and 4 columns, cw is 75 and rh is 30. A range at column 1 (length 2), row 0 (length 1) then
// gives bottom (75,30)-(225,30) and right (225,0)-(225,30).
std::vector<CGPoint> CSplitGridView::lineSegments(CGSize size) const {
    std::vector<CGPoint> points;
    // No cell size can be computed without rows or columns.
    if (m_grid.row == 0 || m_grid.col == 0) return points;
    const CGFloat cw = size.width / m_grid.col;
    const CGFloat rh = size.height / m_grid.row;
    for (const auto& data : m_arData) {
        // Null entries are skipped, and the nothing flag wins even when the right or bottom flag
        // is set on the same entry.
        if (!data || (data->m_nDrawtype & CSplitGridData::kDrawNothing)) continue;
        const auto c0 = static_cast<CGFloat>(data->m_col.location);
        const auto c1 = c0 + static_cast<CGFloat>(data->m_col.length);
        const auto r0 = static_cast<CGFloat>(data->m_row.location);
        const auto r1 = r0 + static_cast<CGFloat>(data->m_row.length);
        if (data->m_nDrawtype & CSplitGridData::kDrawBottom) {
            points.push_back(CGPointMake(c0 * cw, r1 * rh));
            points.push_back(CGPointMake(c1 * cw, r1 * rh));
        }
        if (data->m_nDrawtype & CSplitGridData::kDrawRight) {
            points.push_back(CGPointMake(c1 * cw, r0 * rh));
            points.push_back(CGPointMake(c1 * cw, r1 * rh));
        }
    }
    return points;
}

void CSplitGridView::drawRect(CGRect /*rect*/) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context || !m_boundscolor) return;
    // Segments are rebuilt from the current bounds on every draw, so a resize only needs a redraw.
    const auto points = lineSegments(bounds().size);
    if (points.empty()) return;
    context->setLineWidth(1);
    context->setStrokeColorWithColor(*m_boundscolor);
    context->strokeLineSegments(points);
}

CSplitGridTableViewCell::CSplitGridTableViewCell(UITableViewCellStyle style, SSplitGuid grid,
                                                 std::string reuseIdentifier)
    : CCustomBaseTableViewCell(style, std::move(reuseIdentifier)) {
    m_split = std::make_shared<CSplitGridView>(bounds());
    m_split->m_grid = grid;
    m_split->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                 UIViewAutoresizingFlexibleHeight);
    contentView()->addSubview(m_split);
}

void CSplitGridTableViewCell::addSplitGridData(std::shared_ptr<CSplitGridData> data) {
    if (!data) return;
    // Drawn the next time the view is drawn.
    m_split->m_arData.push_back(std::move(data));
}

void CSplitGridTableViewCell::layoutSubviews() {
    CCustomBaseTableViewCell::layoutSubviews();
    // Keeps the split view over the whole cell after its size changes, on top of the autoresizing
    // mask.
    m_split->setFrame(bounds());
}

void CSplitGridTableViewCell::setM_boundscolor(std::shared_ptr<UIColor> color) {
    m_split->m_boundscolor = std::move(color);
}
