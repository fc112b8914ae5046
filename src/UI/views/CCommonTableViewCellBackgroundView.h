#pragma once
// The background of a settings-style row, drawn by the row's position in its section: a
// line along the top of the first and of a single row, and a line along the bottom of every
// row, indented by the retract between rows and full under the last and single rows.

#include <memory>
#include <string>
#include <vector>

#include "NSIndexPath.h"
#include "UIView.h"

class UITableView;

class CCommonTableViewCellBackgroundView : public UIView {
public:
    // Positions of a row in its section.
    enum : int {
        kLocationUnknown = -1,
        kLocationFirst = 0,
        kLocationMiddle = 1,
        kLocationLast = 2,
        kLocationSingle = 3,
    };
    struct Line {
        CGPoint from;
        CGPoint to;
        friend bool operator==(const Line&, const Line&) = default;
    };

    explicit CCommonTableViewCellBackgroundView(CGRect frame = CGRect{});
    std::string className() const override { return "CCommonTableViewCellBackgroundView"; }

    // 3 for the only row of its section, else 0 for the first, 2 for the last, 1 between.
    static int locationForCellInTableView(UITableView& table, const NSIndexPath& indexPath);

    CGFloat borderSize() const { return m_borderSize; }
    void setBorderSize(CGFloat size) {
        m_borderSize = size;
        setNeedsDisplay();
    }
    const std::shared_ptr<UIColor>& borderColor() const { return m_borderColor; }
    void setBorderColor(std::shared_ptr<UIColor> color) {
        m_borderColor = std::move(color);
        setNeedsDisplay();
    }
    int location() const { return m_location; }
    // A new location redraws.
    void setLocation(int location);
    CGFloat retract() const { return m_retract; }
    void setRetract(CGFloat retract);

    // The lines drawRect strokes for the current size and location.
    std::vector<Line> lines() const;
    void drawRect(CGRect rect) override;

private:
    CGFloat m_borderSize = 0.25;
    std::shared_ptr<UIColor> m_borderColor;
    int m_location = kLocationUnknown;
    CGFloat m_retract = 15;
};
