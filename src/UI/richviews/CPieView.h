#pragma once
// Builds the slice layers of a pie and fans them out from angle zero together in 0.5 s,
// reporting each slice as its animation finishes (in the order they finish), so that the
// chart places the labels then.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CAAnimation.h"
#include "CPlotView.h"

class CALayer;
class CQueueDictionary;

class CPieView : public CPlotView, public CAAnimationDelegate {
public:
    using Done = std::function<void(int32_t index)>;
    static constexpr double kFanDuration = 0.5;
    static constexpr CGFloat kStrokeWidth = 0.5;

    CPieView();
    std::string className() const override { return "CPieView"; }

    // The slice layers of the ordered list (style → [start, end] angles in radians), each of
    // the frame; the radius is not used (each slice fits its own bounds).
    std::vector<std::shared_ptr<CALayer>> DrawPie(float radius, CGRect frame,
                                                  const CQueueDictionary& angles, Done complete);

    int32_t m_nComplete() const { return _nComplete; }

    void animationDidStart(CAAnimation& animation) override;
    void animationDidStop(CAAnimation& animation, bool finished) override;

private:
    Done m_complete;
    int32_t _nComplete = 0;
};
