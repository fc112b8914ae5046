#pragma once
// The full-screen movie player: a controller whose player plays a URL. Headless nothing
// plays; the player stays "playing" until finishPlayback ends it, which posts
// MPMoviePlayerPlaybackDidFinishNotification with the player as object.
//
// Its screen (black): a bar with 完成, a play mark, the file's name, its length (read from
// an MP4/QuickTime file's movie header, a WAVE file or an MP3 stream; "未知" when it cannot
// be read), its size and whether it plays. 完成 stops the player as the user exiting does;
// when nobody dismisses the player on that, it dismisses itself.

#include <memory>
#include <optional>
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
    void loadView() override;
    // 完成: as the screen's button.
    void done();

    // The length in seconds of a media file (see above); none when it cannot be read.
    static std::optional<double> mediaDuration(const std::string& path);
    // The local path of a file:// URL (percent escapes read); empty for other URLs.
    static std::string localPath(const std::string& url);

private:
    std::shared_ptr<MPMoviePlayerController> m_player;
};
