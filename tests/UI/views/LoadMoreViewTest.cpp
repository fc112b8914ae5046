// The load-more footer as a person meets it: dragging a list's content up past its end,
// letting go, and tapping the footer; with a delegate that loads and one that does not.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CLoadMoreView.h"
#include "HeadlessHost.h"
#include "Snapshot.h"
#include "ViewsTestSupport.h"

namespace {

// Logs every call in order.
class FooterOwner : public CLoadMoreViewDelegate {
public:
    bool loadMoreRefreshScrollViewIsLoading(UIScrollView*) override {
        log.push_back("isLoading");
        return loading;
    }
    void loadMoreRefreshScrollViewDidEndDragging(UIScrollView&) override {
        log.push_back("didEndDragging");
    }
    void loadMoreClick(CLoadMoreView&) override { log.push_back("click"); }

    int count(const std::string& call) const {
        return static_cast<int>(std::count(log.begin(), log.end(), call));
    }

    bool loading = false;
    std::vector<std::string> log;
};

class LoadMoreViewTest : public ViewsTest {
protected:
    // A 400-point list with the content height and the footer under the content.
    void build(CGFloat contentHeight) {
        // The list is always 400 points high and bounces vertically, so the content can be dragged
        // past its end even when it is shorter than the list.
        scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 400));
        scroll->setAlwaysBounceVertical(true);
        scroll->setContentSize(CGSizeMake(320, contentHeight));
        window->addSubview(scroll);
        // The footer sits at contentHeight - 32, so its bottom edge meets the end of the content,
        // and it gets the fixture's owner as its delegate.
        footer = std::make_shared<CLoadMoreView>(CGRectMake(0, contentHeight - 32, 320, 32), owner);
        scroll->addSubview(footer);
    }
    std::string text() const { return footer->textLabel()->text(); }
    // The finger moves the content to the offset, the footer hears of it.
    void dragTo(CGFloat y) {
        // A drag is begun only if none is running, so several dragTo calls move one drag until
        // release ends it.
        if (!scroll->isDragging()) scroll->beginDrag();
        scroll->dragTo(CGPointMake(0, y));
        // The footer learns of the new offset only through this explicit call; the scroll view
        // itself does not tell it.
        footer->loadMoreRefreshScrollViewDidScroll(*scroll);
    }
    void release() {
        // The footer is told before the scroll view ends the drag and stops, so it judges the
        // release at the offset the finger left.
        footer->loadMoreRefreshScrollViewDidEndDragging(*scroll);
        scroll->endDrag(CGPointMake(0, 0));
        scroll->stopScrolling();
    }

    // Each test gets a fresh owner, so its log and loading flag start empty and false.
    std::shared_ptr<FooterOwner> owner = std::make_shared<FooterOwner>();
    std::shared_ptr<UIScrollView> scroll;
    std::shared_ptr<CLoadMoreView> footer;
};

TEST_F(LoadMoreViewTest, Creation) {
    build(600);
    EXPECT_EQ(text(), "更多");
    // The label is 100 wide at x 110, so its centre is at 160, half of the 320-point footer.
    EXPECT_EQ(footer->textLabel()->frame(), CGRectMake(110, 6, 100, 20));
    EXPECT_EQ(footer->ai()->frame().origin.x, 50);
    EXPECT_FALSE(footer->ai()->isAnimating());
    EXPECT_TRUE(footer->bLoadMoreAction());
}

TEST_F(LoadMoreViewTest, TextFollowsThePullPastTheEnd) {
    struct Case {
        CGFloat content;
        CGFloat offset;
        const char* text;
    };
    // 600 + 20 < offset + 400 turns the text; shorter content never changes it.
    const Case cases[] = {{600, 219, "更多"},
                          {600, 221, "加载更多"},
                          {600, 100, "更多"},
                          {300, 221, "更多"},
                          {300, 400, "更多"}};
    // Each case builds a new list and footer, and removes the list again at the end so the next
    // case starts alone in the window.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.content << " " << c.offset);
        build(c.content);
        dragTo(c.offset);
        EXPECT_EQ(text(), c.text);
        release();
        scroll->removeFromSuperview();
    }
}

