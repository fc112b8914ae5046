#pragma once
// The base of every screen.
//
// Screens nest as plain subviews: a child screen of screen S is a screen whose view is a
// direct subview of S's view, the top child being the last such subview. S keeps its
// children alive in its kept list; the add operations put a child in the list and its view
// into S's view, deallocViewController undoes both. Plain views (bars, panels, badges) may
// sit among the child views: the searches for screens pass them over, the searches by tag
// or index look at every subview. The owning screen of a view is the controller whose view
// it is; a screen's container is the owning screen of its view's superview.
//
// Switching:
// - by view id through the hooks switchViewNext / switchViewPrev / tapSwitchView, which
//   containers override with their own tables of ids;
// - tap switching (tapSwitchViewWithFactory): siblings shown one at a time, an existing
//   one brought to the top or a new one made by a factory;
// - slides of kSlideDuration on the clock: a pushed screen comes in from the right over the
//   previous one, which moves left and is hidden; a pop slides the top screen out to the
//   right, drops it and any screens between, and may hand a return value to the screen
//   that reappears. During a slide the container's view takes no touches.
// The hooks of each switch are called in a fixed order (see each operation).
//
// Screens are created with make_shared (the kept lists and the slides hold them by
// std::shared_ptr) and used on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CCustomNavigationBarItemContent.h"
#include "CProgressViewPanelHelper.h"
#include "CProgressViewPanelHost.h"
#include "CQueueDictionary.h"
#include "CSwitchViewParam.h"
#include "CVclClass.h"
#include "NotificationCenter.h"
#include "UIBarButtonItem.h"
#include "UIGestureRecognizer.h"
#include "UIViewController.h"
#include "Value.h"

class CCustomNavigationBar;
class UILabel;
class CPanToPrevVclGestureRecognizer;
class GestureRecognizerVclDelegate;

// The kinds of slide. Any other value moves nothing and sends no move hooks (only the
// blocks run and the interaction lock is taken and lifted).
enum VclSwitchAnimationType : int {
    VclSwitchAnimationNext = 0,
    VclSwitchAnimationPrev = 1,
};

// The program's notification of a keyboard whose height changes while it stays up (user
// info: that of the will-show notification).
inline constexpr const char* kKeyboardFrameWillChangeNotification = "KBWFC";

