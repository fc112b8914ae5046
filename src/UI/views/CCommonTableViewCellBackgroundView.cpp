/*
 * Draws a row's separator lines. The constructor makes the view non-opaque and white, and has it
 * redraw on any resize. Cells feed it a location and a retract, and each setter marks it for
 * redraw. drawRect strokes whatever lines() works out for the current bounds and location.
 */
#include "CCommonTableViewCellBackgroundView.h"

#include "CGContext.h"
#include "UIGraphics.h"
#include "UITableView.h"

CCommonTableViewCellBackgroundView::CCommonTableViewCellBackgroundView(CGRect frame)
    : UIView(frame), m_borderColor(UIColor::lightGrayColor()) {
    setOpaque(false);
    setBackgroundColor(UIColor::whiteColor());
    setContentMode(UIViewContentMode::Redraw);
}

int CCommonTableViewCellBackgroundView::locationForCellInTableView(UITableView& table,
                                                                   const NSIndexPath& indexPath) {
    const int rows = table.numberOfRowsInSection(indexPath.section());
    // A one-row section is reported as Single before row 0 can be taken as First.
    if (rows == 1) return kLocationSingle;
    if (indexPath.row() == 0) return kLocationFirst;
    if (indexPath.row() == rows - 1) return kLocationLast;
    return kLocationMiddle;
}

void CCommonTableViewCellBackgroundView::setLocation(int location) {
    if (location == m_location) return;
    m_location = location;
    setNeedsDisplay();
}

void CCommonTableViewCellBackgroundView::setRetract(CGFloat retract) {
    m_retract = retract;
    setNeedsDisplay();
}

std::vector<CCommonTableViewCellBackgroundView::Line> CCommonTableViewCellBackgroundView::lines()
    const {
    const CGSize size = bounds().size;
    const CGFloat b = m_borderSize;
    std::vector<Line> out;
    if (m_location == kLocationFirst || m_location == kLocationSingle) {
        // The top line sits one border width down, at y = 0.25 by default.
        out.push_back({{0, b}, {size.width, b}});
    }
    const bool between = m_location == kLocationFirst || m_location == kLocationMiddle;
    // Example: height 44 with border 0.25 gives y = 43.875. The line starts at the retract only
    // for First and Middle; Last, Single and Unknown get a full-width line.
    const CGFloat y = size.height - b * 0.5;
    out.push_back({{between ? m_retract : 0, y}, {size.width, y}});
    return out;
}

void CCommonTableViewCellBackgroundView::drawRect(CGRect /*rect*/) {
    CGContext* context = UIGraphicsGetCurrentContext();
    // Without a context or a colour nothing is drawn. Each line is stroked as its own path.
    if (!context || !m_borderColor) return;
    context->setStrokeColorWithColor(*m_borderColor);
    context->setLineWidth(m_borderSize);
    for (const Line& line : lines()) {
        context->beginPath();
        context->moveToPoint(line.from.x, line.from.y);
        context->addLineToPoint(line.to.x, line.to.y);
        context->strokePath();
    }
}
