#pragma once
// The full-screen movie player: a controller whose player plays a URL. Headless nothing
// plays; the player stays "playing" until finishPlayback ends it, which posts
// MPMoviePlayerPlaybackDidFinishNotification with the player as object.

#include <memory>
#include <string>

#include "UIViewController.h"

enum class MPMovieFinishReason { PlaybackEnded = 0, PlaybackError = 1, UserExited = 2 };

class MPMoviePlayerController : public Object {
public:
    std::string className() const override { return "MPMoviePlayerController"; }
    explicit MPMoviePlayerController(std::string url) : m_url(std::move(url)) {}

    const std::string& contentURL() const { return m_url; }
    bool isPlaying() const { return m_playing; }
    void play() { m_playing = true; }
    // Stopping by the application ends playback too, as the user exiting does.
    void stop();
    // Ends playback: posts the finish notification (reason in userInfo under
    // MPMoviePlayerPlaybackDidFinishReasonUserInfoKey). Nothing when not playing.
    void finishPlayback(MPMovieFinishReason reason = MPMovieFinishReason::PlaybackEnded);

private:
    std::string m_url;
    bool m_playing = false;
};

class MPMoviePlayerViewController : public UIViewController {
public:
    std::string className() const override { return "MPMoviePlayerViewController"; }
    static std::shared_ptr<MPMoviePlayerViewController> initWithContentURL(const std::string& url);

    const std::shared_ptr<MPMoviePlayerController>& moviePlayer() const { return m_player; }

    void viewDidAppear(bool animated) override;

private:
    std::shared_ptr<MPMoviePlayerController> m_player;
};
