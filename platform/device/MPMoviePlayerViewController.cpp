#include "MPMoviePlayerViewController.h"

#include "NotificationCenter.h"
#include "UINotifications.h"

void MPMoviePlayerController::stop() {
    finishPlayback(MPMovieFinishReason::UserExited);
}

void MPMoviePlayerController::finishPlayback(MPMovieFinishReason reason) {
    if (!m_playing) return;
    m_playing = false;
    Dictionary info;
    info.set(MPMoviePlayerPlaybackDidFinishReasonUserInfoKey, Value(int(reason)));
    NotificationCenter::defaultCenter().postNotificationName(
        MPMoviePlayerPlaybackDidFinishNotification,
        std::static_pointer_cast<MPMoviePlayerController>(shared_from_this()), info);
}

std::shared_ptr<MPMoviePlayerViewController> MPMoviePlayerViewController::initWithContentURL(
    const std::string& url) {
    auto controller = std::make_shared<MPMoviePlayerViewController>();
    controller->m_player = std::make_shared<MPMoviePlayerController>(url);
    return controller;
}

void MPMoviePlayerViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    // Presented players start at once.
    if (m_player) m_player->play();
}