class CViewBaseViewController : public UIViewController,
                                public CProgressViewPanelDelegate,
                                public CProgressViewPanelHost,
                                public UIGestureRecognizerDelegate {
public:
    using Ptr = std::shared_ptr<CViewBaseViewController>;
    using ParamPtr = std::shared_ptr<CSwitchViewParam>;
    using ViewPtr = std::shared_ptr<UIView>;
    // The screens of one slide, top first; the last is the target at the far end.
    using SlideBlock = std::function<void(const std::vector<Ptr>& screens)>;
    // Makes the screen of a view id, or none.
    using TapFactory = std::function<Ptr(int32_t vclId, const ParamPtr& param)>;
    // The screen now on top (or none) and the one that was on top (or none).
    using TapCompletion = std::function<void(const Ptr& now, const Ptr& previous)>;

    static constexpr double kSlideDuration = 0.3;
    // What the index searches answer when nothing matches.
    static constexpr int kNotFound = 2147483647;

    // A screen whose view gets the frame (the application frame for a zero frame). The
    // parameter's numbers and GUID are copied; its list is shared when it holds entries.
    // The parameter itself is kept for the screen's life.
    explicit CViewBaseViewController(CGRect frame = CGRect{}, ParamPtr param = nullptr);
    ~CViewBaseViewController() override;

    std::string className() const override { return "CViewBaseViewController"; }

    // --- Fields ----------------------------------------------------------------------
    const ParamPtr& param() const { return _param; }
    const std::shared_ptr<CCustomNavigationBar>& navBar() const { return _navBar; }
    const std::shared_ptr<CCustomNavigationBarItemContent>& centerItem() const {
        return _centerItem;
    }
    const std::shared_ptr<CCustomNavigationBarItemContent>& lbtnItem() const { return _lbtnItem; }
    const std::shared_ptr<CCustomNavigationBarItemContent>& rbtnItem() const { return _rbtnItem; }
    int32_t prevVclID() const { return _prevVclID; }
    void setPrevVclID(int32_t id) { _prevVclID = id; }
    int32_t vclType() const { return _vclType; }
    void setVclType(int32_t type) { _vclType = type; }
    const _GUID& vclID() const { return _vclID; }
    void setVclID(const _GUID& id) { _vclID = id; }
    const std::shared_ptr<CQueueDictionary>& qdParam() const { return _qdParam; }
    void setQdParam(std::shared_ptr<CQueueDictionary> list) { _qdParam = std::move(list); }
    float nKboffSet() const { return _nKboffSet; }
    const std::shared_ptr<UITapGestureRecognizer>& screenTap() const { return _screenTap; }
    // The kept list of child screens.
    const std::vector<Ptr>& arVclmaintain() const { return _arVclmaintain; }
    bool bKbvisible() const { return _bKbvisible; }
    const std::shared_ptr<CProgressViewPanelHelper>& progressViewHelper() const {
        return _progressViewHelper;
    }

    // --- View ------------------------------------------------------------------------
    // initVCLView when the screen was given a frame, else the default view.
    void loadView() override;
    // A plain white view of the screen's frame.
    virtual void initVCLView();
    virtual void initViewDidLoad() {}

    // --- Child screens ----------------------------------------------------------------
    void addVclToMaintain(const Ptr& screen);
    // Removes every occurrence.
    void removeVclFromMaintain(const Ptr& screen);
    // The screen's view on top of this view's subviews, and the screen kept.
    void addViewController(const Ptr& screen);
    // addViewController, then the screen's viewControllerDidTapAppear.
    void addAppearViewController(const Ptr& screen);
    // The first screen's view just below the second's, and the first kept.
    void inseretViewController(const Ptr& screen, const Ptr& belowViewController);
    // viewControllerWillDestoryAppear, its view removed, then dropped from the kept list
    // (released last).
    void deallocViewController(const Ptr& screen);
    // The first child (from the bottom) exactly of the class; nothing when none.
    void deallocViewControllerWithVclClass(const CVclClass* vclClass);
    // Every child among the subviews, then every screen still kept; the list ends empty.
    void deallocAllViewController();
    void removeViewControllerWithView(const UIView* view);
    void removeViewControllerWithViewTag(long tag);
    void removeViewControllerWithViewIndex(int index);
    // Every child above the first subview with the tag (that one and plain views stay).
    void removeViewControllerToEndFromViewTag(long tag);

    // --- Searches (none, or kNotFound, when nothing matches) --------------------------
    ViewPtr findViewWithTag(long tag);
    ViewPtr findViewWithIndex(int index);
    int findViewIndexWithTag(long tag);
    Ptr findViewControllerWithViewTag(long tag);
    // The controller whose view this is; none for no view or a view of no controller.
    static std::shared_ptr<UIViewController> findViewControllerWithView(const UIView* view);
    // The top child screen (plain views above it passed over); none without one.
    virtual Ptr getTopViewController();
    // The owning screen of the first subview; none when there is none or it has none.
    Ptr getBottomViewController();
    // The screen holding this screen's view; none.
    Ptr superViewController();
    static bool isTopViewController(const Ptr& screen);
    static bool isBottomViewController(const Ptr& screen);
    // Each child screen among the subviews, bottom to top.
    void enumFindViewController(const std::function<void(const Ptr& screen)>& block);
    // Depth first below this screen: each child's own search first (grandchildren before
    // children), then this screen; the block hears those of the class or a subclass.
    void enumFindKindOfViewController(const CVclClass* vclClass,
                                      const std::function<void(const Ptr& screen)>& block);

    // --- Memory warnings ---------------------------------------------------------------
    // While set, screens skip the default memory-warning handling.
    static void handlerMemoryWarning(bool handled);
    void didReceiveMemoryWarning() override;
    void addMemoryWarningObserver();
    void removeMemoryWarningObserver();
    // A tap container's answer: the top child hears receiveMemoryWarning, every other
    // child is deallocated.
    void tapVclMemoryWarningOperation();
    virtual void receiveMemoryWarning() {}

    // --- Orientation (program-wide) ----------------------------------------------------
    static int getCurrentOrientation();
    static void setCurrentOrientation(int orientation);
    // Sets the code's bit (1 → bit 0, 2 → bit 1, 3 → bit 3, 4 → bit 2); any other code
    // clears the mask.
    static void setSupportOrientation(int orientation);
    // The code's bit; false for any other code.
    static bool getSupportOrientation(int orientation);
    bool shouldAutorotate() const override { return false; }

    // --- Gestures ----------------------------------------------------------------------
    // Replaces the screen-tap recogniser by a new, disabled one on the view.
    void initScreenTap(UIView* view);
    virtual void screenTapGestureRecognizer(UIGestureRecognizer& /*recognizer*/) {}
    // A swipe to the right on the view goes back (barLeftBtnClick with no sender).
    void initSwipeToPrevViewController(UIView* view);

    // --- Navigation bar ----------------------------------------------------------------
    // The bar is 44 high at VclContentStartY, as wide as the view, with one item: a centre
    // (a text shown as a title label, or a view; an empty text or nil: none) and the left
    // and right views the block gives for positions 0 and 1. Button types are those of
    // CCustomButtonEx: 1 a text button, 8 an image button; any other code gives none.
    static constexpr CGFloat kNavigationBarHeight = 44;
    static constexpr CGFloat kBarButtonHeight = 34;
    static constexpr CGFloat kBarTextButtonWidth = 48;
    static constexpr CGFloat kBarTitleFontSize = 19;
    static constexpr int kBarTextButton = 1;
    static constexpr int kBarImageButton = 8;
    using MenuItemBlock = std::function<std::shared_ptr<UIView>(int position)>;

    // Where content starts below the status bar: 0 before system 7 or while the root screen
    // (or what it presents) hides the status bar; else the status bar's extent.
    static CGFloat VclContentStartY();
    void createNavigationBar(const Value& centre, int leftBtnType, int rightBtnType);
    // A text button for each non-empty text, titled with it.
    void createNavigationBar(const Value& centre, const std::string& leftBtnText,
                             const std::string& rightBtnText);
    // The same, the left button dressed as the right one (its backgrounds, no title inset).
    void createTitleBar(const Value& centre, int leftBtnType, int rightBtnType);
    void createTitleBar(const Value& centre, const std::string& leftBtnText,
                        const std::string& rightBtnText);
    void createMemuBar(const Value& centre, const MenuItemBlock& createMenuItem);
    // The title of the bar's centre; a centre that is not yet a title label becomes one.
    void setNavigationBarTitle(const std::string& title);
    static std::shared_ptr<UIBarButtonItem> createFlexibleLine();
    static std::shared_ptr<UIBarButtonItem> createToolBarButtonCustomView(
        std::shared_ptr<UIView> view);
    virtual void barRightBtnClick(Object* /*sender*/) {}
    // Pops one screen in the current main container when there is one, else pops this
    // screen from its own container.
    virtual void barLeftBtnClick(Object* sender);
    // The alpha of the bar items' views that exist.
    virtual void setNavigationBarItemsAlpha(double alpha);
    // The current main container's pop, filled by the main container's layer: answers
    // whether a main container existed (and popped).
    using MainContainerPop = std::function<bool()>;
    static void setMainContainerPop(MainContainerPop pop);

    // --- Keyboard ---------------------------------------------------------------------
    // Observes the keyboard's will-show, did-show and will-hide and (from system 5) "KBWFC".
    void addKeyboardObserver();
    void removeKeyboardObserver();
    void observerKeyboardWillShow(const Notification& notification);
    void observerKeyboardDidShow(const Notification& notification);
    void observerKeyboardWillHide(const Notification& notification);
    void observerkeyboardFrameWillChange(const Notification& notification);
    // The bookkeeping; screens call these first and lay out only when they answer true,
    // reading nKboffSet. A height change while the keyboard stays up answers false here and
    // posts "KBWFC", which reaches keyboardFrameWillChange.
    virtual bool keyboardWillShow(const Notification& notification);
    // The keyboard moved without changing its height.
    virtual bool keyboardDidShow(const Notification& notification);
    virtual bool keyboardWillHide(const Notification& notification);
    virtual bool keyboardFrameWillChange(const Notification& notification);
    // Whoever is first responder resigns.
    static void closeKeyBoard();

    // --- Progress panel (any thread; the work runs on the main thread) -------------------
    static constexpr const char* kDefaultProgressTitle = "数据更新中";
    // Disables the right button, shows the panel (or adds a hold) with an indicator and the
    // title, then runs the block.
    void beginProgressViewPanel(const std::string& title, std::function<void()> complete);
    void beginProgressViewPanel(const std::string& title);
    void beginProgressViewPanel() override;
    // One more hold, on the calling thread.
    void retainProgressViewPanel();
    // Drops a hold, then runs the block; when the panel has gone both buttons are enabled.
    void endProgressViewPanel(std::function<void()> complete);
    void endProgressViewPanel() override;
    void setProgressViewPanelReleaseDelayTime(double seconds) override;
    void setProgressViewPanelText(const std::string& text);

    void touchProgressViewPanel(CProgressViewPanel& /*panel*/) override {}
    std::shared_ptr<UIView> getProgressViewPanelParent(CProgressViewPanel& panel) override;
    // The view below the bar (the whole view without one).
    CGRect getProgressViewPanelCoverRect(CProgressViewPanel& panel) override;
    void progressViewPanelDidRemove(CProgressViewPanel& panel) override;

    // --- Switching by view id (hooks for containers) ----------------------------------
    virtual void switchViewNext(int32_t /*vclId*/, const ParamPtr& /*param*/) {}
    virtual void switchViewPrev(int32_t /*vclId*/, const ParamPtr& /*param*/) {}
    virtual void tapSwitchView(int32_t /*vclId*/, const ParamPtr& /*param*/) {}

    // --- Tap switching ----------------------------------------------------------------
    // The child with the view id comes to the top:
    // - already on top: it hears viewControllerTapStillAppear; completion(it, it);
    // - a hidden sibling: its view and the top child's change places; the top child hears
    //   viewControllerDidTapDisappear, it viewControllerDidTapReAppear; completion(it, top);
    // - none: the factory makes one (none: completion(none, top)); it is kept, its
    //   prevVclID becomes this view's tag, its view is tagged with the id and put on top;
    //   it hears viewControllerDidTapAppear, the old top viewControllerDidTapDisappear;
    //   completion(new, top).
    // The parameter reaches only a new screen. Both blocks are required.
    void tapSwitchViewWithFactory(int32_t vclId, const ParamPtr& param,
                                  const TapFactory& viewController,
                                  const TapCompletion& completion);

    // --- Slide push ---------------------------------------------------------------------
    // The container keeps the screen, puts its view on top and slides it in: will block →
    // leaving viewControllerWillMoveCenterToLeft → new viewControllerWillMoveRightToCenter
    // → kSlideDuration → leaving viewControllerDidMoveCenterToLeft → new
    // viewControllerDidMoveRightToCenter → done block.
    static void moveSwitchViewNextParentViewController(const Ptr& container, const Ptr& screen,
                                                       const SlideBlock& willCompletion = nullptr,
                                                       const SlideBlock& completion = nullptr);
    // The same in this screen's container.
    void moveSwitchViewNext(const Ptr& screen);
    // The same, and this screen is deallocated from the container once the slide is done.
    void moveSwitchViewNextAndDeallocSelf(const Ptr& screen);

    // --- Slide pop ----------------------------------------------------------------------
    // Goes back by prevCount screens (clamped to the bottom screen): will block (the
    // target hears recvNextVCLReturnParam with a non-nil return value) → leaving
    // viewControllerWillMoveCenterToRight → each screen between
    // viewControllerWillMoveDestoryAppear and removed → target
    // viewControllerWillMoveLeftToCenter → kSlideDuration → leaving
    // viewControllerDidMoveCenterToRight → target viewControllerDidMoveLeftToCenter → the
    // leaving screen deallocated. Nothing with fewer than two child screens or a count of 0.
    static void moveSwitchViewPrev(const Ptr& container, unsigned prevCount, const Value& param);
    static void moveSwitchViewPrev(const Ptr& container, const Value& param);
    static void moveSwitchViewPrev(const Ptr& container);
    // One screen back in this screen's container.
    void moveSwitchViewPrev();
    void moveSwitchViewPrevWithParam(const Value& param);
    // Back to the topmost child exactly of the class; nothing when none or it is on top.
    static void moveSwitchViewPrevPrevVclCls(const Ptr& container, const CVclClass* vclClass,
                                             const Value& param);
    // Whether a pop slide is taking this screen out now (from its will hooks until its done
    // block has run). A second pop of a screen that is leaving does nothing: sliding the same
    // two screens again would move the one below a second width away, off the screen.
    bool isSlidingOut() const { return _slidingOut; }

    // --- Slide animation ----------------------------------------------------------------
    // The slide between views[current] (top) and views[previous] (target), both views of
    // screens; nothing when current - previous is below 1.
    void animationShowViewController(int type, const std::vector<ViewPtr>& views, int current,
                                     int previous, const SlideBlock& willCompletion,
                                     const SlideBlock& completion);
    // Between the two top child screens; nothing with fewer than two.
    void animationShowViewController(int type, const SlideBlock& willCompletion,
                                     const SlideBlock& completion);
    // Between the last two views of the array; nothing with fewer than two.
    void animationShowViewController(int type, const std::vector<ViewPtr>& views,
                                     const SlideBlock& willCompletion,
                                     const SlideBlock& completion);
    // Indexes of this view's subviews (plain views included).
    void animationShowViewController(int type, int current, int previous,
                                     const SlideBlock& willCompletion,
                                     const SlideBlock& completion);

    // --- Root and top -------------------------------------------------------------------
    // The key window's root when it is a screen; else the root of the application
    // delegate's window (or the key window's root); else the root of the first window whose
    // root is a screen; else none.
    static std::shared_ptr<UIViewController> getRootViewController();
    // From the root, the top child followed down as far as it goes (the root itself when it
    // has no child screen, or is no screen).
    static std::shared_ptr<UIViewController> getTopViewControllerFromRoot();
    // The topmost screen presented over the root's window, by the root or by any screen
    // under it (the root itself when nothing is presented). Popup menus, drop views and action
    // sheets go on its view, so that they show above everything and take the taps, as on the phone.
    static std::shared_ptr<UIViewController> getTopmostPresentedViewController();

    // --- Switching hooks ------------------------------------------------------------------
    virtual void viewControllerDidTapAppear() {}
    // Shows the view.
    virtual void viewControllerDidTapReAppear();
    // Hides the view.
    virtual void viewControllerDidTapDisappear();
    virtual void viewControllerWillDestoryAppear() {}
    virtual void viewControllerTapStillAppear() {}
    // Hides the view.
    virtual void viewControllerDidMoveCenterToLeft();
    virtual void viewControllerDidMoveRightToCenter() {}
    virtual void viewControllerDidMoveCenterToRight() {}
    virtual void viewControllerDidMoveLeftToCenter() {}
    virtual void viewControllerWillMoveCenterToLeft() {}
    virtual void viewControllerWillMoveRightToCenter() {}
    virtual void viewControllerWillMoveCenterToRight() {}
    // Shows the view.
    virtual void viewControllerWillMoveLeftToCenter();
    virtual void viewControllerWillMoveDestoryAppear() {}
    virtual void recvNextVCLReturnParam(const Value& /*param*/) {}

    // --- Pan to previous (CViewBaseViewController+PanToPrev.cpp) ------------------------
    // Dragging this screen to the right uncovers the screen below it in the container;
    // letting go at kCloseDistance or more closes this screen (the container drops it),
    // else it slides back. Drags that move no screens go to the transform delegate.
    void initPanToPrevViewController(const Ptr& container,
                                     std::weak_ptr<GestureRecognizerVclDelegate> transformDelegate);
    virtual void initPanToPrevViewController(const Ptr& container);
    // Whether a touch may start the drag; the point is this view's origin in its
    // superview's space. Yes in the base.
    virtual bool vclCanPanToPrevVcl(CGPoint point);
    // Switches the pan-to-previous recognisers of the root's first-level screens.
    static void enablePanToPrevVclGestureRecognizer(bool enable);
    // As recogniser delegate: only a pan-to-previous recogniser gets touches, and only
    // while this screen sits at the left edge (or a drag is under way) and allows it.
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer,
                                             UITouch& touch) override;
    // A pan-to-previous recogniser begins only when the finger has moved right.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;
    // The recogniser's action.
    virtual void PanToPrevGestureRecognizer(CPanToPrevVclGestureRecognizer& recognizer);
    // Sent to the top screen once per drag, when the drag first moves screens.
    virtual void gestureRecognizerVclWillMoveClose(const Ptr& /*screen*/) {}

