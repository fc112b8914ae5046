#pragma once
// The style of one chart line: the point markers (none by default) and a line shadow.

#include <memory>

#include "CLinePlotShadow.h"
#include "CLinePointStyle.h"
#include "CPlotStyle.h"

class CLinePlotStyle : public CPlotStyle {
public:
    std::string className() const override { return "CLinePlotStyle"; }

    const std::shared_ptr<CLinePointStyle>& m_style() const { return _style; }
    void setM_style(std::shared_ptr<CLinePointStyle> style) { _style = std::move(style); }
    // A line's shadow is always a line shadow.
    std::shared_ptr<CLinePlotShadow> m_shadow() const {
        return std::dynamic_pointer_cast<CLinePlotShadow>(_shadow);
    }
    void setM_shadow(std::shared_ptr<CLinePlotShadow> shadow) { _shadow = std::move(shadow); }

private:
    std::shared_ptr<CLinePointStyle> _style;
};
