/*
 * Builds a full-screen coach-mark overlay from a list of units. It draws a dimmed background with
 * an elliptical hole for each circle unit, plus a ring-and-arrow view with an optional note for
 * each circle. Picture and text units become image or text views that fade in. The factory arms
 * the tap recognizer after a delay through a weak reference. show adds the overlay to the key
 * window and fades it in; a tap goes to the delegate, or dismisses the overlay when the delegate
 * does not take it.
 */
#include "CUserGuideView.h"

#include "CAAnimation.h"
#include "CDispatchHelpers.h"
#include "CGContext.h"
#include "NSStringExtend.h"
#include "UIApplication.h"
#include "UIGestureRecognizer.h"
#include "UIGraphics.h"
#include "UIImageView.h"
#include "UIScreen.h"
#include "UIWindow.h"

namespace {

// Moves the view's centre by dy.
void shiftY(UIView& view, CGFloat dy) {
    CGPoint c = view.center();
    c.y += dy;
    view.setCenter(c);
}

// Fades a view in over `duration` after `delay` while it moves by dy into place.
void fadeInto(UIView& view, CGFloat dy, double delay, double duration) {
    // The view starts transparent and displaced by -dy, and the animation adds dy back, so it ends
    // where it was: with dy 20 it slides down 20 points into place.
    view.setAlpha(0);
    shiftY(view, -dy);
    UIView* target = &view;
    UIView::animateWithDuration(
        duration, delay, UIViewAnimationOptionAllowUserInteraction,
        [target, dy] {
            target->setAlpha(1);
            shiftY(*target, dy);
        },
        nullptr);
}

}  // namespace

// --- Unit ----------------------------------------------------------------------------------

std::shared_ptr<CUserGuideUnit> CUserGuideUnit::unitWithType(int32_t type, CGRect area,
                                                             std::string text,
                                                             std::shared_ptr<UIImage> image) {
    // Every unit gets a bold 16-point font whatever its type; only text units use it.
    auto unit = std::make_shared<CUserGuideUnit>();
    unit->_type = type;
    unit->_area = area;
    unit->_text = std::move(text);
    unit->_image = std::move(image);
    unit->_textFont = UIFont::boldSystemFontOfSize(16);
    return unit;
}

// --- Background ----------------------------------------------------------------------------

CUserGuideBackgroundView::CUserGuideBackgroundView(CGRect frame) : UIView(frame) {
    setOpaque(false);
    setAlpha(kAlpha);
}

void CUserGuideBackgroundView::addTransparencyAreaWithFrame(CGRect frame) {
    _transparencyAreas.push_back(frame);
    // Redraws so the new hole appears; each call adds an area to those already kept.
    setNeedsDisplay();
}

void CUserGuideBackgroundView::didMoveToSuperview() {
    UIView::didMoveToSuperview();
    if (!superview()) return;
    setAlpha(0);
    UIView::animateWithDuration(kFadeIn, [this] { setAlpha(kAlpha); });
}

void CUserGuideBackgroundView::drawRect(CGRect /*rect*/) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    c->setFillColorWithColor(*UIColor::blackColor());
    c->fillRect(bounds());
    // Clear blend mode erases instead of painting, so each ellipse becomes a transparent hole in
    // the black fill; the rest keeps the view's kAlpha opacity.
    c->setBlendMode(CGBlendMode::Clear);
    c->setFillColorWithColor(*UIColor::clearColor());
    for (const CGRect& area : _transparencyAreas) c->fillEllipseInRect(area);
}

// --- Ring, arrow and note -------------------------------------------------------------------

CUserGuideCircleNoteView::CUserGuideCircleNoteView(CGRect frame) : UIView(frame) {
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    setUserInteractionEnabled(false);
}

void CUserGuideCircleNoteView::didMoveToSuperview() {
    UIView::didMoveToSuperview();
    // m_shape marks that the ring was drawn, so a second attach to a superview draws nothing more.
    if (!superview() || m_shape) return;
    calculateArrowPosition();
    drawInfo();
}

