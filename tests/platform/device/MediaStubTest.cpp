#include <gtest/gtest.h>

#include "MPMoviePlayerViewController.h"
#include "NotificationCenter.h"
#include "UINotifications.h"
#include "UIWebView.h"

TEST(MediaStubTest, WebViewRecordsLoadedUrls) {
    // Cleared first because allLoadedURLs collects the loads of every web view, not just this one.
    UIWebView::clearLoadedURLs();
    auto web = std::make_shared<UIWebView>();
    web->setScalesPageToFit(true);
    EXPECT_TRUE(web->scalesPageToFit());
    web->loadRequest("file:///tmp/a.pdf");
    web->loadRequest("file:///tmp/b.doc");
    EXPECT_EQ(web->currentURL(), "file:///tmp/b.doc");
    EXPECT_EQ(web->loadedURLs().size(), 2u);
    EXPECT_EQ(UIWebView::allLoadedURLs(),
              (std::vector<std::string>{"file:///tmp/a.pdf", "file:///tmp/b.doc"}));
    UIWebView::clearLoadedURLs();
}

TEST(MediaStubTest, MoviePlayerPostsFinishOnceWithItsPlayer) {
    auto controller = MPMoviePlayerViewController::initWithContentURL("file:///tmp/m.mp4");
    auto player = controller->moviePlayer();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->contentURL(), "file:///tmp/m.mp4");

    std::vector<Notification> seen;
    int observer = 0;
    NotificationCenter::defaultCenter().addObserver(
        &observer, [&](const Notification& n) { seen.push_back(n); },
        MPMoviePlayerPlaybackDidFinishNotification);

    player->finishPlayback();  // not playing: nothing
    EXPECT_TRUE(seen.empty());
    controller->viewDidAppear(true);
    EXPECT_TRUE(player->isPlaying());
    player->finishPlayback();
    // A second finish after the first has ended playback posts nothing, so exactly one
    // notification arrives.
    player->finishPlayback();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].object, NotificationObject(player));
    EXPECT_EQ(seen[0].userInfo.get(MPMoviePlayerPlaybackDidFinishReasonUserInfoKey).intValue(), 0);

    player->play();
    // Stopping a playing player also posts, with reason 2 rather than the 0 that finishPlayback
    // gives.
    player->stop();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].userInfo.get(MPMoviePlayerPlaybackDidFinishReasonUserInfoKey).intValue(), 2);
    // Removed before seen goes out of scope, since the block captures it by reference.
    NotificationCenter::defaultCenter().removeObserver(&observer);
}
