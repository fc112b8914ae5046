/*
 * Builds one slice layer per entry of the ordered dictionary, each covering the whole frame with a
 * dark grey outline, the style's colour and its start and end angles, then attaches an animation
 * group that starts both angles at zero and runs for kFanDuration. The view is the delegate of
 * every group, held weakly; each finished group takes the next value of a counter and passes it to
 * the stored callback, so indices follow the order in which slices finish, not their order in the
 * dictionary.
 */
#include "CPieView.h"

#include "CPieSliceLayer.h"
#include "CPlotStyle.h"
#include "CQueueDictionary.h"

CPieView::CPieView() : CPlotView(CGRect{}, 0, 0) {
    setResponds({CAAnimationDelegateOp::DidStart, CAAnimationDelegateOp::DidStop});
}

std::vector<std::shared_ptr<CALayer>> CPieView::DrawPie(float, CGRect frame,
                                                        const CQueueDictionary& angles,
                                                        Done complete) {
    std::vector<std::shared_ptr<CALayer>> layers;
    // Weak, so the running animations do not keep the view alive.
    auto self =
        std::weak_ptr<CAAnimationDelegate>(std::static_pointer_cast<CPieView>(shared_from_this()));
    for (size_t i = 0; i < angles.count(); ++i) {
        const auto style = angles.getKeyForIndex(i).objectAs<CPlotStyle>();
        const Value range = angles.getValueForIndex(i);
        const Array* a = range.array();
        // A missing or short array gives 0 for the missing angle: [1.2] yields start 1.2 and end
        // 0.
        const float start = a && a->size() > 0 ? (*a)[0].floatValue() : 0;
        const float end = a && a->size() > 1 ? (*a)[1].floatValue() : 0;
        auto slice = std::make_shared<CPieSliceLayer>();
        slice->setFrame(frame);
        slice->setM_strokecolor(UIColor::colorWithWhite(0.25, 1));
        slice->setStrokeWidth(static_cast<float>(kStrokeWidth));
        slice->setM_fillcolor(style ? style->m_color() : nullptr);
        slice->setM_startangle(start);
        slice->setM_endangle(end);
        auto from = CABasicAnimation::animationWithKeyPath("m_startangle");
        from->setFromValue(0.0);
        auto to = CABasicAnimation::animationWithKeyPath("m_endangle");
        to->setFromValue(0.0);
        to->setToValue(static_cast<double>(end));
        auto group = CAAnimationGroup::animation();
        group->setAnimations({from, to});
        group->setDuration(kFanDuration);
        group->setDelegate(self);
        slice->addAnimation(group, "");
        layers.push_back(slice);
    }
    // Replaces any earlier callback, so stops from slices of an earlier call also reach this one.
    m_complete = std::move(complete);
    return layers;
}

void CPieView::animationDidStart(CAAnimation&) {}

// An interrupted animation neither counts nor reports; the counter starts at 0 when the view is
// built and is not reset between calls.
void CPieView::animationDidStop(CAAnimation&, bool finished) {
    if (!finished) return;
    const int32_t index = _nComplete++;
    if (m_complete) m_complete(index);
}
