#pragma once
// The progress panel: a transparent cover over a rectangle its owner chooses that swallows
// every touch in it, with a small dark box in its middle holding an optional spinning
// indicator, a one-line title and a wrapped detail text.
//
// A CProgressViewPanelHelper shows one panel at a time and keeps a hold count on it, so
// that nested work shares the panel: it goes when the last hold is dropped. Releases may
// be delayed (a self-closing notice); a force release removes the panel at once and drops
// the delayed releases still pending. A panel that is fading out no longer belongs to its
// helper: a show meanwhile makes a new panel, and the fading one still tells its own
// delegate when it has gone.
//
// Any thread may call the helper's operations: the work runs on the main thread (inline
// there, else posted in order), so the caller never waits. Panels, boxes and hold counts
// are touched only on the main thread. Helpers are created with make_shared (pending
// releases keep them alive).

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UIActivityIndicatorView.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UIView.h"
#include "Value.h"

class CProgressViewPanel;
class Timer;

// Implemented by the panel's owner; every operation is sent.
class CProgressViewPanelDelegate {
public:
    virtual ~CProgressViewPanelDelegate() = default;
    // The user touched the box.
    virtual void touchProgressViewPanel(CProgressViewPanel& panel) = 0;
    // The view the panel is added to.
    virtual std::shared_ptr<UIView> getProgressViewPanelParent(CProgressViewPanel& panel) = 0;
    // The panel's frame in that view; its width also limits the texts.
    virtual CGRect getProgressViewPanelCoverRect(CProgressViewPanel& panel) = 0;
    // The panel has faded out and left its parent.
    virtual void progressViewPanelDidRemove(CProgressViewPanel& panel) = 0;
};

// The dark box. Each part is a subview exactly while its property is set.
class CProgressView : public UIView {
public:
    using UIView::UIView;
    std::string className() const override { return "CProgressView"; }

    const std::shared_ptr<UIActivityIndicatorView>& activity() const { return m_activity; }
    const std::shared_ptr<UILabel>& title() const { return m_title; }
    const std::shared_ptr<UILabel>& text() const { return m_text; }
    // Declared for a blurred backdrop; nothing fills it.
    const std::shared_ptr<UIImageView>& blurImageView() const { return m_blurImageView; }

    // Each puts the part in as a subview (none: takes the old one out and clears it).
    void setActivity(std::shared_ptr<UIActivityIndicatorView> activity);
    void setTitle(std::shared_ptr<UILabel> title);
    void setText(std::shared_ptr<UILabel> text);

private:
    template <class T>
    void replacePart(std::shared_ptr<T>& slot, std::shared_ptr<T> part);

    std::shared_ptr<UIActivityIndicatorView> m_activity;
    std::shared_ptr<UILabel> m_title;
    std::shared_ptr<UILabel> m_text;
    std::shared_ptr<UIImageView> m_blurImageView;
};

// The transparent cover. It keeps its delegate (the owner) alive until it has told it of
// its removal, so an owner that lets go of everything still hears the end of its panel.
class CProgressViewPanel : public UIView {
public:
    using UIView::UIView;
    std::string className() const override { return "CProgressViewPanel"; }

    std::shared_ptr<CProgressView> progressView() const { return m_progressView.lock(); }
    void setProgressView(const std::shared_ptr<CProgressView>& box) { m_progressView = box; }
    int nCount() const { return m_nCount; }
    void setNCount(int count) { m_nCount = count; }
    const std::shared_ptr<CProgressViewPanelDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<CProgressViewPanelDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

    // A touch in the box reaches the delegate; no touch on the panel goes further.
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet&, UIEvent*) override {}
    void touchesEnded(const UITouchSet&, UIEvent*) override {}
    void touchesCancelled(const UITouchSet&, UIEvent*) override {}

private:
    // The box is kept by being a subview.
    std::weak_ptr<CProgressView> m_progressView;
    int m_nCount = 0;
    std::shared_ptr<CProgressViewPanelDelegate> m_delegate;
};

class CProgressViewPanelHelper : public Object {
public:
    static constexpr double kFadeDuration = 0.3;
    // The widest the texts are laid out in a relayout by setText.
    static constexpr CGFloat kTextLimit = 280;

