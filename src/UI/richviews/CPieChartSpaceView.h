#pragma once
// The plot area of a pie chart: a square pie view centred in it whose slices fan out from
// three o'clock, one value label per slice once the slices are in place, one-finger rotation
// with an inertial spin (the labels stay upright), and a touched slice pulled out by 10
// points, put back at the next touch.
//
// Every draw replaces the pie view, its slices, labels and recogniser; the pulled-out slice
// is kept (weakly) until the next touch on a slice. A radius of the pie view's side or more is
// cut to the side; negative values count as 0, and with no positive value there are no
// slices. A slice whose style has no label font gets a label that measures nothing.

#include <memory>
#include <string>
#include <vector>

#include "CChartSpaceView.h"
#include "CPieChartSpaceDelegate.h"
#include "JQOneFingerRotationGestureRecognizer.h"

class CALayer;
class CPieView;

class CPieChartSpaceView : public CChartSpaceView,
                           public JQOneFingerRotationGestureRecognizerDelegate {
public:
    // How far a touched slice comes out.
    static constexpr CGFloat kPullOut = 10;
    static constexpr double kLabelFadeDuration = 0.3;

    CPieChartSpaceView(CGRect frame, std::weak_ptr<CPieChartSpaceDelegate> delegate);
    std::string className() const override { return "CPieChartSpaceView"; }

    const std::weak_ptr<CPieChartSpaceDelegate>& m_delegate() const { return _delegate; }
    // The slice that is pulled out; none when none.
    std::shared_ptr<CALayer> m_selectlayer() const { return _selectlayer.lock(); }
    // The pie view of the last draw; none before the first.
    UIView* pieView() const;

    // A pie has no axes.
    void setM_xaxisview(const std::shared_ptr<CXAxisView>&) override {}
    void setM_yaxisview(const std::shared_ptr<CYAxisView>&) override {}

    void drawRect(CGRect rect) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

    // The rotation recogniser's action: turns the pie view by the last move's angle and its
    // labels back by as much.
    void RotationGestureRecognizer(JQOneFingerRotationGestureRecognizer& recognizer);
    void JQOneFingerRotationGestureRecognizerWillDecelerateRotate(
        JQOneFingerRotationGestureRecognizer& recognizer, float angle) override;

private:
    void placeLabel(int32_t index);

    std::weak_ptr<CPieChartSpaceDelegate> _delegate;
    std::weak_ptr<CALayer> _selectlayer;
    std::shared_ptr<CPieView> _pie;
    // Per slice: its label text, style and angles, for the labels.
    struct Slice {
        std::string text;
        std::shared_ptr<CPlotStyle> style;
        float start = 0;
        float end = 0;
    };
    std::vector<Slice> _slices;
    CGFloat _labelDistance = 0;
};
