// The pull-to-refresh header as a person meets it: dragging a window's scroll view (or
// table) down, letting go, and the owner ending the refresh; with the launch skin and
// without.

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "CAAnimation.h"
#include "CRefreshHeaderView.h"
#include "CRefreshScrollView.h"
#include "CUIStyleSkin.h"
#include "CViewBaseViewController.h"
#include "HostScript.h"
#include "Snapshot.h"
#include "UIActivityIndicatorView.h"
#include "ViewsTestSupport.h"

namespace {

using Op = CRefreshHeaderViewDelegateOp;

// Delegate that counts every callback the header makes, so a test can tell how often the header
// asked for the update time, began a refresh or ended one, and can hand back a chosen lastUpdate.
class HeaderOwner : public CRefreshHeaderViewDelegate {
public:
    // The default list names all three ops, and setResponds registers them; a test that passes
    // fewer ops makes a delegate that answers only those.
    explicit HeaderOwner(std::initializer_list<Op> ops = {Op::LastUpdateTime, Op::BeginRefreshing,
                                                          Op::RefreshingEnded}) {
        setResponds(ops);
    }
    // Hands back lastUpdate, which starts as an empty Value; tests set it before endRefreshing so
    // that the title line shows it.
    Value refreshHeaderViewLastUpdateTime(CRefreshHeaderView&) override {
        ++asked;
        return lastUpdate;
    }
    void refreshHeaderViewBeginRefreshing(CRefreshHeaderView&) override { ++begun; }
    void refreshHeaderViewRefreshingEnded(CRefreshHeaderView&) override { ++ended; }

    Value lastUpdate;
    // Counts calls to refreshHeaderViewLastUpdateTime; endRefreshing is expected to raise it by
    // exactly one.
    int asked = 0;
    int begun = 0;
    int ended = 0;
};

// Each test builds its own window content through build(), so the owner must be set or replaced
// before build() runs: the header takes it at construction.
class RefreshHeaderTest : public ViewsTest {
protected:
    // A 320 × 480 scroll view in the window with a header of its own.
    void build(bool launchSkin, CGRect scrollFrame = CGRectMake(0, 0, 320, 480)) {
        // The launch skins are registered before the header exists, so the new header takes their
        // settings; tests that register earlier themselves and pass false still get skinned
        // headers.
        if (launchSkin) registerLaunchStyleSkins();
        scroll = std::make_shared<UIScrollView>(scrollFrame);
        // Lets the content be pulled down past its top edge, which is the gesture the header
        // watches.
        scroll->setAlwaysBounceVertical(true);
        // Content of 1000 points is taller than the 480-point view, so offsets below zero are a
        // pull past the top.
        scroll->setContentSize(CGSizeMake(320, 1000));
        window->addSubview(scroll);
        // owner may be null here; NoDelegateNoSkinNoCrash resets it before calling build.
        header = std::make_shared<CRefreshHeaderView>(owner);
        scroll->addSubview(header);
        // Settles the header's frames so that the creation tests can read them at once.
        header->layoutIfNeeded();
    }
    std::string status() const { return header->stateLable()->text(); }
    // The finger moves the content to the offset.
    void pullTo(CGFloat y) { scroll->dragTo(CGPointMake(0, y)); }
    // The finger lifts; the bounce is stopped so that the test moves the content itself.
    void lift() {
        // Zero velocity, then stopScrolling halts the bounce, so the offset stays where the finger
        // left it and each later moveTo is one single offset change the header sees.
        scroll->endDrag(CGPointMake(0, 0));
        scroll->stopScrolling();
    }
    // One offset change with no drag in progress, as one frame of a bounce would give.
    void moveTo(CGFloat y) { scroll->setContentOffset(CGPointMake(0, y)); }