void CUserGuideCircleNoteView::calculateArrowPosition() {
    const CGRect t = _targetFrame;
    const CGSize parent = superview() ? superview()->bounds().size : bounds().size;
    const CGFloat w = parent.width, h = parent.height;
    const CGFloat left = t.origin.x, right = t.origin.x + t.size.width;
    const CGFloat top = t.origin.y, bottom = t.origin.y + t.size.height;
    CGPoint end;
    isMidArrow = false;
    // Take a 320 by 568 parent and target 20,400,60,60: the right edge 80 is left of 160, so the
    // arrow ends at x 80; the bottom 460 is not above 284, so it ends at the top edge, y 400, with
    // no margin.
    if (right < w / 2) {
        end.x = right;
    } else if (left > w / 2) {
        end.x = left;
    } else {
        // A target straddling the centre line gets the arrow at its middle shifted by
        // kMidArrowOffset, and the end then stands 5 points off the target's edge.
        end.x = left + t.size.width / 2 + kMidArrowOffset;
        isMidArrow = true;
    }
    const CGFloat m = isMidArrow ? 5 : 0;
    end.y = bottom < h / 2 ? bottom + m : top - m;
    CGPoint start;
    // Continuing the example: 80 is past the left edge 20, so the tail is at x 100; y 400 is not
    // below the top 400, so the tail is kArrowLength above, pointing at the target from the upper
    // right.
    start.x = end.x > left ? end.x + 20 : end.x - 20;
    start.y = end.y > top ? end.y + kArrowLength : end.y - kArrowLength;
    const CGFloat mx = (start.x + end.x) / 2, my = (start.y + end.y) / 2;
    const bool startRight = start.x > end.x, startBelow = start.y > end.y;
    arrowBodyStartPoint = start;
    arrowBodyEndPoint = end;
    arrowBodyControlPoint1 = {startRight ? mx + 5 : mx - 5, startBelow ? my - 10 : my + 10};
    arrowBodyControlPoint2 = {startRight ? mx + 10 : mx - 10, startBelow ? my - 5 : my + 5};
    arrowHeadStartPoint = {startRight ? end.x + 2 : end.x - 2,
                           startBelow ? end.y + 10 : end.y - 10};
    arrowHeadEndPoint = {startRight ? end.x + 10 : end.x - 10, startBelow ? end.y - 1 : end.y + 1};
}

void CUserGuideCircleNoteView::drawInfo() {
    UIView* parent = superview();
    if (!parent) return;
    CGPath path;
    // One path holds the ring round the target, the curved body from the end point to the tail,
    // and the head as a two-segment line through the end point.
    path.addEllipseInRect(_targetFrame);
    path.moveToPoint(arrowBodyEndPoint);
    path.addCurveToPoint(arrowBodyControlPoint1, arrowBodyControlPoint2, arrowBodyStartPoint);
    path.moveToPoint(arrowHeadStartPoint);
    path.addLineToPoint(arrowBodyEndPoint);
    path.addLineToPoint(arrowHeadEndPoint);

    // The shape layer goes into the parent's layer, where the target frame's coordinates apply,
    // not into this view's own layer.
    m_shape = std::make_shared<CAShapeLayer>();
    m_shape->setFrame(bounds());
    m_shape->setPath(path);
    m_shape->setFillColor(std::nullopt);
    m_shape->setStrokeColor(UIColor::whiteColor()->cgColor());
    m_shape->setLineWidth(4);
    m_shape->setLineCap(CGLineCap::Round);
    m_shape->setShadowColor(UIColor::blackColor()->cgColor());
    m_shape->setShadowOpacity(0.3);
    m_shape->setShadowOffset(CGSizeMake(0, 0));
    m_shape->setShadowRadius(0.5);
    parent->layer()->addSublayer(m_shape);
    // Animating strokeEnd from 0 to 1 over one second draws the ring and arrow progressively in
    // the path's order.
    auto stroke = CABasicAnimation::animationWithKeyPath("strokeEnd");
    stroke->setDuration(1.0);
    stroke->setFromValue(0.0);
    stroke->setToValue(1.0);
    m_shape->addAnimation(stroke, "strokeEndAnimation");

    // With no note text, only the ring and arrow are drawn.
    if (_information.empty()) return;
    auto font = UIFont::boldSystemFontOfSize(14);
    if (!m_infoLable) {
        m_infoLable = std::make_shared<UILabel>();
        m_infoLable->setFont(font);
        m_infoLable->setTextColor(UIColor::whiteColor());
        m_infoLable->setBackgroundColor(UIColor::clearColor());
        m_infoLable->setTextAlignment(NSTextAlignment::Center);
        m_infoLable->setNumberOfLines(0);
        parent->addSubview(m_infoLable);
    }
    m_infoLable->setText(_information);
    const CGFloat w = parent->bounds().size.width;
    // The note wraps within half the parent's width for a middle arrow and a third otherwise, at
    // most 100 points high: 160 or about 107 points wide on a 320-point parent.
    const CGSize size = NSStringExtend::stringSizeWithFont(
        _information, font, CGSizeMake(isMidArrow ? w / 2 : w / 3, 100));
    const bool startAbove = arrowBodyStartPoint.y < arrowBodyEndPoint.y;
    // The note is centred on the tail but kept at least 20 points from the left: a 100-point note
    // at a tail x of 30 would start at -20 and is moved to 20.
    const CGFloat x = std::max<CGFloat>(arrowBodyStartPoint.x - size.width / 2, 20);
    // The note goes above the tail with a 5-point gap when the tail is above the arrow's end, and
    // 5 points below it otherwise.
    const CGFloat y =
        startAbove ? arrowBodyStartPoint.y - size.height - 5 : arrowBodyStartPoint.y + 5;
    m_infoLable->setFrame(CGRectMake(x, y, size.width, size.height));
    // From 20 points further away: below its place when the tail is above the arrow's end.
    fadeInto(*m_infoLable, startAbove ? -20 : 20, 1.0, 0.5);
}

