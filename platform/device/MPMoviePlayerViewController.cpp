#include "MPMoviePlayerViewController.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "CGContext.h"
#include "FileManager.h"
#include "Mp3File.h"
#include "NotificationCenter.h"
#include "StandInScreen.h"
#include "UIColor.h"
#include "UIGraphics.h"
#include "UINotifications.h"
#include "UIScreen.h"
#include "WaveFile.h"

void MPMoviePlayerController::stop() {
    // Goes through the same finish path as any other end of playback, with the UserExited reason.
    finishPlayback(MPMovieFinishReason::UserExited);
}

void MPMoviePlayerController::finishPlayback(MPMovieFinishReason reason) {
    // A player that is not playing posts nothing, so a stop after the end, or a second stop, stays
    // quiet.
    if (!m_playing) return;
    // The flag is cleared before posting, so an observer that calls stop gets no second
    // notification.
    m_playing = false;
    Dictionary info;
    info.set(MPMoviePlayerPlaybackDidFinishReasonUserInfoKey, Value(int(reason)));
    // The reason goes into userInfo as an int Value; UserExited becomes 2.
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

void MPMoviePlayerViewController::done() {
    // A second 完成 during dismissal does nothing.
    if (isBeingDismissed()) return;
    // Keeps the controller alive, because observers of the finish notification may dismiss and
    // release it.
    auto keep = shared_from_this();
    if (m_player) m_player->stop();
    // Checked again after stop: if an observer has already dismissed the player, it does not
    // dismiss itself.
    if (presentingViewController() && !isBeingDismissed()) dismissViewControllerAnimated(true);
}

// --- Reading the file ----------------------------------------------------------------------

namespace {

uint64_t readBigEndian(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    // Reads the most significant byte first: 00 00 02 58 gives 600.
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

// The movie header's length in an ISO media file (MP4, MOV, M4V, 3GP): the "mvhd" box in
// "moov", read box by box without loading the media data.
std::optional<double> isoMovieDuration(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    const int64_t fileEnd = in.tellg();
    // Boxes from `start` to `end`; descends into "moov".
    int64_t at = 0, end = fileEnd;
    // The guard caps the walk at 10000 boxes; each pass reads one box header at the offset at.
    for (int guard = 0; guard < 10000 && at + 8 <= end; ++guard) {
        uint8_t head[16];
        in.seekg(at);
        if (!in.read(reinterpret_cast<char*>(head), 8)) return std::nullopt;
        uint64_t size = readBigEndian(head, 4);
        const std::string type(reinterpret_cast<char*>(head + 4), 4);
        int64_t headerSize = 8;
        // A size of 1 means a 64-bit size follows the type, which makes the header 16 bytes.
        if (size == 1) {
            if (!in.read(reinterpret_cast<char*>(head + 8), 8)) return std::nullopt;
            size = readBigEndian(head + 8, 8);
            headerSize = 16;
        } else if (size == 0) {
            // A size of 0 means the box runs to the end of the range being walked.
            size = static_cast<uint64_t>(end - at);
        }
        // A size smaller than its own header, or reaching past the range, ends the search with no
        // length.
        if (size < static_cast<uint64_t>(headerSize) || static_cast<int64_t>(size) > end - at)
            return std::nullopt;
        // Stepping into moov shrinks the range to moov's contents and continues with its first
        // child, so boxes after moov are never visited.
        if (type == "moov") {
            end = at + static_cast<int64_t>(size);
            at += headerSize;
            continue;
        }
        if (type == "mvhd") {
            uint8_t body[32];
            const int64_t room = static_cast<int64_t>(size) - headerSize;
            // Version 0 needs 20 bytes: version and flags, two times, timescale and duration. At
            // most 32 bytes are read, which is enough for version 1.
            if (room < 20 || !in.read(reinterpret_cast<char*>(body), std::min<int64_t>(32, room)))
                return std::nullopt;
            const int version = body[0];
            uint64_t timescale = 0, duration = 0;
            if (version == 1) {
                if (room < 32) return std::nullopt;
                // Version 1 has 64-bit creation and modification times, so the timescale sits at
                // 20 and an 8-byte duration at 24; version 0 has them at 12 and 16.
                timescale = readBigEndian(body + 20, 4);
                duration = readBigEndian(body + 24, 8);
            } else {
                timescale = readBigEndian(body + 12, 4);
                duration = readBigEndian(body + 16, 4);
            }
            if (timescale == 0) return std::nullopt;
            // Duration is counted in timescale units per second: a timescale of 600 and a duration
            // of 7200 give 12 seconds.
            return static_cast<double>(duration) / static_cast<double>(timescale);
        }
        // Any other box is skipped whole, without reading its contents.
        at += static_cast<int64_t>(size);
    }
    // Running out of boxes, or reaching the guard, without finding mvhd leaves the length unknown.
    return std::nullopt;
}

std::string lowerExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a directory: /a.b/clip has no extension, while
    // Clip.MP4 gives mp4.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

std::string lengthText(std::optional<double> seconds) {
    // No value, infinity, NaN or negative seconds all read as unknown.
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0) return "时长：未知（无法读取）";
    // Rounded to whole seconds: 3725.4 shows as 1:02:05, and 65 shows as 01:05.
    const long total = std::lround(*seconds);
    char text[48];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "时长：%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    else
        std::snprintf(text, sizeof text, "时长：%02ld:%02ld", total / 60, total % 60);
    return text;
}

std::string sizeText(const std::string& path) {
    const auto size = FileManager::fileSize(path);
    if (!size) return "文件不存在或不能读取";
    char text[48];
    // Sizes from 1 MiB up are shown in MB and smaller ones in KB, with one decimal: 1572864 bytes
    // show as 1.5 MB, and 512 bytes as 0.5 KB.
    if (*size >= 1024 * 1024)
        std::snprintf(text, sizeof text, "大小：%.1f MB", double(*size) / (1024.0 * 1024.0));
    else
        std::snprintf(text, sizeof text, "大小：%.1f KB", double(*size) / 1024.0);
    return text;
}

// A round play mark.
class PlayMark : public UIView {
public:
    PlayMark() {
        setBackgroundColor(UIColor::clearColor());
        setOpaque(false);
        // Taps pass through the mark to the view beneath it.
        setUserInteractionEnabled(false);
    }
    void drawRect(CGRect) override {
        CGContext* cg = UIGraphicsGetCurrentContext();
        if (!cg) return;
        // Inset by 3 so the 4-wide stroke, half of which lies outside the ellipse, stays inside
        // the bounds.
        const CGRect b = CGRectInset(bounds(), 3, 3);
        cg->setStrokeColor({1, 1, 1, 0.9});
        cg->setLineWidth(4);
        cg->strokeEllipseInRect(b);
        // The triangle points right. r is a quarter of the circle's width; the left edge is 0.7 r
        // left of centre and the tip is r to the right.
        const CGFloat cx = CGRectGetMidX(b), cy = CGRectGetMidY(b), r = b.size.width / 4;
        cg->setFillColor({1, 1, 1, 0.9});
        cg->beginPath();
        cg->moveToPoint(cx - r * 0.7, cy - r);
        cg->addLineToPoint(cx + r, cy);
        cg->addLineToPoint(cx - r * 0.7, cy + r);
        cg->closePath();
        cg->fillPath();
    }
};

class MoviePlayerView : public UIView {
public:
    MoviePlayerView(const std::string& url, std::function<void()> done) {
        setBackgroundColor(UIColor::blackColor());
        m_bar = std::make_shared<StandInScreen::Bar>("视频");
        m_bar->setLeftButton(StandInScreen::button("完成", std::move(done), true));
        addSubview(m_bar);
        m_mark = std::make_shared<PlayMark>();
        addSubview(m_mark);
        const std::string path = MPMoviePlayerViewController::localPath(url);
        const std::string name = path.empty() ? url : path.substr(path.find_last_of('/') + 1);
        // A missing file skips both readers and shows fixed texts instead.
        const bool exists = !path.empty() && FileManager::isFile(path);
        m_name = StandInScreen::label(name, 17, UIColor::whiteColor(), NSTextAlignment::Center);
        m_name->setNumberOfLines(2);
        m_name->setAccessibilityLabel("文件名");
        m_length = StandInScreen::label(
            exists ? lengthText(MPMoviePlayerViewController::mediaDuration(path)) : "时长：未知",
            15, UIColor::lightGrayColor(), NSTextAlignment::Center);
        m_length->setAccessibilityLabel("时长");
        m_size = StandInScreen::label(exists ? sizeText(path) : "文件不存在或不能读取", 15,
                                      UIColor::lightGrayColor(), NSTextAlignment::Center);
        m_state = StandInScreen::label("本机不能解码画面，只显示文件信息", 13,
                                       UIColor::colorWithWhite(1, 0.5), NSTextAlignment::Center);
        for (const auto& l : {m_name, m_length, m_size, m_state}) addSubview(l);
    }
    std::string className() const override { return "MPMoviePlayerView"; }
    void layoutSubviews() override {
        UIView::layoutSubviews();
        const CGSize size = bounds().size;
        m_bar->setFrame(CGRectMake(0, 0, size.width, StandInScreen::kBarHeight));
        const CGFloat mark = 96;
        // The stack starts 130 above the middle but never less than 20 below the bar; each later
        // row moves y down by its height plus a gap.
        CGFloat y = std::max<CGFloat>(StandInScreen::kBarHeight + 20, size.height / 2 - 130);
        m_mark->setFrame(CGRectMake((size.width - mark) / 2, y, mark, mark));
        y += mark + 24;
        m_name->setFrame(CGRectMake(16, y, size.width - 32, 48));
        y += 52;
        m_length->setFrame(CGRectMake(16, y, size.width - 32, 24));
        y += 28;
        m_size->setFrame(CGRectMake(16, y, size.width - 32, 24));
        y += 40;
        m_state->setFrame(CGRectMake(16, y, size.width - 32, 20));
    }

private:
    std::shared_ptr<StandInScreen::Bar> m_bar;
    std::shared_ptr<PlayMark> m_mark;
    std::shared_ptr<UILabel> m_name, m_length, m_size, m_state;
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string MPMoviePlayerViewController::localPath(const std::string& url) {
    constexpr std::string_view scheme = "file://";
    if (url.compare(0, scheme.size(), scheme) != 0) return {};
    std::string path = url.substr(scheme.size());
    if (path.rfind("localhost/", 0) == 0) path.erase(0, std::string_view("localhost").size());
    // The undecoded path is tried first, so a file whose name contains a literal % is still found.
    if (FileManager::isFile(path)) return path;
    std::string decoded;
    for (size_t i = 0; i < path.size(); ++i) {
        // Only a '%' followed by two hex digits is read, so %20 becomes a space; any other '%' is
        // kept as it is.
        if (path[i] == '%' && i + 2 < path.size() && hexDigit(path[i + 1]) >= 0 &&
            hexDigit(path[i + 2]) >= 0) {
            decoded += static_cast<char>(hexDigit(path[i + 1]) * 16 + hexDigit(path[i + 2]));
            i += 2;
            continue;
        }
        decoded += path[i];
    }
    // The decoded path is used only when a file exists there; otherwise the raw path comes back,
    // even if no file exists at it either.
    return FileManager::isFile(decoded) ? decoded : path;
}

std::optional<double> MPMoviePlayerViewController::mediaDuration(const std::string& path) {
    // The extension chooses the reader; any other extension falls through to the ISO box walk.
    const std::string ext = lowerExtension(path);
    try {
        if (ext == "wav") return readWaveFile(path).duration();
        if (ext == "mp3") {
            // Short clips only: a long one is not decoded for its length.
            const auto size = FileManager::fileSize(path);
            // A file over 16 MiB, or one whose size cannot be read, gets no length at all.
            if (!size || *size > 16 * 1024 * 1024) return std::nullopt;
            const auto bytes = FileManager::readFile(path);
            if (!bytes) return std::nullopt;
            return decodeMp3(*bytes).duration();
        }
    } catch (const std::exception&) {
        // Decoder errors thrown as exceptions mean the length cannot be read.
        return std::nullopt;
    }
    return isoMovieDuration(path);
}

void MPMoviePlayerViewController::loadView() {
    std::weak_ptr<Object> weak = weak_from_this();
    // The done closure holds the controller weakly, because the view is owned through it. With no
    // player, the view gets an empty URL and shows the not-found texts.
    auto view = std::make_shared<MoviePlayerView>(m_player ? m_player->contentURL() : "", [weak] {
        if (auto self = std::static_pointer_cast<MPMoviePlayerViewController>(weak.lock()))
            self->done();
    });
    view->setFrame(UIScreen::mainScreen()->bounds());
    setView(view);
}