    // A fresh owner per test, so its counters start at zero.
    std::shared_ptr<HeaderOwner> owner = std::make_shared<HeaderOwner>();
    std::shared_ptr<UIScrollView> scroll;
    std::shared_ptr<CRefreshHeaderView> header;
};

// For a pure rotation by θ, a = cos θ and b = sin θ, so atan2(b, a) yields θ in (−π, π]; a half
// turn can come out as π or −π, which is why callers take fabs.
double rotationOf(const UIView& view) {
    const CGAffineTransform t = view.transform();
    return std::atan2(t.b, t.a);
}

TEST_F(RefreshHeaderTest, CreationWithoutTheLaunchSkin) {
    build(false);
    // Placed just above the content, as big as the scroll view.
    EXPECT_EQ(header->frame(), CGRectMake(0, -480, 320, 480));
    // The 60-point strip fills the bottom of the header (420 = 480 − 60); the space above it is
    // the brand area.
    EXPECT_EQ(header->headContentView()->frame(), CGRectMake(0, 420, 320, 60));
    EXPECT_EQ(header->brandContentView()->frame(), CGRectMake(0, 0, 320, 420));
    EXPECT_EQ(status(), "下拉刷新");
    // No update time has been set and the owner's lastUpdate is empty; LastUpdateLineAndPrefix
    // shows that an empty Value prints the same line as Date{0}.
    EXPECT_EQ(header->titleLable()->text(), "最近更新：1970-01-01 08:00:00");
    EXPECT_FALSE(header->hiddenTitle());
    EXPECT_EQ(header->presentType(), 0u);
    EXPECT_FALSE(header->endRefreshingImmediately());
    // With no skin images, the refreshing view is an activity indicator that stays hidden and
    // still until a refresh starts.
    auto* spinner = dynamic_cast<UIActivityIndicatorView*>(header->refreshingView().get());
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->frame().size, CGSizeMake(20, 20));
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_LE(header->refreshIndicatorView()->frame().size.width, 40);
    // The refreshing view sits on the indicator; title shown: the title under the status.
    EXPECT_EQ(header->refreshingView()->center(), header->refreshIndicatorView()->center());
    EXPECT_LT(header->stateLable()->frame().origin.y, header->titleLable()->frame().origin.y);
    EXPECT_EQ(header->titleLable()->frame().origin.x,
              CGRectGetMaxX(header->refreshIndicatorView()->frame()) + 20);
}

TEST_F(RefreshHeaderTest, CreationWithTheLaunchSkin) {
    build(true);
    // The launch skin switches placement, the immediate end, both animation types, the title and
    // the alignment all at once.
    EXPECT_EQ(header->presentType(), 1u);
    EXPECT_TRUE(header->endRefreshingImmediately());
    EXPECT_EQ(header->refreshIndicatorAnimatedType(), 1u);
    EXPECT_EQ(header->refreshingAnimatedType(), 1u);
    EXPECT_TRUE(header->hiddenTitle());
    EXPECT_EQ(header->stateTextAlignment(), NSTextAlignment::Left);
    // Title hidden: the status line beside the indicator, centred in the strip's height.
    EXPECT_EQ(header->stateLable()->frame().origin.x,
              CGRectGetMaxX(header->refreshIndicatorView()->frame()) + 20);
    // The strip is 60 tall, so its vertical middle is 30.
    EXPECT_DOUBLE_EQ(CGRectGetMidY(header->stateLable()->frame()), 30);
}

// The header arms strictly past 65 points of pull: −65 stays in state 0, −66 goes to state 1, and
// pulling back to −65 disarms again.
TEST_F(RefreshHeaderTest, PullingArmsAndDisarmsAtTheThreshold) {
    build(false);
    // Asserted so that a drag that failed to start does not show up as wrong states further down.
    ASSERT_TRUE(scroll->beginDrag());
    struct Step {
        CGFloat offset;
        const char* text;
        unsigned state;
    };
    for (const Step& step :
         {Step{0, "下拉刷新", 0}, Step{-64, "下拉刷新", 0}, Step{-65, "下拉刷新", 0},
          Step{-66, "释放刷新", 1}, Step{-90, "释放刷新", 1}, Step{-65, "下拉刷新", 0},
          Step{-66, "释放刷新", 1}}) {
        // Tags any failure with the offset of the step that made it.
        SCOPED_TRACE(step.offset);
        pullTo(step.offset);
        EXPECT_EQ(status(), step.text);
        EXPECT_EQ(header->refreshingState(), step.state);
    }
    // Indicator animation 0: a half turn over 0.3 s each time the threshold is crossed.
    AnimationEngine::advance(0.3);
    // Three crossings happened (arm, disarm, arm); each turns the arrow by a half turn over 0.3 s,
    // so after the last one it rests a half turn from identity.
    EXPECT_NEAR(std::fabs(rotationOf(*header->refreshIndicatorView())), std::numbers::pi, 1e-6);
    // Arming alone never begins a refresh; only the release does.
    EXPECT_EQ(owner->begun, 0);
}

