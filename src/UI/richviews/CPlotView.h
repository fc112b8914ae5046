#pragma once
// One plot element of a chart (a bar, a line, a point, a pie slice): its rectangle in the
// chart space view, against which touches are tested, its data row and column, and its style.

#include <cstdint>
#include <memory>
#include <string>

#include "CPlotStyle.h"
#include "Geometry.h"
#include "Value.h"

class CPlotView : public Object {
public:
    // An element without a style.
    CPlotView(CGRect frame, int32_t row, int32_t col) : _frame(frame), _nRow(row), _nCol(col) {}
    CPlotView(CGRect frame, std::shared_ptr<CPlotStyle> style, int32_t row, int32_t col)
        : _frame(frame), _nRow(row), _nCol(col), _plotstyle(std::move(style)) {}
    std::string className() const override { return "CPlotView"; }

    CGRect m_frame() const { return _frame; }
    void setM_frame(CGRect frame) { _frame = frame; }
    int32_t m_nRow() const { return _nRow; }
    int32_t m_nCol() const { return _nCol; }
    const std::shared_ptr<CPlotStyle>& m_plotstyle() const { return _plotstyle; }

protected:
    CGRect _frame;
    int32_t _nRow = 0;
    // Line elements reuse it as their animation counter.
    int32_t _nCol = 0;
    std::shared_ptr<CPlotStyle> _plotstyle;
};
