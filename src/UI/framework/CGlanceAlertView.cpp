/*
 * Builds and drives a toast view. The constructor lays out a rounded dark background, an icon and
 * a label, and parks the box in the hidden frame for its location. show() adds it to the parent
 * and slides it in, a repeating timer counts the display time down only while it is fully shown,
 * and hide() slides it out and removes it. A state field guards each step, so an animation's
 * completion acts only if no opposite call has changed the state meanwhile.
 */
#include "CGlanceAlertView.h"

#include "RunLoop.h"
#include "UIFont.h"

CGlanceAlertView::CGlanceAlertView(int32_t location, UIView* parentView)
    : UIView(CGRectMake(0, 0, kWidth, kHeight)) {
    if (parentView) {
        // The raw parent becomes a weak pointer through its own shared ownership; a parent no
        // shared pointer holds leaves this empty, and show() then does nothing.
        m_parentView = std::static_pointer_cast<UIView>(parentView->weak_from_this().lock());
    }
    setBackgroundColor(UIColor::clearColor());
    // Must exist before setViewLocation below, which sets its rounded corners.
    m_bgView = std::make_shared<CRoundView>(bounds());
    m_bgView->setColor(UIColor::blackColor());
    m_bgView->setAlpha(0.7);
    m_bgView->setRadius(5);
    m_bgView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                  UIViewAutoresizingFlexibleHeight);
    addSubview(m_bgView);
    // At x 42 a 45-wide icon sits centred in the 130-wide box; the label spans 10 to 120.
    m_imageView = std::make_shared<UIImageView>(CGRectMake(42, 10, 45, 45));
    addSubview(m_imageView);
    m_textLabel = std::make_shared<UILabel>(CGRectMake(10, 55, 110, 25));
    m_textLabel->setTextAlignment(NSTextAlignment::Center);
    m_textLabel->setTextColor(UIColor::whiteColor());
    m_textLabel->setBackgroundColor(UIColor::clearColor());
    m_textLabel->setAdjustsFontSizeToFitWidth(true);
    addSubview(m_textLabel);
    setViewLocation(location);
}

CGlanceAlertView::~CGlanceAlertView() {
    stopTimer();
}

// The timer can hold the toast weakly only once a shared pointer owns it, which is why start()
// follows construction.
std::shared_ptr<CGlanceAlertView> CGlanceAlertView::make(int32_t location, UIView* parentView) {
    auto toast = std::make_shared<CGlanceAlertView>(location, parentView);
    toast->start();
    return toast;
}

void CGlanceAlertView::start() {
    if (timerRunning()) return;
    std::weak_ptr<Object> weak = weak_from_this();
    // Repeats every 0.1 s; once the toast is gone the tick invalidates its own timer instead of
    // reviving it.
    m_timer = Timer::scheduled(kTick, true, [weak](Timer& timer) {
        if (auto me = std::static_pointer_cast<CGlanceAlertView>(weak.lock())) {
            me->timerSelector();
        } else {
            timer.invalidate();
        }
    });
}

void CGlanceAlertView::stopTimer() {
    if (m_timer) m_timer->invalidate();
    m_timer.reset();
}

bool CGlanceAlertView::timerRunning() const {
    return m_timer && m_timer->isValid();
}