TEST_F(RefreshHeaderTest, LettingGoPastTheThresholdRefreshesAndHoldsTheContentOpen) {
    build(false);
    // Let go at -80: the refresh starts; the inset comes with the next step.
    scroll->beginDrag();
    pullTo(-80);
    lift();
    // Lifting the finger does not start the refresh; the header stays armed until the next offset
    // change.
    EXPECT_EQ(header->refreshingState(), 1u);
    // First change after release: the refresh begins, the spinner shows and the arrow hides, but
    // the inset is not yet added.
    moveTo(-79);
    EXPECT_TRUE(header->isRefreshing());
    EXPECT_EQ(owner->begun, 1);
    EXPECT_EQ(status(), "正在刷新");
    EXPECT_FALSE(header->addedTopInset());
    EXPECT_EQ(scroll->contentInset().top, 0);
    EXPECT_FALSE(header->refreshingView()->isHidden());
    EXPECT_TRUE(header->refreshIndicatorView()->isHidden());
    // Second change: the 60-point inset is added and the offset is set to −60, so the strip stays
    // in view while refreshing.
    moveTo(-78);
    EXPECT_TRUE(header->addedTopInset());
    EXPECT_EQ(scroll->contentInset().top, 60);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, -60));

    // The owner ends it: the inset goes back over 0.3 s, then the header resets.
    owner->lastUpdate = Value(Date{1700000000.0});
    header->endRefreshing();
    EXPECT_EQ(owner->asked, 1);
    EXPECT_EQ(owner->ended, 1);
    EXPECT_EQ(header->titleLable()->text(), "最近更新：2023-11-15 06:13:20");
    EXPECT_TRUE(header->subtractingTopInset());
    // State 2 lasts while the inset is taken back.
    EXPECT_EQ(header->refreshingState(), 2u);
    // After the 0.3 s animation the inset is gone and the header is back in state 0.
    AnimationEngine::advance(0.3);
    EXPECT_EQ(scroll->contentInset().top, 0);
    EXPECT_FALSE(header->addedTopInset());
    EXPECT_FALSE(header->subtractingTopInset());
    EXPECT_EQ(header->refreshingState(), 0u);
    EXPECT_EQ(status(), "下拉刷新");
}

TEST_F(RefreshHeaderTest, LettingGoWhileStillReadyBelowTheThresholdOpensAtOnce) {
    build(false);
    scroll->beginDrag();
    pullTo(-80);
    lift();
    // The content came back to -40 without a step in between: still ready.
    moveTo(-40);
    EXPECT_TRUE(header->isRefreshing());
    EXPECT_EQ(owner->begun, 1);
    EXPECT_TRUE(header->addedTopInset());
    EXPECT_EQ(scroll->contentInset().top, 60);
}

TEST_F(RefreshHeaderTest, TheLaunchSkinEndsAtOnceAndResetsNearRest) {
    // With the launch skin, a release ends the refresh at the same step that begins it.
    build(true);
    scroll->beginDrag();
    pullTo(-80);
    EXPECT_EQ(header->refreshingState(), 1u);
    lift();
    moveTo(-79);
    EXPECT_EQ(owner->begun, 1);
    EXPECT_EQ(owner->ended, 1);
    // State 3: ended without an inset; the status keeps its refreshing text until the content
    // comes back near rest.
    EXPECT_EQ(header->refreshingState(), 3u);
    EXPECT_FALSE(header->addedTopInset());
    EXPECT_EQ(status(), "正在刷新");
    // The reset happens within 5 points of rest: −6 keeps state 3, −5 goes back to 0 and clears
    // the arrow's turn.
    moveTo(-6);
    EXPECT_EQ(header->refreshingState(), 3u);
    moveTo(-5);
    EXPECT_EQ(header->refreshingState(), 0u);
    EXPECT_EQ(status(), "下拉刷新");
    EXPECT_TRUE(CGAffineTransformIsIdentity(header->refreshIndicatorView()->transform()));
}

TEST_F(RefreshHeaderTest, TheWholeDragRunsOnTheClock) {
    // Let go past the threshold and let the content bounce back by itself.
    build(false);
    scroll->beginDrag();
    // Six drag steps reaching −90, past the threshold.
    scroll->dragBy(CGPointMake(0, -90), 6);
    EXPECT_EQ(header->refreshingState(), 1u);
    scroll->endDrag(CGPointMake(0, 0));
    // The bounce runs on the animation clock; within a second the header begins the refresh and
    // adds its inset.
    AnimationEngine::advance(1);
    EXPECT_TRUE(header->isRefreshing());
    EXPECT_EQ(owner->begun, 1);
    EXPECT_EQ(scroll->contentInset().top, 60);
    header->endRefreshing();
    // The inset goes back over the same clock.
    AnimationEngine::advance(1);
    EXPECT_EQ(scroll->contentInset().top, 0);
    EXPECT_FALSE(header->isRefreshing());
}

TEST_F(RefreshHeaderTest, ShowRefreshingOnARestingTable) {
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480));
    // The table already rests with a 20-point top inset, so its offset at rest is −20.
    table->setContentInset(UIEdgeInsets{20, 0, 0, 0});
    table->setContentOffset(CGPointMake(0, -20));
    window->addSubview(table);
    header = std::make_shared<CRefreshHeaderView>(owner);
    table->addSubview(header);

    // showRefreshing adds the 60-point strip on top of the existing inset, 20 + 60 = 80, and
    // scrolls to −80, but it does not call the owner's begin callback.
    header->showRefreshing();
    EXPECT_EQ(table->contentInset().top, 80);
    EXPECT_EQ(table->contentOffset(), CGPointMake(0, -80));
    EXPECT_EQ(header->stateLable()->text(), "正在刷新");
    EXPECT_TRUE(header->isRefreshing());
    EXPECT_EQ(owner->begun, 0);
    header->endRefreshing();
    AnimationEngine::advance(0.3);
    // Ending takes back only the 60 the header added, leaving the table's own 20 in place.
    EXPECT_EQ(table->contentInset().top, 20);
    EXPECT_EQ(table->contentOffset(), CGPointMake(0, -20));
    EXPECT_EQ(owner->asked, 1);
}

