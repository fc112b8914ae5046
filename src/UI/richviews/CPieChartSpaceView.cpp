/*
 * Draws a pie chart into a square subview and lets the user spin it and pull slices out. Each
 * drawRect throws away the previous pie view and builds a new one with its rotation recogniser. It
 * asks the delegate for values, radius, label distance and styles, turns the values into running
 * angle ranges in radians and hands them to CPieView::DrawPie. DrawPie calls placeLabel back per
 * slice index, which reads the _slices kept by the same draw. touchesEnded and the rotation
 * methods work on the current pie view, and _selectlayer tracks the slice that is pulled out
 * between touches.
 */
#include "CPieChartSpaceView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "CALayer.h"
#include "CKvPair.h"
#include "CPieSliceLayer.h"
#include "CPieView.h"
#include "CQueueDictionary.h"
#include "NSStringExtend.h"
#include "UILabel.h"
#include "UITouch.h"

CPieChartSpaceView::CPieChartSpaceView(CGRect frame, std::weak_ptr<CPieChartSpaceDelegate> delegate)
    : CChartSpaceView(frame), _delegate(std::move(delegate)) {
    setBackgroundColor(UIColor::clearColor());
    // Declares the will-decelerate operation as answered, so the inertial spin can reach
    // JQOneFingerRotationGestureRecognizerWillDecelerateRotate.
    OptionalMethods<JQOneFingerRotationGestureRecognizerDelegateOp>::setResponds(
        {JQOneFingerRotationGestureRecognizerDelegateOp::WillDecelerate});
}

UIView* CPieChartSpaceView::pieView() const {
    // drawRect removes every subview and then adds the pie view first, so the front subview is the
    // pie view; labels live inside the pie view, not here.
    return subviews().empty() ? nullptr : subviews().front().get();
}

void CPieChartSpaceView::drawRect(CGRect rect) {
    // Iterates a copy because removeFromSuperview changes the subview list being walked.
    const auto old = subviews();
    for (const auto& view : old) view->removeFromSuperview();
    // The pulled-out slice is kept: it is an earlier pie's until the next touch on a slice.
    _slices.clear();
    _pie = nullptr;

    // The side is the shorter edge, truncated, and the square is centred along the longer one;
    // e.g. a 300×200 rect at the origin gives side 200 at x 50.
    CGFloat side = 0, x = rect.origin.x, y = rect.origin.y;
    if (rect.size.width >= rect.size.height) {
        side = std::trunc(rect.size.height);
        x += std::trunc((rect.size.width - side) / 2);
    } else {
        side = std::trunc(rect.size.width);
        y += std::trunc((rect.size.height - side) / 2);
    }
    auto pie = std::make_shared<UIView>(
        CGRectMake(std::round(x), std::round(y), std::round(side), std::round(side)));
    pie->setBackgroundColor(UIColor::clearColor());
    addSubview(pie);

    // Captured weakly because the pie view, which this view owns, holds the recogniser and its
    // block.
    auto weakSelf = std::weak_ptr<CPieChartSpaceView>(
        std::static_pointer_cast<CPieChartSpaceView>(shared_from_this()));
    auto recognizer = std::make_shared<JQOneFingerRotationGestureRecognizer>(
        this, [weakSelf](UIGestureRecognizer& r) {
            auto self = weakSelf.lock();
            auto* rotation = dynamic_cast<JQOneFingerRotationGestureRecognizer*>(&r);
            if (self && rotation) self->RotationGestureRecognizer(*rotation);
        });
    recognizer->setDelegate(std::weak_ptr<UIGestureRecognizerDelegate>(
        std::static_pointer_cast<JQOneFingerRotationGestureRecognizerDelegate>(
            std::static_pointer_cast<CPieChartSpaceView>(shared_from_this()))));
    recognizer->setInertiaeffect(true);
    pie->addGestureRecognizer(recognizer);
    // Touches stay off until placeLabel runs for a slice; with no slices the pie view stays
    // untouchable.
    pie->setUserInteractionEnabled(false);

    const auto delegate = _delegate.lock();
    if (!delegate) return;
    const std::vector<std::string> values = delegate->PieChartValue("");
    double sum = 0;
    // Each text is read as a number, and negatives count as 0 in the sum.
    for (const auto& v : values) sum += std::max(0.0, Value(v).doubleValue());
    const CGFloat width = pie->bounds().size.width;
    const CGFloat height = pie->bounds().size.height;
    double r = delegate->PieRadius("");
    // A radius below 0 (or not a number) would turn the slices' frame inside out.
    if (!(r > 0)) r = 0;
    // Together with the line above, this keeps the radius within 0 to the pie view's width.
    if (r >= width) r = width;
    _labelDistance = delegate->responds(CPieChartSpaceDelegateOp::PieTextFromCenter)
                         ? delegate->PieTextFromCenter("")
                         : static_cast<CGFloat>(r);
    // Returning here leaves no slices, no labels and _pie null.
    if (!(sum > 0) || !std::isfinite(sum)) return;

    CQueueDictionary angles;
    double before = 0;
    // Each slice takes its share of 360 degrees after the previous ones; e.g. values "1" and "3"
    // give 0 to π/2 and π/2 to 2π.
    for (size_t i = 0; i < values.size(); ++i) {
        const double degrees = std::max(0.0, Value(values[i]).doubleValue()) / sum * 360;
        auto style = std::make_shared<CPlotStyle>();
        delegate->PiePlotStyle("", *style, static_cast<int32_t>(i));
        const auto a0 = static_cast<float>(before * std::numbers::pi / 180);
        const auto a1 = static_cast<float>((before + degrees) * std::numbers::pi / 180);
        before += degrees;
        angles.addKvPairDirect(
            CKvPair::kvPairWithKey(Value(style), Value(Array{Value(a0), Value(a1)})));
        // Kept by index so placeLabel can find the text, style and angles for the index DrawPie
        // reports.
        _slices.push_back({values[i], style, a0, a1});
    }

    // A square of side 2r centred in the pie view's bounds.
    const CGRect f = CGRectMake((width - 2 * r) / 2, (height - 2 * r) / 2, 2 * r, 2 * r);
    _pie = std::make_shared<CPieView>();
    const auto layers = _pie->DrawPie(static_cast<float>(r), f, angles, [weakSelf](int32_t i) {
        if (auto self = weakSelf.lock()) self->placeLabel(i);
    });
    for (const auto& layer : layers) pie->layer()->addSublayer(layer);
    auto reference = CALayer::layer();
    reference->setFrame(f);
    reference->setName("reference");
    // Inserted at index 0, after the slice layers, so touchesEnded finds it as the first sublayer
    // and uses it for coordinates and the rest position.
    pie->layer()->insertSublayer(reference, 0);
}

