#pragma once
// A line of a stacked chart painted straight into a context; it paints as a plain line does.

#include "CLineView.h"

class CStackedLineView : public CLineView {
public:
    using CLineView::CLineView;
    std::string className() const override { return "CStackedLineView"; }

    void Draw(CGContext& context, const std::shared_ptr<CLinePlotStyle>& style) {
        CLineView::Draw(context, style);
    }
};