TEST_F(RefreshHeaderTest, RedundantCallsDoNothing) {
    build(false);
    // Ending while idle does not reach the owner.
    header->endRefreshing();  // not refreshing
    EXPECT_EQ(owner->ended, 0);
    // beginRefreshing calls the owner and adds the inset at once, with no offset change needed.
    header->beginRefreshing();
    EXPECT_EQ(owner->begun, 1);
    EXPECT_EQ(scroll->contentInset().top, 60);
    // Any further begin, show or inset call while refreshing neither calls the owner again nor
    // adds a second 60.
    header->beginRefreshing();
    header->showRefreshing();
    header->addTopInsets();
    EXPECT_EQ(owner->begun, 1);
    EXPECT_EQ(scroll->contentInset().top, 60);
    header->endRefreshing();
    // A second subtraction during the running one does not take away more than the 60 that was
    // added.
    header->subtractTopInsets();  // during its own animation
    AnimationEngine::advance(0.3);
    EXPECT_EQ(scroll->contentInset().top, 0);
    // Once idle again, another end reaches the owner no more.
    header->endRefreshing();
    EXPECT_EQ(owner->ended, 1);
}

TEST_F(RefreshHeaderTest, GeometryOfThePlacementAndTheTurningIndicator) {
    // Registered here while build receives false, so the header still gets the launch placement
    // and the turning arrow.
    registerLaunchStyleSkins();  // placement 1, indicator animation 1
    build(false, CGRectMake(0, 0, 320, 400));
    EXPECT_EQ(header->frame(), CGRectMake(0, -400, 320, 400));
    const CGPoint resting = header->refreshIndicatorView()->center();
    scroll->beginDrag();
    // Worked example: −20 × −2π × 10 / 400 = 400π / 400 = π, a half turn.
    pullTo(-20);
    // a × −2π × 10 / H with H = 400, a = −20.
    EXPECT_NEAR(std::fabs(rotationOf(*header->refreshIndicatorView())), std::numbers::pi, 1e-9);
    // At −27 the angle is 27 × 20π / 400 = 1.35π, a turn that is no multiple of a half; laying out
    // again must still keep the arrow's centre.
    pullTo(-27);
    // A turned indicator keeps its place when laid out again.
    header->reLayout();
    EXPECT_EQ(header->refreshIndicatorView()->center(), resting);
    // A deep pull with placement 1 moves the header frame up from −400 to −440, and the later −30
    // step leaves it there.
    pullTo(-100);
    EXPECT_EQ(header->frame().origin.y, -440);
    pullTo(-30);  // between −h and h: stays
    EXPECT_EQ(header->frame().origin.y, -440);
    // Ends the drag so that no motion carries over past the test.
    scroll->stopScrolling();
}

TEST_F(RefreshHeaderTest, LastUpdateLineAndPrefix) {
    build(false);
    struct Row {
        Value value;
        const char* line;
    };
    // A string is shown as given, a Date is formatted, while a number and an empty Value print the
    // same line as Date{0}.
    for (const Row& row : {Row{Value("昨天"), "最近更新：昨天"},
                           Row{Value(Date{0}), "最近更新：1970-01-01 08:00:00"},
                           Row{Value(42), "最近更新：1970-01-01 08:00:00"},
                           Row{Value(), "最近更新：1970-01-01 08:00:00"}}) {
        header->setLastUpdateTime(row.value);
        EXPECT_EQ(header->titleLable()->text(), row.line);
    }
    // The prefix replaces the text before the colon and rebuilds the line right away.
    header->setTitlePrefixText("上次刷新");
    EXPECT_EQ(header->titleLable()->text(), "上次刷新：1970-01-01 08:00:00");
    header->titleLable()->setText("changed by hand");
    // Setting the same prefix again does not rebuild the line, so the hand-written text survives.
    header->setTitlePrefixText("上次刷新");  // the same prefix: nothing
    EXPECT_EQ(header->titleLable()->text(), "changed by hand");
    // A new update time rebuilds the line with the prefix set earlier.
    header->setLastUpdateTime(Value("今天"));
    EXPECT_EQ(header->titleLable()->text(), "上次刷新：今天");
}