TEST_F(LoadMoreViewTest, ReleasePastTheEndAsksForMoreOnceUnlessLoading) {
    build(600);
    // With 600 points of content the text turns once offset + 400 > 620, that is past 220; at 219
    // the release asks nothing.
    dragTo(219);
    release();
    EXPECT_EQ(owner->count("didEndDragging"), 0);
    dragTo(221);
    release();
    // At 221 the release asks exactly once.
    EXPECT_EQ(owner->count("didEndDragging"), 1);

    // The drag back to 100 returns the footer to its idle text before loading is switched on, so
    // the unchanged text at 260 shows that the loading state blocks it.
    dragTo(100);
    owner->loading = true;
    dragTo(260);
    EXPECT_EQ(text(), "更多");  // a scroll while loading changes nothing
    release();
    // The count stays 1: a release past the end while loading does not ask again.
    EXPECT_EQ(owner->count("didEndDragging"), 1);

    // Content shorter than the list never asks.
    owner->loading = false;
    scroll->removeFromSuperview();
    // The log is cleared so the empty check below covers only the short content.
    owner->log.clear();
    build(300);
    // The 300-point content ends at 300 while the list's bottom is at 700, far past the end, yet
    // no call is made, not even isLoading.
    dragTo(300);
    release();
    EXPECT_TRUE(owner->log.empty());
}

TEST_F(LoadMoreViewTest, TapReachesTheDelegateOncePerTapUnlessLoading) {
    // With content exactly as tall as the list, the footer is tapped in place.
    build(400);
    scroll->setContentOffset(CGPointMake(0, 0));
    ASSERT_TRUE(HeadlessHost::tapView(*footer));
    // A tap first asks whether loading is under way and only then reports the click.
    EXPECT_EQ(owner->log, (std::vector<std::string>{"isLoading", "click"}));
    owner->loading = true;
    ASSERT_TRUE(HeadlessHost::tapView(*footer));
    // While loading, a second tap is not passed on as a click.
    EXPECT_EQ(owner->count("click"), 1);
}

TEST_F(LoadMoreViewTest, LoadActionOffSilencesDragsAndTaps) {
    build(400);
    footer->responseLoadAction(false);
    EXPECT_EQ(text(), "无更多数据");
    dragTo(60);
    release();
    ASSERT_TRUE(HeadlessHost::tapView(*footer));
    // With the load action off, a start of loading neither changes the text nor starts the
    // indicator.
    footer->loadMoreRefreshScrollViewDidLoading();
    EXPECT_EQ(text(), "无更多数据");
    EXPECT_FALSE(footer->ai()->isAnimating());
    EXPECT_TRUE(owner->log.empty());
    Snapshot::save(*footer, "load_more_no_more", 2);

    footer->responseLoadAction(true);
    EXPECT_EQ(text(), "更多");
    // Once the action is back on, the start of loading shows the loading text and spins the
    // indicator until finish returns the footer to idle.
    footer->loadMoreRefreshScrollViewDidLoading();
    EXPECT_EQ(text(), "加载中");
    EXPECT_TRUE(footer->ai()->isAnimating());
    Snapshot::save(*footer, "load_more_loading", 2);
    footer->loadMoreRefreshScrollViewDidFinishLoading();
    EXPECT_EQ(text(), "更多");
    EXPECT_FALSE(footer->ai()->isAnimating());
}

TEST_F(LoadMoreViewTest, WithoutDelegateNothingIsAsked) {
    build(600);
    // Dropping the fixture's owner leaves the footer with no delegate that can answer, yet the
    // pull past the end still turns the text.
    owner.reset();
    dragTo(221);
    EXPECT_EQ(text(), "加载更多");
    release();
    // The tap is still handled with no delegate to report to.
    EXPECT_TRUE(HeadlessHost::tapView(*footer));
}

}  // namespace