// --- Overlay -------------------------------------------------------------------------------

std::shared_ptr<CUserGuideView> CUserGuideView::userGuideViewWithUnits(
    const std::vector<std::shared_ptr<CUserGuideUnit>>& units,
    std::weak_ptr<CUserGuideViewDelegate> delegate) {
    auto view = std::make_shared<CUserGuideView>(UIScreen::mainScreen()->bounds(), units);
    view->setDelegate(std::move(delegate));
    // Arming must come after construction, because weak_from_this is empty inside the constructor,
    // before make_shared has handed the view to an owner.
    view->acceptTapsLater();
    return view;
}

CUserGuideView::CUserGuideView(CGRect frame,
                               const std::vector<std::shared_ptr<CUserGuideUnit>>& units)
    : UIView(frame) {
    // All hole areas are collected before the background is inserted at index 0, so it lies
    // beneath every note, picture and label added after it.
    auto background = std::make_shared<CUserGuideBackgroundView>(bounds());
    _bgView = background.get();
    for (const auto& unit : units) {
        // Only circle units cut holes; picture and text units sit on the dimmed background.
        if (unit && unit->type() == CUserGuideUnitCircle) {
            background->addTransparencyAreaWithFrame(unit->area());
        }
    }
    insertSubview(background, 0);
    for (const auto& unit : units) {
        if (!unit) continue;
        const CGRect area = unit->area();
        const CGPoint middle{area.origin.x + area.size.width / 2,
                             area.origin.y + area.size.height / 2};
        switch (unit->type()) {
            case CUserGuideUnitCircle: {
                auto note = std::make_shared<CUserGuideCircleNoteView>(area);
                note->setTargetFrame(area);
                note->setInformation(unit->text());
                addSubview(note);
                break;
            }
            case CUserGuideUnitPicture: {
                auto picture = std::make_shared<UIImageView>(unit->image());
                picture->setCenter(middle);
                addSubview(picture);
                fadeInto(*picture, 20, 0, kItemFadeIn);
                break;
            }
            case CUserGuideUnitText: {
                // A unit with no font falls back to the same bold 16-point font that unitWithType
                // gives.
                auto font = unit->textFont() ? unit->textFont() : UIFont::boldSystemFontOfSize(16);
                const CGSize size =
                    NSStringExtend::stringSizeWithFont(unit->text(), font, area.size);
                auto label = std::make_shared<UILabel>(CGRectMake(middle.x - size.width / 2,
                                                                  middle.y - size.height / 2,
                                                                  size.width, size.height));
                label->setBackgroundColor(UIColor::clearColor());
                label->setFont(font);
                label->setTextColor(UIColor::whiteColor());
                label->setTextAlignment(NSTextAlignment::Center);
                label->setNumberOfLines(0);
                label->setText(unit->text());
                addSubview(label);
                fadeInto(*label, 20, 0, kItemFadeIn);
                break;
            }
            default:
                break;
        }
    }
}

void CUserGuideView::acceptTapsLater() {
    std::weak_ptr<Object> weak = weak_from_this();
    // Taps during the delay find no recognizer; if the overlay is gone when the delay ends,
    // nothing is added.
    dispatchMainThreadAfterDelay(kTapDelay, [weak] {
        auto me = std::static_pointer_cast<CUserGuideView>(weak.lock());
        if (!me) return;
        me->addGestureRecognizer(
            std::make_shared<UITapGestureRecognizer>(me.get(), [weak](UIGestureRecognizer&) {
                if (auto view = std::static_pointer_cast<CUserGuideView>(weak.lock())) {
                    view->tapGestureTrigger();
                }
            }));
    });
}

void CUserGuideView::show() {
    setAlpha(0);
    if (UIWindow* window = UIApplication::sharedApplication()->keyWindow()) {
        window->addSubview(std::static_pointer_cast<UIView>(shared_from_this()));
    }
    UIView::animateWithDuration(kFade, [this] { setAlpha(1); });
}

void CUserGuideView::dismiss() {
    std::weak_ptr<Object> weak = weak_from_this();
    UIView::animateWithDuration(
        kFade, [this] { setAlpha(0); },
        [weak](bool) {
            if (auto me = std::static_pointer_cast<UIView>(weak.lock())) me->removeFromSuperview();
        });
}

void CUserGuideView::tapGestureTrigger() {
    const bool handled =
        sendOptional(_delegate, CUserGuideViewDelegateOp::HasClicked,
                     [&](CUserGuideViewDelegate& d) { d.userGuideViewHasClicked(*this); });
    if (!handled) dismiss();
}