TEST_F(RefreshHeaderTest, RefreshingAnimations) {
    // Turning: under its key for as long as the refresh lasts.
    registerLaunchStyleSkins();
    build(false);
    // Keeps the skin from ending the refresh at once, so the turning animation stays on while the
    // refresh lasts.
    header->setEndRefreshingImmediately(false);
    header->showRefreshing();
    auto turn = header->refreshingView()->layer()->animationForKey("RefreshingViewRotate");
    ASSERT_TRUE(turn);
    auto* basic = dynamic_cast<CABasicAnimation*>(turn.get());
    ASSERT_TRUE(basic);
    EXPECT_EQ(basic->keyPath(), "transform.rotation.z");
    // One full second per turn.
    EXPECT_EQ(basic->duration(), 1);
    header->endRefreshing();
    // Removed when the refresh ends, even before the inset has gone back.
    EXPECT_FALSE(header->refreshingView()->layer()->animationForKey("RefreshingViewRotate"));

    // Type 0 with the activity indicator: its own spinning.
    header->setRefreshingAnimatedType(0);
    // Lets the previous end finish, so the header is at rest before it is shown refreshing again.
    AnimationEngine::advance(0.3);
    header->showRefreshing();
    auto* spinner = dynamic_cast<UIActivityIndicatorView*>(header->refreshingView().get());
    ASSERT_TRUE(spinner);
    // Type 0 starts the activity indicator's own spinning and unhides it, rather than adding a
    // layer animation.
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_FALSE(spinner->isHidden());
}

// While another screen covers the list, its spinning header asks the window for no frames:
// the screen pushed over the list hides it once it has slid in, and an opaque window over the
// whole screen hides what is under it. The spin goes on all the while; the list shown again
// asks for frames again.
TEST_F(RefreshHeaderTest, ASpinningHeaderThatAnotherScreenCoversAsksForNoFrames) {
    registerLaunchStyleSkins();
    // A container screen that holds the list screen as its child; the header lives in the list's
    // scroll view.
    auto container = std::make_shared<CViewBaseViewController>(CGRectMake(0, 0, 320, 480));
    window->addSubview(container->view());
    auto list = std::make_shared<CViewBaseViewController>(CGRectMake(0, 0, 320, 480));
    container->addViewController(list);
    scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
    scroll->setContentSize(CGSizeMake(320, 1000));
    list->view()->addSubview(scroll);
    header = std::make_shared<CRefreshHeaderView>(owner);
    scroll->addSubview(header);
    // Keeps the launch skin from ending the refresh at once, so the header stays spinning for the
    // whole test.
    header->setEndRefreshingImmediately(false);
    header->showRefreshing();
    // Reads whether the turning animation is still present on the refreshing view's layer.
    const auto spinning = [&] {
        return header->refreshingView()->layer()->animationForKey("RefreshingViewRotate") !=
               nullptr;
    };
    ASSERT_TRUE(spinning());
    AnimationEngine::advance(0.5);
    // One spinning, visible thing is asking the window for frames.
    EXPECT_EQ(AnimationEngine::showingCount(), 1u);

    // Another screen pushed over the list: it draws while the two slide, not after.
    auto detail = std::make_shared<CViewBaseViewController>(CGRectMake(0, 0, 320, 480));
    // White, so the pushed screen covers the list fully.
    detail->view()->setBackgroundColor(UIColor::whiteColor());
    CViewBaseViewController::moveSwitchViewNextParentViewController(container, detail);
    AnimationEngine::advance(0.1);
    // Part way through the slide the list is still partly visible, so frames are still asked for.
    EXPECT_GE(AnimationEngine::showingCount(), 1u);
    AnimationEngine::advance(1);
    EXPECT_EQ(AnimationEngine::showingCount(), 0u);
    // The animation stays on its layer while the frame requests stop.
    EXPECT_TRUE(spinning());
    // Back to the list.
    container->moveSwitchViewPrev(container);
    AnimationEngine::advance(1);
    // Showing the list again brings the frame requests back.
    EXPECT_EQ(AnimationEngine::showingCount(), 1u);

    // A window of its own over the whole screen.
    auto cover = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    // Full-screen and white, so nothing under it can be seen.
    cover->setBackgroundColor(UIColor::whiteColor());
    cover->setHidden(false);
    AnimationEngine::advance(0.5);
    EXPECT_EQ(AnimationEngine::showingCount(), 0u);
    cover->setHidden(true);
    // Hiding the covering window brings the count back at once, with no advance in between.
    EXPECT_EQ(AnimationEngine::showingCount(), 1u);
    header->endRefreshing();
    AnimationEngine::advance(1);
    // Ending removes the spin after the inset animation has run.
    EXPECT_FALSE(spinning());
}