protected:
    // This screen as a shared pointer; none while it is not owned by one.
    Ptr self();
    // The child screens' views among the subviews, bottom to top.
    std::vector<ViewPtr> screenViews();

    ParamPtr _param;
    std::shared_ptr<CCustomNavigationBar> _navBar;
    std::shared_ptr<CCustomNavigationBarItemContent> _centerItem;
    std::shared_ptr<CCustomNavigationBarItemContent> _lbtnItem;
    std::shared_ptr<CCustomNavigationBarItemContent> _rbtnItem;
    int32_t _vclType = 0;
    int32_t _prevVclID = 0;
    _GUID _vclID;
    std::shared_ptr<CQueueDictionary> _qdParam;
    bool _bKbvisible = false;
    float _nKboffSet = 0;
    std::shared_ptr<UITapGestureRecognizer> _screenTap;
    std::vector<Ptr> _arVclmaintain;
    CGRect _viewFrame{};
    std::shared_ptr<CProgressViewPanelHelper> _progressViewHelper;

private:
    bool _slidingOut = false;

    // A bar button of the type for position 0 (left) or 1 (right); none for other types.
    std::shared_ptr<UIView> createBarButton(int type, int position);
    // The title label of the bar's centre.
    static std::shared_ptr<UILabel> makeTitleLabel(const std::string& title);
    // Runs the work on the main thread, the screen kept alive until it has run.
    void onMainThread(std::function<void(CViewBaseViewController&)> work);

    // The subviews now (a copy: the operations change the list while they walk it); none
    // while the view is not loaded.
    std::vector<ViewPtr> subviewsSnapshot() const;
};

// The screen whose view this is; none for a plain view or a controller that is no screen.
CViewBaseViewController::Ptr screenOfView(const UIView* view);
