#pragma once
// The style of one plot element (a bar, a line, a pie slice), filled afresh by the chart's
// data source for every element: its colour (possibly a gradient colour), shadow, value
// label font and whether it appears animated. No shadow and no label font mean none.

#include <memory>
#include <string>

#include "CFontSet.h"
#include "CPlotShadow.h"
#include "UIColor.h"
#include "Value.h"

class CPlotStyle : public Object {
public:
    CPlotStyle() : _color(UIColor::blackColor()) {}
    std::string className() const override { return "CPlotStyle"; }

    const std::shared_ptr<UIColor>& m_color() const { return _color; }
    virtual void setM_color(std::shared_ptr<UIColor> color) { _color = std::move(color); }
    const std::shared_ptr<CPlotShadow>& m_shadow() const { return _shadow; }
    void setM_shadow(std::shared_ptr<CPlotShadow> shadow) { _shadow = std::move(shadow); }
    const std::shared_ptr<CFontSet>& m_plottitlefont() const { return _plottitlefont; }
    void setM_plottitlefont(std::shared_ptr<CFontSet> font) { _plottitlefont = std::move(font); }
    bool m_bAnimation() const { return _bAnimation; }
    void setM_bAnimation(bool on) { _bAnimation = on; }

protected:
    std::shared_ptr<UIColor> _color;
    std::shared_ptr<CPlotShadow> _shadow;

private:
    std::shared_ptr<CFontSet> _plottitlefont;
    bool _bAnimation = false;
};