    CProgressViewPanelHelper() = default;
    std::string className() const override { return "CProgressViewPanelHelper"; }

    // Shows a new panel with one hold, or adds a hold to the panel shown; then sets the
    // box's parts (empty texts remove theirs) and lays the box out.
    void progressViewPanelHelperWithActivity(
        bool activity, const std::string& title, const std::string& text,
        const std::shared_ptr<CProgressViewPanelDelegate>& delegate);
    // One more hold on the panel shown; nothing when none.
    void retainProgressViewPanel();
    // Drops one hold, delayReleaseTime seconds later when that is above 0.
    void releaseProgressViewPanel();
    // Drops one hold now; the last hold starts the fade-out.
    void releaseProgressViewPanelOnMainThread();
    // Removes the panel whatever its count, and drops the pending delayed releases.
    void forceReleaseProgressViewPanel();
    // Replaces the detail text of the panel shown.
    void setText(const std::string& text);

    // The panel shown (main thread); none while none is shown or once it began fading.
    std::shared_ptr<CProgressViewPanel> pvpanel() const { return m_pvpanel; }
    double delayReleaseTime() const { return m_delayReleaseTime.load(); }
    void setDelayReleaseTime(double seconds) { m_delayReleaseTime.store(seconds); }

    // Hooks for a blurred backdrop; they do nothing.
    virtual void updateBlurBackground() {}
    static void setBlurBackground(bool /*blur*/) {}

private:
    // The helper as a shared pointer for work posted elsewhere; none when not so owned.
    std::shared_ptr<CProgressViewPanelHelper> self();
    // Runs the work on the main thread with the helper kept alive until it has run.
    void onMainThread(std::function<void(CProgressViewPanelHelper&)> work);

    void showOnMainThread(bool activity, const std::string& title, const std::string& text,
                          const std::shared_ptr<CProgressViewPanelDelegate>& delegate);
    void setTextOnMainThread(const std::string& text);
    // Lays the box out by which parts it has, within the cover width, and centres it.
    void layoutBox(CProgressViewPanel& panel, CProgressView& box, CGFloat coverWidth);
    // The relayout of setText: always beside the indicator, within kTextLimit.
    void relayoutForText(CProgressViewPanel& panel, CProgressView& box, const std::string& text);

    std::shared_ptr<CProgressViewPanel> m_pvpanel;
    // Delayed releases scheduled on the main run loop (main thread only).
    std::vector<std::shared_ptr<Timer>> m_pendingReleases;
    // Set from any thread.
    std::atomic<double> m_delayReleaseTime{0};
};

// A panel over the whole root screen, shown through class operations on one shared
// helper that is its own delegate. The shared helper is made on first use and forgotten
// when its panel has gone, so the next call makes a new one.
class CGlobalProgressViewPanelHelper : public CProgressViewPanelHelper,
                                       public CProgressViewPanelDelegate {
public:
    static constexpr double kNoticeDelay = 1.5;

    std::string className() const override { return "CGlobalProgressViewPanelHelper"; }

    // Shows or updates the panel.
    static void initWithActivity(bool activity, const std::string& title, const std::string& text);
    // Shows, sets the release delay (kept for later releases) and releases at once.
    static void initWithActivity(bool activity, const std::string& title, const std::string& text,
                                 double delayReleaseTime);
    // A title alone, closing after kNoticeDelay.
    static void initWithTitle(const std::string& title);
    static void release();
    // The shared helper now; none before first use or after its panel went.
    static std::shared_ptr<CGlobalProgressViewPanelHelper> sharedHelper();

    void touchProgressViewPanel(CProgressViewPanel& /*panel*/) override {}
    // The root screen's view.
    std::shared_ptr<UIView> getProgressViewPanelParent(CProgressViewPanel& panel) override;
    // That view's bounds (zero without one).
    CGRect getProgressViewPanelCoverRect(CProgressViewPanel& panel) override;
    void progressViewPanelDidRemove(CProgressViewPanel& panel) override;

private:
    // The shared helper with one more show asked of it.
    static std::shared_ptr<CGlobalProgressViewPanelHelper> sharedForShow();

    // Shows asked through the class operations and not yet released, counted when asked
    // (a show from a worker runs later on the main thread). Guarded by the shared slot's lock.
    int m_asked = 0;
};