void CGlanceAlertView::setViewLocation(int32_t location) {
    m_location = location;
    const auto parent = m_parentView.lock();
    const CGSize p = parent ? parent->bounds().size : CGSize{};
    // Example: in a 320 × 480 parent x0 is 95 and y0 195, so location 1 hides at (-130, 195) and
    // shows at (0, 195), with only its right corners rounded.
    const CGFloat x0 = (p.width - kWidth) / 2;
    const CGFloat y0 = (p.height - kHeight) / 2;
    struct Place {
        CGPoint hide;
        CGPoint show;
        int32_t corners;
    };
    std::optional<Place> place;
    switch (location) {
        case 0:
            place = Place{{x0, y0}, {x0, y0}, CRoundViewCornerAll};
            break;
        case 1:
            place = Place{
                {-kWidth, y0}, {0, y0}, CRoundViewCornerTopRight | CRoundViewCornerBottomRight};
            break;
        case 2:
            place = Place{
                {x0, -kHeight}, {x0, 0}, CRoundViewCornerBottomLeft | CRoundViewCornerBottomRight};
            break;
        case 3:
            place = Place{{p.width, y0},
                          {p.width - kWidth, y0},
                          CRoundViewCornerTopLeft | CRoundViewCornerBottomLeft};
            break;
        case 4:
            place = Place{{x0, p.height},
                          {x0, p.height - kHeight},
                          CRoundViewCornerTopLeft | CRoundViewCornerTopRight};
            break;
        default:
            break;
    }
    if (place) {
        m_frameHide = CGRectMake(place->hide.x, place->hide.y, kWidth, kHeight);
        m_frameShow = CGRectMake(place->show.x, place->show.y, kWidth, kHeight);
        m_alphaHide = 0;
        m_alphaShow = 1;
        m_bgView->setStyle(place->corners);
    }
    // Runs for every location, so a shown toast snaps back to its hidden frame and alpha.
    setFrame(m_frameHide);
    setAlpha(m_alphaHide);
}

void CGlanceAlertView::setContentWithText(const std::string& text, std::shared_ptr<UIImage> image,
                                          bool /*animate*/) {
    m_imageView->setImage(std::move(image));
    m_textLabel->setText(text);
}

void CGlanceAlertView::show() {
    if (m_state == CGlanceAlertStateAppearing) return;
    // A call while shown only restarts the one-second countdown; a call while disappearing keeps
    // the view in its parent and reverses from the current position.
    m_showTime = static_cast<float>(kShowTime);
    if (m_state == CGlanceAlertStateShown) return;
    if (m_state == CGlanceAlertStateHidden) {
        const auto parent = m_parentView.lock();
        if (!parent) return;
        parent->addSubview(std::static_pointer_cast<UIView>(shared_from_this()));
    }
    start();
    m_state = CGlanceAlertStateAppearing;
    std::weak_ptr<Object> weak = weak_from_this();
    UIView::animateWithDuration(
        kSlideDuration, 0, UIViewAnimationOptionBeginFromCurrentState,
        [this] {
            setFrame(m_frameShow);
            setAlpha(m_alphaShow);
        },
        [weak](bool) {
            auto me = std::static_pointer_cast<CGlanceAlertView>(weak.lock());
            // Skipped when hide() has run meanwhile, so its state is not overwritten.
            if (me && me->m_state == CGlanceAlertStateAppearing)
                me->m_state = CGlanceAlertStateShown;
        });
}

void CGlanceAlertView::hide() {
    m_state = CGlanceAlertStateDisappearing;
    std::weak_ptr<Object> weak = weak_from_this();
    UIView::animateWithDuration(
        kSlideDuration, 0, UIViewAnimationOptionBeginFromCurrentState,
        [this] {
            setFrame(m_frameHide);
            setAlpha(m_alphaHide);
        },
        [weak](bool) {
            auto me = std::static_pointer_cast<CGlanceAlertView>(weak.lock());
            // A show() during the slide out sets Appearing, which keeps the toast in place with
            // its timer running.
            if (!me || me->m_state != CGlanceAlertStateDisappearing) return;
            me->removeFromSuperview();
            me->m_state = CGlanceAlertStateHidden;
            me->stopTimer();
        });
}

void CGlanceAlertView::timerSelector() {
    // Ticks before the slide in finishes don't count, and after hide() the state is no longer
    // Shown, so hide is triggered once.
    if (m_state != CGlanceAlertStateShown) return;
    // Ten steps of 0.1 in double precision take 1.0 just below 0.
    m_showTime = static_cast<float>(static_cast<double>(m_showTime) - kTick);
    if (m_showTime <= 0) hide();
}