void CPieChartSpaceView::placeLabel(int32_t index) {
    UIView* pie = pieView();
    // Ignores indexes outside the slices of the current draw.
    if (!pie || index < 0 || static_cast<size_t>(index) >= _slices.size()) return;
    pie->setUserInteractionEnabled(true);
    const Slice& slice = _slices[static_cast<size_t>(index)];
    const auto font = slice.style ? slice.style->m_plottitlefont() : nullptr;
    // Without a label font the slice has no value label to show: the label measures nothing.
    std::shared_ptr<UILabel> label;
    if (font) {
        const CGSize size = NSStringExtend::stringSizeWithFont(slice.text, font->m_font());
        label = font->CreateLabel(CGRectMake(0, 0, size.width, size.height), slice.text);
    } else {
        label = std::make_shared<UILabel>(CGRectZero);
        label->setText(slice.text);
        label->setBackgroundColor(UIColor::clearColor());
    }
    // Centred text whatever the alignment: the label is just as wide as its text.
    const double m = (static_cast<double>(slice.start) + slice.end) / 2;
    const CGRect b = pie->bounds();
    label->setCenter(CGPointMake(b.size.width / 2 + _labelDistance * std::cos(m),
                                 b.size.height / 2 + _labelDistance * std::sin(m)));
    label->setAlpha(0);
    pie->addSubview(label);
    UILabel* raw = label.get();
    // The raw pointer is enough here because the pie view holds the label.
    UIView::animateWithDuration(kLabelFadeDuration, [raw] { raw->setAlpha(1); });
}

void CPieChartSpaceView::touchesEnded(const UITouchSet& touches, UIEvent*) {
    UIView* pie = pieView();
    // Only the first touch counts.
    if (!pie || touches.empty() || !touches.front()) return;
    const auto& sublayers = pie->layer()->sublayers();
    if (sublayers.empty()) return;
    const auto reference = sublayers.front();
    const CGPoint inPie = touches.front()->locationInView(pie);
    // Slice outlines are tested in the reference layer's space, not the pie view's.
    const CGPoint point = reference->convertPointFromLayer(inPie, pie->layer().get());
    std::shared_ptr<CPieSliceLayer> hit;
    for (const auto& layer : sublayers) {
        auto slice = std::dynamic_pointer_cast<CPieSliceLayer>(layer);
        // Only layers whose class name is exactly CPieSliceLayer take part in the test.
        if (!slice || slice->className() != "CPieSliceLayer") continue;
        // The outline as last painted: a slice not yet painted is not hit.
        if (slice->m_pathref().containsPoint(point)) {
            hit = slice;
            break;
        }
    }
    if (!hit) return;
    // Any pulled-out slice goes back to the reference layer's position before anything else.
    if (auto selected = _selectlayer.lock()) selected->setPosition(reference->position());
    // Touching the pulled-out slice again only puts it back.
    if (hit == _selectlayer.lock()) {
        _selectlayer.reset();
        return;
    }
    _selectlayer = hit;
    const double m = (static_cast<double>(hit->m_startangle()) + hit->m_endangle()) / 2;
    const CGPoint p = hit->position();
    // Moves the slice kPullOut points outward along its middle angle; a slice centred on angle 0
    // moves 10 points to the right.
    hit->setPosition(CGPointMake(p.x + kPullOut * std::cos(m), p.y + kPullOut * std::sin(m)));
}

void CPieChartSpaceView::RotationGestureRecognizer(
    JQOneFingerRotationGestureRecognizer& recognizer) {
    const auto state = recognizer.state();
    // The release sends the action once more; it is no move.
    if (state != UIGestureRecognizerState::Began && state != UIGestureRecognizerState::Changed)
        return;
    UIView* pie = recognizer.view();
    if (!pie) return;
    const float angle = recognizer.rotation();
    // Rotations add up on the pie view, and each label turns back by the same angle about its own
    // centre so its text stays upright.
    pie->setTransform(CGAffineTransformRotate(pie->transform(), angle));
    for (const auto& label : pie->subviews())
        label->setTransform(CGAffineTransformRotate(label->transform(), -angle));
}

void CPieChartSpaceView::JQOneFingerRotationGestureRecognizerWillDecelerateRotate(
    JQOneFingerRotationGestureRecognizer& recognizer, float angle) {
    UIView* pie = recognizer.view();
    if (!pie) return;
    // Only the labels turn here; this method does not rotate the pie view.
    for (const auto& label : pie->subviews())
        label->setTransform(CGAffineTransformRotate(label->transform(), -angle));
}