TEST_F(RefreshHeaderTest, SkinImageSequence) {
    // A skin image array laid out as: the duration first, then the frame size, then the images.
    auto frames = [] {
        Array items;
        items.push_back(Value(0.8));
        items.push_back(Value(std::make_shared<CSizeValue>(CGSizeMake(30, 30))));
        for (int i = 0; i < 3; ++i) items.push_back(Value(UIImage::imageNamed("refresh_head.png")));
        return items;
    };
    struct Row {
        const char* name;
        Array images;
        bool sequence;
    };
    // Two entries leave no images at all.
    Array tooShort = frames();
    tooShort.resize(2);
    Array noNumber = frames();
    // A string where the duration should be.
    noNumber[0] = Value("0.8");
    for (const Row& row : {Row{"good", frames(), true}, Row{"two entries", tooShort, false},
                           Row{"no number first", noNumber, false}}) {
        SCOPED_TRACE(row.name);
        // The configurator casts the base skin to the header's skin type to set the image array.
        CUIStyleSkinManager::initUIStyleSkin(
            UIStyleSkinTypeRefreshHeaderView, [&](CUIStyleSkin& base) {
                static_cast<CRefreshHeaderViewStyleSkin&>(base).setArRefreshingImage(
                    Value(row.images));
            });
        // Made without a delegate; only the skin decides the kind of refreshing view.
        auto made = std::make_shared<CRefreshHeaderView>();
        auto* images = dynamic_cast<UIImageView*>(made->refreshingView().get());
        EXPECT_EQ(images != nullptr, row.sequence);
        if (!images) {
            // Any array the header rejects falls back to the activity indicator.
            EXPECT_TRUE(dynamic_cast<UIActivityIndicatorView*>(made->refreshingView().get()));
            continue;
        }
        // Type 2: the refreshing view plays the image sequence.
        EXPECT_EQ(made->refreshingAnimatedType(), 2u);
        EXPECT_EQ(images->frame().size, CGSizeMake(30, 30));
        // 0.8 taken from the first entry of the array.
        EXPECT_EQ(images->animationDuration(), 0.8);
        EXPECT_EQ(images->animationImages().size(), 3u);
        EXPECT_TRUE(images->isHidden());
        made->showRefreshing();
        EXPECT_TRUE(images->isAnimating());
        made->endRefreshing();
        EXPECT_FALSE(images->isAnimating());
    }
}

TEST_F(RefreshHeaderTest, BehindATable) {
    // Without a background view: inert.
    auto bare = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480));
    bare->setAlwaysBounceVertical(true);
    window->addSubview(bare);
    auto inert = std::make_shared<CRefreshHeaderView>(owner);
    // Placement 2 puts the header behind a table, in the table's background view.
    inert->setPresentType(2);
    bare->addSubview(inert);
    EXPECT_EQ(inert->superview(), bare.get());
    // With no background view the header stays in the table, sized to nothing, and a drag does not
    // arm it.
    EXPECT_EQ(inert->frame(), CGRect{});
    bare->beginDrag();
    bare->dragTo(CGPointMake(0, -90));
    EXPECT_EQ(inert->refreshingState(), 0u);
    bare->stopScrolling();

    // With one: in it, its strip at the top of the background, driven by the table.
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480));
    table->setAlwaysBounceVertical(true);
    // The background view exists before the header is added, so the header can move into it.
    table->setBackgroundView(std::make_shared<UIView>());
    window->addSubview(table);
    header = std::make_shared<CRefreshHeaderView>(owner);
    header->setPresentType(2);
    table->addSubview(header);
    EXPECT_EQ(header->superview(), table->backgroundView().get());
    EXPECT_EQ(header->tableView(), table);
    // Frame y = 60 − 480 = −420, so the header's lower 60 points lie at the top of the background
    // view.
    EXPECT_EQ(header->frame(), CGRectMake(0, 60 - 480, 320, 480));
    table->beginDrag();
    table->dragTo(CGPointMake(0, -80));
    EXPECT_EQ(header->refreshingState(), 1u);
    table->endDrag(CGPointMake(0, 0));
    table->stopScrolling();
    // As in LettingGoWhileStillReadyBelowTheThresholdOpensAtOnce, this one step begins the refresh
    // and adds the inset.
    table->setContentOffset(CGPointMake(0, -40));
    EXPECT_TRUE(header->isRefreshing());
    EXPECT_EQ(table->contentInset().top, 60);
}

TEST_F(RefreshHeaderTest, TheHeaderLetsGoOfViewsThatLeaveOrGo) {
    build(false);
    // Taken out: the scroll view drives it no more.
    header->removeFromSuperview();
    scroll->beginDrag();
    pullTo(-90);
    EXPECT_EQ(header->refreshingState(), 0u);
    scroll->stopScrolling();
    // Back in, then the scroll view goes while the owner still holds the header.
    scroll->addSubview(header);
    scroll->removeFromSuperview();
    // Drops the fixture's reference to the scroll view; only the header is still held.
    scroll.reset();
    // Show and end still run with no scroll view, and the header settles back at state 0.
    header->showRefreshing();
    header->endRefreshing();
    AnimationEngine::advance(0.3);
    EXPECT_EQ(header->refreshingState(), 0u);
    EXPECT_FALSE(header->superview());
}

TEST_F(RefreshHeaderTest, ALayoutPassShowsTheTextOfTheState) {
    build(false);
    scroll->beginDrag();
    pullTo(-80);
    // Forcing a layout pass still shows the armed text while dragging, and the refreshing text
    // once the refresh has begun.
    header->setNeedsLayout();
    header->layoutIfNeeded();
    EXPECT_EQ(status(), "释放刷新");
    lift();
    moveTo(-79);
    header->setNeedsLayout();
    header->layoutIfNeeded();
    EXPECT_EQ(status(), "正在刷新");
}

