/*
 * Implements the progress panel. CProgressView swaps its parts in and out as subviews, and
 * CProgressViewPanel passes touches in the box to its delegate. CProgressViewPanelHelper sends
 * every public operation through onMainThread. There, showOnMainThread builds or reuses the panel,
 * sets the parts and lays the box out, and the release paths count holds down and fade the panel
 * out once the count reaches zero. Delayed releases are timers on the main run loop, kept in
 * m_pendingReleases until they fire or a force release drops them. CGlobalProgressViewPanelHelper
 * keeps one helper in a mutex-guarded static slot, counts asked shows under that lock and clears
 * the slot from progressViewPanelDidRemove.
 */
#include "CProgressViewPanelHelper.h"

#include <algorithm>
#include <mutex>

#include "CDispatchHelpers.h"
#include "CViewBaseViewController.h"
#include "NSStringExtend.h"
#include "RunLoop.h"
#include "UIEvent.h"
#include "UIFont.h"
#include "UITouch.h"

namespace {

constexpr CGFloat kPanelTitleFontSize = 17;
constexpr CGFloat kTextFontSize = 15;

// A one-line, centred white title on a clear background; layoutBox measures it unwrapped with
// stringSizeWithFont.
std::shared_ptr<UILabel> makeTitleLabel() {
    auto label = std::make_shared<UILabel>(CGRect{});
    label->setFont(UIFont::systemFontOfSize(kPanelTitleFontSize));
    label->setTextColor(UIColor::whiteColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setBackgroundColor(UIColor::clearColor());
    label->setNumberOfLines(1);
    return label;
}

// Zero lines means unlimited, so with word wrap the label grows to the wrapped size that layoutBox
// and relayoutForText measure for it.
std::shared_ptr<UILabel> makeTextLabel() {
    auto label = std::make_shared<UILabel>(CGRect{});
    label->setFont(UIFont::systemFontOfSize(kTextFontSize));
    label->setTextColor(UIColor::whiteColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setLineBreakMode(LineBreakMode::WordWrap);
    label->setNumberOfLines(0);
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

// The centre comes from the panel frame's size, not its origin, because the box lives in the
// panel's own coordinates: a panel at (0,64) sized 320x400 puts the box centre at (160,200).
void centreInPanel(CProgressViewPanel& panel, CProgressView& box) {
    const CGRect f = panel.frame();
    box.setCenter(CGPointMake(f.size.width / 2, f.size.height / 2));
}

}  // namespace

// --- CProgressView -------------------------------------------------------------------------

template <class T>
void CProgressView::replacePart(std::shared_ptr<T>& slot, std::shared_ptr<T> part) {
    // The same part again returns early, so it is not taken out of the view tree and put back.
    if (slot == part) return;
    // The old part leaves its superview before the slot lets go of it, so a part is a subview
    // exactly while it is held.
    if (slot) slot->removeFromSuperview();
    slot = std::move(part);
    if (slot) addSubview(slot);
}

void CProgressView::setActivity(std::shared_ptr<UIActivityIndicatorView> activity) {
    replacePart(m_activity, std::move(activity));
}

void CProgressView::setTitle(std::shared_ptr<UILabel> title) {
    replacePart(m_title, std::move(title));
}

void CProgressView::setText(std::shared_ptr<UILabel> text) {
    replacePart(m_text, std::move(text));
}

// --- CProgressViewPanel ----------------------------------------------------------------------

void CProgressViewPanel::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    // The panel holds the box only weakly, so lock may give none.
    auto box = progressView();
    if (!box || !m_delegate) return;
    // Checks every touch of the event when there is one, so a finger inside the box counts even
    // when the touch that began lies outside it.
    const UITouchSet& all = event ? event->allTouches() : touches;
    const bool inBox = std::any_of(all.begin(), all.end(), [&](const auto& touch) {
        return touch && box->pointInside(touch->locationInView(box.get()));
    });
    if (inBox) {
        auto delegate = m_delegate;  // the delegate may let go of the panel meanwhile
        delegate->touchProgressViewPanel(*this);
    }
}

// --- CProgressViewPanelHelper ---------------------------------------------------------------

std::shared_ptr<CProgressViewPanelHelper> CProgressViewPanelHelper::self() {
    // weak_from_this gives none for a helper not owned by a shared_ptr; the cast turns the base
    // pointer back into this class.
    return std::dynamic_pointer_cast<CProgressViewPanelHelper>(weak_from_this().lock());
}

void CProgressViewPanelHelper::onMainThread(std::function<void(CProgressViewPanelHelper&)> work) {
    // On the main thread the work runs inline, so a show followed by a release in one main-thread
    // call takes effect in that order.
    if (isMainThread()) {
        work(*this);
        return;
    }
    auto me = self();
    if (!me) return;  // nothing would keep the helper alive until the work runs
    // The captured pointer keeps the helper alive until the posted work runs; the work is moved in
    // rather than copied.
    dispatchMainThread(false, [me, work = std::move(work)] { work(*me); });
}

void CProgressViewPanelHelper::progressViewPanelHelperWithActivity(
    bool activity, const std::string& title, const std::string& text,
    const std::shared_ptr<CProgressViewPanelDelegate>& delegate) {
    // Title and text are captured by value, since the work may run after the caller's strings are
    // gone.
    onMainThread([activity, title, text, delegate](CProgressViewPanelHelper& h) {
        h.showOnMainThread(activity, title, text, delegate);
    });
}

void CProgressViewPanelHelper::showOnMainThread(
    bool activity, const std::string& title, const std::string& text,
    const std::shared_ptr<CProgressViewPanelDelegate>& delegate) {
    std::shared_ptr<CProgressViewPanel> panel = m_pvpanel;
    std::shared_ptr<CProgressView> box;
    CGRect cover = CGRectZero;
    if (panel) {
        // Each show adds a hold and never resets the count, so every show needs its own release.
        panel->setNCount(panel->nCount() + 1);
        box = panel->progressView();
        // Used for measuring only: the panel keeps its frame.
        if (delegate) cover = delegate->getProgressViewPanelCoverRect(*panel);
    } else {
        // Created with a zero frame because the delegate is asked for the cover before any frame
        // is known.
        panel = std::make_shared<CProgressViewPanel>(CGRectZero);
        if (delegate) cover = delegate->getProgressViewPanelCoverRect(*panel);
        // Without a delegate, cover stays zero and the panel is never added to a parent.
        panel->setFrame(cover);
        panel->setDelegate(delegate);
        if (delegate) {
            if (auto parent = delegate->getProgressViewPanelParent(*panel))
                parent->addSubview(panel);
        }
        panel->setBackgroundColor(UIColor::clearColor());
        // Starts invisible; the fade-in at the end runs only for the first hold.
        panel->setAlpha(0);
        panel->setNCount(1);
        m_pvpanel = panel;
    }
    if (!box) {
        box = std::make_shared<CProgressView>(CGRectZero);
        box->setBackgroundColor(UIColor::colorWithWhite(0, 0.8));
        box->setClipsToBounds(true);
        box->layer()->setCornerRadius(10);
        // The panel keeps the box weakly, so the addSubview on the next line is what keeps it
        // alive; both calls are needed.
        panel->setProgressView(box);
        panel->addSubview(box);
    }

    if (activity) {
        // An indicator that is already there is kept, so its animation does not restart on every
        // show.
        if (!box->activity()) {
            auto indicator =
                std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::White);
            indicator->startAnimating();
            box->setActivity(indicator);
        }
    } else {
        // Each show states the whole box: false removes an indicator that an earlier show added.
        box->setActivity(nullptr);
    }
    // An empty title removes the label; a non-empty one reuses the existing label and only changes
    // its text.
    if (!title.empty()) {
        if (!box->title()) box->setTitle(makeTitleLabel());
        box->title()->setText(title);
    } else {
        box->setTitle(nullptr);
    }
    if (!text.empty()) {
        if (!box->text()) box->setText(makeTextLabel());
        box->text()->setText(text);
    } else {
        box->setText(nullptr);
    }

    // For an existing panel the cover width is asked again here, while the panel's frame stays as
    // it was.
    layoutBox(*panel, *box, cover.size.width);
    updateBlurBackground();
    // The count is 1 only right after a new panel is made; a re-shown panel is already visible.
    if (panel->nCount() == 1) {
        UIView::animateWithDuration(kFadeDuration, [panel] { panel->setAlpha(1); });
    }
}

void CProgressViewPanelHelper::layoutBox(CProgressViewPanel& panel, CProgressView& box,
                                         CGFloat cw) {
    const auto& indicator = box.activity();
    const auto& title = box.title();
    const auto& text = box.text();
    // Parts count only when they hold text, not merely when they exist.
    const bool hasTitle = title && !title->text().empty();
    const bool hasText = text && !text->text().empty();
    auto measureTitle = [&](CGFloat limit) {
        return hasTitle ? NSStringExtend::stringSizeWithFont(title->text(), title->font(), limit)
                        : CGSizeZero;
    };
    auto measureText = [&](CGFloat limit) {
        return hasText ? NSStringExtend::wrapStringSizeWithFont(text->text(), text->font(),
                                                                CGSizeMake(limit, kTextLimit))
                       : CGSizeZero;
    };

    CGSize boxSize;
    // Example, indicator and title in a 320-wide cover: the title is measured within 250; the
    // indicator sits at (10,10), 20x20, and the title at x 40. The box is the title width plus 50:
    // 10 margin, 20 indicator, 10 gap and 10 on the right.
    if (indicator && (hasTitle || hasText)) {
        // Beside the indicator; a text without a title takes the first row's place with an
        // empty title.
        if (hasTitle && !hasText) {
            const CGSize t = measureTitle(cw - 70);
            indicator->setFrame(CGRectMake(10, 10, 20, 20));
            title->setFrame(CGRectMake(40, 10, t.width, t.height));
            boxSize = CGSizeMake(t.width + 50, t.height + 20);
        } else {
            const CGSize t = measureTitle(cw - 30);
            const CGSize x = measureText(cw - 70);
            const CGFloat w = std::max(t.width, x.width);
            // Centres the indicator on the rows: with a title height of 20 and a text height of
            // 36, the rows span 61 points from y 10, so the indicator's y is (61-20)/2+10 = 30.5.
            indicator->setFrame(CGRectMake(10, (t.height + x.height + 5 - 20) / 2 + 10, 20, 20));
            if (hasTitle) title->setFrame(CGRectMake(40, 10, w, t.height));
            // The text starts right under the title; with no title, t is zero and the text takes
            // the first row at y 10.
            text->setFrame(CGRectMake(40, t.height + 10, w, x.height + 5));
            // Height is the 10-point top margin, the title, the text plus 5, and the 10-point
            // bottom margin.
            boxSize = CGSizeMake(w + 50, t.height + x.height + 25);
        }
    } else if (indicator) {
        // The indicator alone, in a square box.
        indicator->setFrame(CGRectMake(15, 15, 20, 20));
        // 15 points of margin, the 20-point indicator, then 15 more, each way.
        boxSize = CGSizeMake(50, 50);
    } else if (hasTitle && hasText) {
        // Without an indicator, 10-point margins on each side leave cw-40 for the texts, and the
        // box is the wider one plus 20.
        const CGSize t = measureTitle(cw - 40);
        const CGSize x = measureText(cw - 40);
        const CGFloat w = std::max(t.width, x.width);
        title->setFrame(CGRectMake(10, 10, w, t.height));
        text->setFrame(CGRectMake(10, t.height + 10, w, x.height + 5));
        boxSize = CGSizeMake(w + 20, t.height + x.height + 20);
    } else if (hasTitle) {
        const CGSize t = measureTitle(cw - 40);
        title->setFrame(CGRectMake(10, 10, t.width, t.height));
        boxSize = CGSizeMake(t.width + 20, t.height + 20);
    } else if (hasText) {
        const CGSize x = measureText(cw - 40);
        // Text alone sits 5 points from the top in a box of its height plus 10, tighter than the
        // 10-point margins a title gets.
        text->setFrame(CGRectMake(10, 5, x.width, x.height));
        boxSize = CGSizeMake(x.width + 20, x.height + 10);
    } else {
        boxSize = box.frame().size;  // nothing to show: the box keeps its size
    }
    // The origin is zero here; centreInPanel then places the box from the panel's size.
    box.setFrame(CGRectMake(0, 0, boxSize.width, boxSize.height));
    centreInPanel(panel, box);
}

void CProgressViewPanelHelper::retainProgressViewPanel() {
    onMainThread([](CProgressViewPanelHelper& h) {
        // Only a shown panel with holds is counted up; a fading panel is no longer m_pvpanel, so
        // it is not revived.
        if (h.m_pvpanel && h.m_pvpanel->nCount() > 0) {
            h.m_pvpanel->setNCount(h.m_pvpanel->nCount() + 1);
        }
    });
}

void CProgressViewPanelHelper::releaseProgressViewPanel() {
    // Read when release is called, so a later setDelayReleaseTime leaves releases already asked
    // unchanged.
    const double delay = delayReleaseTime();
    if (delay <= 0) {
        // Zero or a negative delay releases at once, still on the main thread.
        onMainThread([](CProgressViewPanelHelper& h) { h.releaseProgressViewPanelOnMainThread(); });
        return;
    }
    auto me = self();
    if (!me) return;
    // Posted even on the main thread; the timer runs in the default mode only, so the
    // release waits while the user scrolls. The pending release keeps the helper alive.
    dispatchMainQueueAsync([me, delay] {
        auto timer = Timer::create(delay, false, [me](Timer& fired) {
            // The fired timer takes itself out of the pending list before releasing, so a later
            // force release does not invalidate it again; it is matched by address, since the
            // callback only gets a Timer reference.
            std::erase_if(me->m_pendingReleases, [&](const auto& t) { return t.get() == &fired; });
            me->releaseProgressViewPanelOnMainThread();
        });
        // Kept here so forceReleaseProgressViewPanel can invalidate it before it fires.
        me->m_pendingReleases.push_back(timer);
        RunLoop::main().addTimer(timer, RunLoopMode::Default);
    });
}

void CProgressViewPanelHelper::releaseProgressViewPanelOnMainThread() {
    onMainThread([](CProgressViewPanelHelper& h) {
        auto panel = h.m_pvpanel;
        if (!panel) return;
        // The count before the drop decides: with 2 holds it goes to 1 and the panel stays; with 1
        // it goes to 0 and the fade starts.
        const int before = panel->nCount();
        panel->setNCount(before - 1);
        if (before > 1) return;
        // The panel now belongs to its fade-out alone: a show meanwhile makes a new one.
        h.m_pvpanel.reset();
        UIView::animateWithDuration(
            kFadeDuration, [panel] { panel->setAlpha(0); },
            [panel](bool /*finished*/) {
                // The completion runs whether or not the fade finished: the panel leaves its
                // parent, tells the delegate it kept, then lets go of it.
                panel->removeFromSuperview();
                // A local copy, so the delegate outlives the call even though setDelegate(nullptr)
                // follows and may free the owner.
                auto delegate = panel->delegate();
                if (delegate) delegate->progressViewPanelDidRemove(*panel);
                panel->setDelegate(nullptr);
            });
    });
}

void CProgressViewPanelHelper::forceReleaseProgressViewPanel() {
    onMainThread([](CProgressViewPanelHelper& h) {
        // Nothing to do when no panel is shown; a panel already fading is left alone.
        if (!h.m_pvpanel || h.m_pvpanel->nCount() <= 0) return;
        // Moved out, then cleared, because a moved-from vector's contents are unspecified.
        auto pending = std::move(h.m_pendingReleases);
        h.m_pendingReleases.clear();
        for (const auto& timer : pending) timer->invalidate();
        // Forcing the count to 1 makes the following release drop it to 0 and start the fade at
        // once.
        h.m_pvpanel->setNCount(1);
        h.releaseProgressViewPanelOnMainThread();
    });
}

void CProgressViewPanelHelper::setText(const std::string& text) {
    onMainThread([text](CProgressViewPanelHelper& h) { h.setTextOnMainThread(text); });
}

void CProgressViewPanelHelper::setTextOnMainThread(const std::string& text) {
    // With no panel shown the text is dropped, not kept for a later show.
    if (!m_pvpanel) return;
    auto box = m_pvpanel->progressView();
    if (!box) return;
    if (const auto& label = box->text()) {
        const CGSize limit = CGSizeMake(kTextLimit, kTextLimit);
        const CGFloat oldWidth =
            NSStringExtend::wrapStringSizeWithFont(label->text(), label->font(), limit).width;
        const CGFloat newWidth =
            NSStringExtend::wrapStringSizeWithFont(text, label->font(), limit).width;
        // Only a change of more than 5 points in wrapped width relays out the box; a change in
        // height alone does not. The relayout uses the new text passed in, so it may come before
        // the label is updated.
        if (std::abs(oldWidth - newWidth) > 5) relayoutForText(*m_pvpanel, *box, text);
        label->setText(text);
    } else {
        auto created = makeTextLabel();
        created->setText(text);
        box->setText(created);
        // A new text label always needs a relayout, since the box has no room for it yet.
        relayoutForText(*m_pvpanel, *box, text);
    }
    updateBlurBackground();
}

void CProgressViewPanelHelper::relayoutForText(CProgressViewPanel& panel, CProgressView& box,
                                               const std::string& text) {
    const auto& title = box.title();
    // The title is measured within kTextLimit, not within the cover width.
    const CGSize t =
        title ? NSStringExtend::stringSizeWithFont(title->text(), title->font(), kTextLimit)
              : CGSizeZero;
    const CGSize x = NSStringExtend::wrapStringSizeWithFont(text, box.text()->font(),
                                                            CGSizeMake(kTextLimit, kTextLimit));
    const CGFloat w = std::max(t.width, x.width);
    // Always places the texts at x 40 and the box at width plus 50, whether or not there is an
    // indicator.
    if (title) title->setFrame(CGRectMake(40, 10, w, t.height));
    box.text()->setFrame(CGRectMake(40, t.height + 10, w, x.height + 5));
    if (const auto& indicator = box.activity()) {
        indicator->setFrame(CGRectMake(10, (t.height + x.height + 5 - 20) / 2 + 10, 20, 20));
    }
    box.setFrame(CGRectMake(0, 0, w + 50, t.height + x.height + 25));
    centreInPanel(panel, box);
}

// --- CGlobalProgressViewPanelHelper ---------------------------------------------------------

namespace {

// Function-local statics are built on first call with thread-safe initialisation, independent of
// the order in which globals start up.
std::mutex& sharedMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<CGlobalProgressViewPanelHelper>& sharedSlot() {
    static std::shared_ptr<CGlobalProgressViewPanelHelper> slot;
    return slot;
}

}  // namespace

std::shared_ptr<CGlobalProgressViewPanelHelper> CGlobalProgressViewPanelHelper::sharedHelper() {
    std::lock_guard lock(sharedMutex());
    // Returns a copy under the lock, so the caller keeps the helper even if the slot is reset
    // afterwards.
    return sharedSlot();
}

std::shared_ptr<CGlobalProgressViewPanelHelper> CGlobalProgressViewPanelHelper::sharedForShow() {
    std::lock_guard lock(sharedMutex());
    auto& slot = sharedSlot();
    // Counting under the same lock that progressViewPanelDidRemove takes means a show still posted
    // from a worker keeps the slot from being forgotten.
    if (!slot) slot = std::make_shared<CGlobalProgressViewPanelHelper>();
    ++slot->m_asked;
    return slot;
}

void CGlobalProgressViewPanelHelper::initWithActivity(bool activity, const std::string& title,
                                                      const std::string& text) {
    auto helper = sharedForShow();
    // The helper is its own delegate: its panel covers the root view and keeps the helper alive
    // through the panel's delegate pointer.
    helper->progressViewPanelHelperWithActivity(activity, title, text, helper);
}

void CGlobalProgressViewPanelHelper::initWithActivity(bool activity, const std::string& title,
                                                      const std::string& text,
                                                      double delayReleaseTime) {
    auto helper = sharedForShow();
    helper->progressViewPanelHelperWithActivity(activity, title, text, helper);
    // Set before releaseProgressViewPanel below reads it on the calling thread; the delay also
    // stays for later release calls.
    helper->setDelayReleaseTime(delayReleaseTime);
    {
        std::lock_guard lock(sharedMutex());
        // Takes back this call's own ask, since the release that follows belongs to it; the floor
        // of 0 keeps extra releases from driving the count negative.
        helper->m_asked = std::max(0, helper->m_asked - 1);
    }
    helper->releaseProgressViewPanel();
}

void CGlobalProgressViewPanelHelper::initWithTitle(const std::string& title) {
    // No indicator and an empty text, so only the title shows.
    initWithActivity(false, title, "", kNoticeDelay);
}

void CGlobalProgressViewPanelHelper::release() {
    std::shared_ptr<CGlobalProgressViewPanelHelper> helper;
    {
        std::lock_guard lock(sharedMutex());
        helper = sharedSlot();
        // Counted down under the lock before the release is posted, so progressViewPanelDidRemove
        // sees the lower count.
        if (helper) helper->m_asked = std::max(0, helper->m_asked - 1);
    }
    // Released outside the lock, as this may run inline on the main thread and reach
    // progressViewPanelDidRemove, which takes the same lock.
    if (helper) helper->releaseProgressViewPanel();
}

std::shared_ptr<UIView> CGlobalProgressViewPanelHelper::getProgressViewPanelParent(
    CProgressViewPanel& /*panel*/) {
    auto root = CViewBaseViewController::getRootViewController();
    // Without a root controller there is no parent, and the panel is never added to a view.
    return root ? root->view() : nullptr;
}

CGRect CGlobalProgressViewPanelHelper::getProgressViewPanelCoverRect(CProgressViewPanel& panel) {
    auto parent = getProgressViewPanelParent(panel);
    // The parent's bounds put the panel at its origin over the whole root view.
    return parent ? parent->bounds() : CGRectZero;
}

void CGlobalProgressViewPanelHelper::progressViewPanelDidRemove(CProgressViewPanel& /*panel*/) {
    // Called from the fade completion on the main thread, so reading pvpanel() here touches
    // main-thread state.
    std::lock_guard lock(sharedMutex());
    // Only this helper's own removal forgets it (a newer shared helper stays), and only when
    // no newer panel is shown or asked for (a show from a worker may still be on its way): a
    // panel shown while the last one faded must stay reachable by release, or it would cover
    // the whole screen for good.
    if (sharedSlot().get() == this && !pvpanel() && m_asked == 0) sharedSlot().reset();
}
