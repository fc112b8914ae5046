#pragma once
// One tick of a chart axis as its axis view computed it: the tick mark's rectangle in the
// axis view (1 × 10 points on the x axis, 10 × 1 on the y axis) and its label. The charts
// place their plots by the rectangle and, on the y axis, scale by the label's number.

#include <memory>
#include <string>

#include "Geometry.h"
#include "Value.h"

class CCoordPoint : public Object {
public:
    CCoordPoint() = default;
    CCoordPoint(CGRect frame, std::string title) : _frame(frame), _szTitle(std::move(title)) {}
    std::string className() const override { return "CCoordPoint"; }

    CGRect m_frame() const { return _frame; }
    void setM_frame(CGRect frame) { _frame = frame; }
    const std::string& m_szTitle() const { return _szTitle; }
    void setM_szTitle(std::string title) { _szTitle = std::move(title); }

private:
    CGRect _frame;
    std::string _szTitle;
};