TEST_F(RefreshHeaderTest, NoDelegateNoSkinNoCrash) {
    // No delegate: the whole pull, refresh and end cycle must still run.
    owner.reset();
    build(false);
    scroll->beginDrag();
    pullTo(-80);
    lift();
    moveTo(-79);
    moveTo(-78);
    EXPECT_TRUE(header->isRefreshing());
    header->endRefreshing();
    AnimationEngine::advance(0.3);
    EXPECT_EQ(header->refreshingState(), 0u);
    // With both views taken away, show, layout and end run without them.
    header->setRefreshingView(nullptr);
    header->setRefreshIndicatorView(nullptr);
    header->showRefreshing();
    header->reLayout();
    header->endRefreshing();
}

TEST_F(RefreshHeaderTest, ANewSpinnerOrArrowTakesTheOldOnesPlace) {
    struct Case {
        const char* name;
        std::function<const std::shared_ptr<UIView>&(CRefreshHeaderView&)> get;
        std::function<void(CRefreshHeaderView&, std::shared_ptr<UIView>)> set;
        bool hiddenWhenNew;
    };
    // Each case has a getter, a setter and whether a newly set view starts hidden: the refreshing
    // view hides until a refresh, the arrow does not.
    const Case cases[] = {
        {"refreshing view", [](CRefreshHeaderView & h) -> const auto& {return h.refreshingView();
}
, [](CRefreshHeaderView& h, std::shared_ptr<UIView> v) { h.setRefreshingView(v); }, true
}  // namespace
, {"indicator view", [](CRefreshHeaderView& h) -> const auto& {return h.refreshIndicatorView();
}
, [](CRefreshHeaderView& h, std::shared_ptr<UIView> v) { h.setRefreshIndicatorView(v); }, false
}
,
}
;
build(false);
for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, so the old view stays alive after it is replaced and its superview can be checked.
    const auto old = c.get(*header);
    ASSERT_TRUE(old && old->superview());
    UIView* parent = old->superview();
    const auto& siblings = parent->subviews();
    // The index of the old view among its siblings, which the new view must take.
    const auto oldAt = std::find(siblings.begin(), siblings.end(), old) - siblings.begin();
    const CGPoint centre = old->center();
    auto fresh = std::make_shared<UIView>(CGRectMake(0, 0, 30, 10));
    // The new view keeps its own 30 × 10 size but takes the old view's centre, parent and index.
    c.set(*header, fresh);
    EXPECT_EQ(c.get(*header), fresh);
    EXPECT_FALSE(old->superview());
    EXPECT_EQ(fresh->superview(), parent);
    const auto& now = parent->subviews();
    EXPECT_EQ(std::find(now.begin(), now.end(), fresh) - now.begin(), oldAt)
        << "just below where the old one was";
    EXPECT_EQ(fresh->bounds().size, CGSizeMake(30, 10));
    EXPECT_EQ(fresh->center(), centre);
    EXPECT_EQ(fresh->isHidden(), c.hiddenWhenNew);
    // The same view again changes nothing; none takes the view away.
    fresh->setHidden(false);
    c.set(*header, fresh);
    EXPECT_FALSE(fresh->isHidden());
    EXPECT_EQ(fresh->superview(), parent);
    // Setting null removes the current view from its parent.
    c.set(*header, nullptr);
    EXPECT_FALSE(c.get(*header));
    EXPECT_FALSE(fresh->superview());
}
}

TEST_F(RefreshHeaderTest, TheStatusLineStandsOverTheTitleByItsAlignment) {
    build(false);
    header->setHiddenTitle(false);
    // A string update time, so the title line has text to measure against.
    header->setLastUpdateTime(Value(std::string("2013-09-03 09:05:07")));
    struct Case {
        NSTextAlignment alignment;
        // Left puts the status line on the title's left edge; Center and Right both centre it on
        // the title.
        bool centred;  // on the title's centre, else on its left edge
    };
    for (const Case& c : {Case{NSTextAlignment::Left, false}, Case{NSTextAlignment::Center, true},
                          Case{NSTextAlignment::Right, true}}) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        header->setStateTextAlignment(c.alignment);
        // Lays the labels out again with the new alignment.
        header->reLayout();
        const CGRect state = header->stateLable()->frame();
        const CGRect title = header->titleLable()->frame();
        if (c.centred) {
            EXPECT_NEAR(CGRectGetMidX(state), CGRectGetMidX(title), 1e-9);
        } else {
            EXPECT_NEAR(state.origin.x, title.origin.x, 1e-9);
        }
        // In every case the title starts 5 points below the status line.
        EXPECT_NEAR(title.origin.y, CGRectGetMaxY(state) + 5, 1e-9) << "the title under it";
    }
}

TEST_F(RefreshHeaderTest, RefreshScrollScreenHasTheHooksOnly) {
    auto screen = std::make_shared<CRefreshScrollViewController>(CGRectMake(0, 0, 320, 480));
    // Creates the scroll view to fill the screen's view, without attaching any header.
    screen->CreateRefreshTipHead();
    ASSERT_TRUE(screen->scrollView());
    EXPECT_EQ(screen->scrollView()->frame(), screen->view()->bounds());
    EXPECT_EQ(screen->scrollView()->superview(), screen->view().get());
    EXPECT_FALSE(screen->scrollView()->m_refreshtableheaderview());
    // The screen leaves both of the scroller's delegates to its subclasses.
    EXPECT_TRUE(screen->scrollView()->delegate().expired());
    EXPECT_TRUE(screen->scrollView()->m_delegate().expired());
    // Both hooks answer false on this screen.
    EXPECT_FALSE(screen->ScrollRefreshDataSourceIsLoading(*screen->scrollView()));
    EXPECT_FALSE(screen->ScrollRefreshViewCloseAtOnce(*screen->scrollView()));
    screen->scrollView()->setM_bEnablerefreshhead(true);
    EXPECT_TRUE(screen->scrollView()->m_bEnablerefreshhead());
}

TEST_F(RefreshHeaderTest, AHostScriptPullsToRefresh) {
    for (bool skinned : {false, true}) {
        SCOPED_TRACE(skinned);
        // Clears the skins so that the plain pass does not inherit the launch skin from an earlier
        // test or pass.
        CUIStyleSkinManager::resetForTesting();
        // Takes away the previous pass's scroll view so that only one scroll view is in the
        // window.
        if (scroll) scroll->removeFromSuperview();
        // Replaced before build, since the header takes its owner at construction; each pass
        // counts from zero.
        owner = std::make_shared<HeaderOwner>();
        build(skinned);
        scroll->setBackgroundColor(UIColor::whiteColor());
        const std::string look = skinned ? "skin" : "plain";
        // A finger pulls the content down a long way and lets go.
        const HostScriptResult result = HostScript::run(
            "drag 160 100 to 160 400 steps 12 seconds 0.6\n"
            "wait 3\n"
            "snapshot \"refresh_header_script_" +
            look + ".png\"\n");
        // On failure, reports the script line and message.
        ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
        EXPECT_EQ(owner->begun, 1);
        if (skinned) {
            // Ended at once; back at rest it is ready for the next pull.
            EXPECT_EQ(owner->ended, 1);
            EXPECT_EQ(header->refreshingState(), 0u);
        } else {
            EXPECT_TRUE(header->isRefreshing());
            EXPECT_EQ(scroll->contentInset().top, 60);
            // The plain header holds the 60-point strip open until it is told to end.
            EXPECT_EQ(scroll->contentOffset().y, -60);
            header->endRefreshing();
            AnimationEngine::advance(0.3);
            EXPECT_EQ(header->refreshingState(), 0u);
            // Once ended, the content returns to rest at offset 0.
            EXPECT_EQ(scroll->contentOffset().y, 0);
        }
    }
}

TEST_F(RefreshHeaderTest, SnapshotsOfTheStrip) {
    for (bool skinned : {false, true}) {
        CUIStyleSkinManager::resetForTesting();
        if (scroll) scroll->removeFromSuperview();
        owner = std::make_shared<HeaderOwner>();
        build(skinned, CGRectMake(0, 0, 320, 480));
        // Keeps the skinned look from ending at once, so every state can be shot for both looks.
        header->setEndRefreshingImmediately(false);
        scroll->setBackgroundColor(UIColor::whiteColor());
        const std::string look = skinned ? "skin" : "plain";
        const auto shoot = [&](const std::string& state) {
            header->layoutIfNeeded();
            // Saves only the 60-point strip at scale 2; a non-empty path is expected back.
            const std::string path = Snapshot::save(*header->headContentView(),
                                                    "refresh_header_" + look + "_" + state, 2);
            EXPECT_FALSE(path.empty());
        };
        scroll->beginDrag();
        pullTo(-40);
        shoot("pull");
        pullTo(-80);
        // Lets the arrow finish its 0.3 s half turn before the ready shot.
        AnimationEngine::advance(0.3);
        shoot("ready");
        lift();
        // Two steps: the first begins the refresh, the second adds the inset.
        moveTo(-79);
        moveTo(-78);
        // Part way through the spin, so the refreshing shot shows it turning.
        AnimationEngine::advance(0.25);
        shoot("refreshing");
        header->endRefreshing();
        shoot("ending");
        // Lets the inset go back before the next look is built.
        AnimationEngine::advance(0.3);
    }
    // The whole window at scale 1 after both passes.
    Snapshot::save(*window, "refresh_header_window", 1);
}

}  // namespace
