/*
 * Records a voice note, plays and seeks in it, or downloads a record from the form's address, all
 * driven by a single state number kept in m_recordState. leftButtonClicked and the recorder,
 * player, download and alert callbacks move the control between states through setRecordState,
 * which only rearranges buttons, icons, titles and the progress bar; the callers then start or
 * stop the actual recorder, player or download. A one-second CTimerBlock refreshes the title while
 * recording or the bar while playing, and stopClock must end it before another starts. Background
 * work and timers hold the control only weakly, so a destroyed control is never touched.
 */
#include "CRecordRT.h"

#include <cmath>
#include <cstdio>

#include "AVAudioSession.h"
#include "CContext.h"
#include "CDispatchHelpers.h"
#include "CDownloadManager.h"
#include "CFileHelper.h"
#include "FileManager.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImage.h"

namespace {

// Returns everything after the last '/', or the whole text when it has none; for example
// "x/y/note.amr" gives "note.amr".
std::string recordRTLastComponent(const std::string& text) {
    const auto slash = text.find_last_of('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

}  // namespace

CRecordRT::CRecordRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                     std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CRichTextUnitCtrl(frame, std::move(attribute), std::move(ctrldelegate)) {
    // A new control never starts out recording or playing, even if the attribute says it was.
    if (const auto att = m_att()) {
        att->setM_isRecording(false);
        att->setM_isPlaying(false);
    }
    // The content area sits under a title and keeps a fixed height; the control's own height is
    // then grown to end one margin below it.
    CGRect content = CreateTitleWithType(kTitleAbove);
    content.size.height = kContentHeight;
    setContentFrame(content);
    CGRect bounds = this->frame();
    bounds.size.height = CGRectGetMaxY(content) + marginSizeForContent().height;
    setFrame(bounds);

    m_contentView = std::make_shared<UIView>(content);
    m_contentView->setBackgroundColor(UIColorExtend::colorWithHex(kContentColor));
    addSubview(m_contentView);
    const CGFloat w = content.size.width;
    const CGFloat h = content.size.height;
    // Both buttons are created at the centre frame and hidden; the left and right frames are only
    // the places they move to. For a content width of 320, the centre x is (320 - 66) / 2 = 127
    // and the right x is 320 - 50 - 66 = 204.
    m_leftFrame = CGRectMake(50, 10, kButtonSide, kButtonSide);
    m_centerFrame = CGRectMake((w - kButtonSide) / 2, 10, kButtonSide, kButtonSide);
    m_rightFrame = CGRectMake(w - 50 - kButtonSide, 10, kButtonSide, kButtonSide);

    m_leftButton = std::make_shared<CRecordButton>(m_centerFrame);
    m_leftButton->setAlpha(0);
    m_leftButton->addTarget(this,
                            UIControlAction{"leftButtonClicked:",
                                            [this](UIControl&, UIEvent*) { leftButtonClicked(); }},
                            UIControlEventTouchUpInside);
    m_contentView->addSubview(m_leftButton);
    m_rightButton = std::make_shared<CRecordButton>(m_centerFrame);
    m_rightButton->setAlpha(0);
    m_rightButton->addTarget(
        this,
        UIControlAction{"rightButtonClicked:",
                        [this](UIControl&, UIEvent*) { rightButtonClicked(); }},
        UIControlEventTouchUpInside);
    m_contentView->addSubview(m_rightButton);

    // The title label and the progress bar share the bottom strip of the content;
    // setProcessBarShow cross-fades between them.
    m_titleLable = std::make_shared<UILabel>(CGRectMake(0, h - 40, w, 40));
    m_titleLable->setTextAlignment(NSTextAlignment::Center);
    m_titleLable->setFont(UIFont::systemFontOfSize(18));
    m_titleLable->setTextColor(UIColorExtend::colorWithHex(kTextColor));
    m_titleLable->setBackgroundColor(UIColor::clearColor());
    m_contentView->addSubview(m_titleLable);

    m_progressBar = std::make_shared<CRecordProgressBar>(CGRectMake(20, h - 40, w - 40, 30));
    m_progressBar->setAlpha(0);
    m_contentView->addSubview(m_progressBar);
}

// Detaching the recorder's and player's delegates keeps their late reports from reaching a control
// that is being destroyed.
CRecordRT::~CRecordRT() {
    stopClock();
    if (m_recorder) m_recorder->setDelegate({});
    if (m_player) m_player->setDelegate({});
}

void CRecordRT::didCreate() {
    CRichTextUnitCtrl::didCreate();
    // The bar holds this control only weakly as its delegate, so this has to wait until a shared
    // owner exists, which the constructor does not have yet.
    const auto self = sharedSelf();
    m_progressBar->setDelegate(self);
    setProcessBarShow(false);
    const auto att = m_att();
    if (!att) return;
    const auto play = att->m_szPlayFileFullPath();
    // An existing play file wins over the mode: the control opens stopped and ready to play. Mode
    // 1 with no address shows nothing, and mode 0 offers to record.
    if (play && !play->empty() && FileManager::isFile(*play)) {
        setRecordState(kRecordStopped);
    } else if (att->mode() == 1) {
        setRecordState(address().empty() ? kRecordNone : kRecordToDownload);
    } else if (att->mode() == 0) {
        setRecordState(kRecordReady);
    }
}

std::shared_ptr<CRecordRT> CRecordRT::sharedSelf() {
    return std::dynamic_pointer_cast<CRecordRT>(sharedCtrl());
}

std::shared_ptr<CRecordRTAtt> CRecordRT::m_att() const {
    return std::dynamic_pointer_cast<CRecordRTAtt>(CRichTextUnitCtrl::m_att());
}

std::string CRecordRT::address() const {
    const auto att = m_att();
    return att ? att->m_szText().value_or("") : "";
}

std::string CRecordRT::timeText(double seconds) {
    // Negative and NaN inputs both fail the test and become 0. Hours are dropped: 3725 s gives 62
    // % 60 = 2 minutes and 5 seconds, shown as "02:05".
    if (!(seconds > 0)) seconds = 0;
    // Whole milliseconds first, so that a clock reading of 2.9999999 s shows 00:03.
    const auto total = static_cast<long long>(std::floor(std::round(seconds * 1000) / 1000));
    char text[16];
    std::snprintf(text, sizeof text, "%02lld:%02lld", (total / 60) % 60, total % 60);
    return text;
}

double CRecordRT::audioDurationForFile(const std::string& /*path*/) {
    const auto att = m_att();
    const auto play = att ? att->m_szPlayFileFullPath() : std::nullopt;
    if (!play) return 0;
    const auto player = AVAudioPlayer::initWithContentsOfURL(*play);
    if (!player) return 0;
    const double duration = player->duration();
    player->stop();
    // A 10.4 s file reports 9.4; a file shorter than 1 s reports 0.
    return std::max(0.0, duration - 1);
}

std::optional<std::string> CRecordRT::SearchLocalRecordPath(const std::string& name) {
    // Only a plain file name is looked up; a name that CFileHelper::localFileName would change,
    // such as one holding folders, gives nothing.
    if (CFileHelper::localFileName(name) != name) return std::nullopt;
    if (const auto context = CContext::GetContext()) {
        const std::string audio = context->m_szUserpath() + "/ent/" +
                                  std::to_string(context->m_nEnterprisenumber()) +
                                  "/dsmultimedia/Audio";
        // Files lying in the audio folder itself are passed over.
        if (const auto entries = FileManager::contentsOfDirectory(audio)) {
            for (const auto& entry : *entries) {
                const std::string folder = audio + "/" + entry;
                if (!FileManager::isDirectory(folder)) continue;
                const std::string candidate = folder + "/" + name;
                if (FileManager::isFile(candidate)) return candidate;
            }
        }
    }
    std::string temporary = CFileHelper::getTempPath();
    // Adds a slash only when the temporary path lacks one, so "tmp" and "tmp/" both give
    // "tmp/name".
    if (!temporary.empty() && temporary.back() != '/') temporary += '/';
    temporary += name;
    if (FileManager::isFile(temporary)) return temporary;
    return std::nullopt;
}

void CRecordRT::setProcessBarShow(bool show) {
    // Input changes at once while the alpha fades, so a bar that is fading out cannot be dragged.
    m_progressBar->setUserInteractionEnabled(show);
    const auto title = m_titleLable;
    const auto bar = m_progressBar;
    UIView::animateWithDuration(CRecordButton::kMoveDuration, [title, bar, show] {
        title->setAlpha(show ? 0 : 1);
        bar->setAlpha(show ? 1 : 0);
    });
}

void CRecordRT::moveButton(const std::shared_ptr<CRecordButton>& button, CGRect frame, bool show,
                           bool processing, bool block) {
    if (!block) {
        button->changeFrame(frame, show, processing, nullptr);
        return;
    }
    // Each blocking move adds one to the counter, and input comes back only when the last of them
    // ends. With two overlapping moves, the first completion leaves 1 and keeps input off, and the
    // second brings it back. The clamp keeps extra completions from driving the count below zero.
    ++m_blockingMoves;
    setUserInteractionEnabled(false);
    const std::weak_ptr<CRecordRT> weak = sharedSelf();
    button->changeFrame(frame, show, processing, [weak](bool) {
        const auto control = weak.lock();
        if (!control) return;
        if (--control->m_blockingMoves <= 0) {
            control->m_blockingMoves = 0;
            control->setUserInteractionEnabled(true);
        }
    });
}

void CRecordRT::setIcon(const std::shared_ptr<CRecordButton>& button, const char* name,
                        bool animated) {
    button->setFunctionImage(UIImage::imageNamed(name), animated, nullptr);
}

void CRecordRT::setRecordState(int state) {
    // The old state is read here and m_recordState is written only at the end, so every branch
    // below can compare against where the control came from.
    const int previous = m_recordState;
    const auto att = m_att();
    // Only mode 0 (recording on this device) uses the right re-record button; other modes keep a
    // single centred play button.
    const bool recordsHere = att && att->mode() == 0;
    switch (state) {
        case kRecordReady:
            moveButton(m_leftButton, m_centerFrame, true, false, false);
            setIcon(m_leftButton, "recordrt_btn_record", false);
            m_titleLable->setText(kReadyTitle);
            break;
        case kRecordRecording:
            // Coming from ready, the record icon is already in place. Coming back from stopped or
            // paused (a re-record), the bar is hidden, the record icon is restored and the right
            // button folds back into the centre.
            if (previous == kRecordReady) {
                moveButton(m_leftButton, m_centerFrame, true, true, true);
            } else {
                setProcessBarShow(false);
                setIcon(m_leftButton, "recordrt_btn_record", true);
                moveButton(m_leftButton, m_centerFrame, true, true, true);
                moveButton(m_rightButton, m_centerFrame, false, false, false);
            }
            break;
        case kRecordStopped:
        case kRecordPaused:
            if (!recordsHere) {
                moveButton(m_leftButton, m_centerFrame, true, false, true);
            } else {
                moveButton(m_leftButton, m_leftFrame, true, false, true);
                moveButton(m_rightButton, m_rightFrame, true, false, false);
                setIcon(m_rightButton, "recordrt_btn_rerecord", true);
            }
            setIcon(m_leftButton, "recordrt_btn_play", true);
            if (state == kRecordStopped) {
                // Colours, total time and the rate bubble are set only when the bar is fresh or
                // comes from a download. Going from playing or paused to stopped just rewinds it
                // to 0 and "00:00".
                if (previous == kRecordNone || previous == kRecordRecording)
                    setProcessBarShow(true);
                if (previous == kRecordNone || previous == kRecordRecording ||
                    previous == kRecordDownloading) {
                    m_progressBar->setBackgroundColor(UIColor::whiteColor());
                    m_progressBar->setForegroundColor(UIColorExtend::colorWithHex(kTextColor));
                    m_progressBar->setRightTitle(timeText(audioDurationForFile("")));
                    m_progressBar->setShowRateTitle(true);
                }
                m_progressBar->setRate(0);
                m_progressBar->setRateTitle("00:00");
            }
            break;
        case kRecordPlaying:
            moveButton(m_leftButton, m_centerFrame, true, true, true);
            setIcon(m_leftButton, "recordrt_btn_pause", true);
            if (recordsHere) moveButton(m_rightButton, m_centerFrame, false, false, false);
            break;
        case kRecordToDownload:
            moveButton(m_leftButton, m_centerFrame, true, false, false);
            setIcon(m_leftButton, "recordrt_btn_download", true);
            m_titleLable->setText(kDownloadTitle);
            break;
        case kRecordDownloading:
            // Setup happens only on the first move out of "to download". Resuming from failed or
            // paused keeps the bar as it was and only changes its right title.
            if (previous == kRecordToDownload) {
                setProcessBarShow(true);
                m_progressBar->setShowRateTitle(false);
                m_progressBar->setBackgroundColor(UIColor::colorWithWhite(1, 0.3));
                m_progressBar->setForegroundColor(UIColor::whiteColor());
            }
            m_progressBar->setRightTitle(kDownloadingTitle);
            moveButton(m_leftButton, m_centerFrame, true, true, false);
            setIcon(m_leftButton, "recordrt_btn_pause", true);
            break;
        case kRecordDownloadFailed:
            moveButton(m_leftButton, m_centerFrame, true, false, false);
            setIcon(m_leftButton, "recordrt_btn_downloaderror", true);
            m_progressBar->setRightTitle(kDownloadFailedTitle);
            break;
        case kRecordDownloadPaused:
            moveButton(m_leftButton, m_centerFrame, true, false, false);
            setIcon(m_leftButton, "recordrt_btn_download", true);
            m_progressBar->setRightTitle(kDownloadPausedTitle);
            break;
        default:
            break;
    }
    // This is written after the branches, so state checks made by the helpers above still see the
    // previous state.
    m_recordState = state;
}

void CRecordRT::leftButtonClicked() {
    // Each case sets the new state first and then does the work. When recording cannot start,
    // recordStart changes the state again, back to ready.
    switch (m_recordState) {
        case kRecordReady:
            setRecordState(kRecordRecording);
            recordStart();
            break;
        case kRecordRecording:
            setRecordState(kRecordStopped);
            recordEnd();
            break;
        case kRecordStopped:
            setRecordState(kRecordPlaying);
            playStart();
            break;
        case kRecordPlaying:
            setRecordState(kRecordPaused);
            if (m_player) m_player->pause();
            break;
        case kRecordPaused:
            setRecordState(kRecordPlaying);
            if (m_player) m_player->play();
            break;
        case kRecordToDownload:
        case kRecordDownloadFailed:
        case kRecordDownloadPaused:
            setRecordState(kRecordDownloading);
            startDownload();
            break;
        case kRecordDownloading:
            setRecordState(kRecordDownloadPaused);
            pauseDownload();
            break;
        default:
            break;
    }
}

void CRecordRT::rightButtonClicked() {
    // The re-record offer is made only once a recording exists, that is while stopped or paused.
    if (m_recordState != kRecordStopped && m_recordState != kRecordPaused) return;
    // The cancel button is index 0 and the single other button is index 1, which alertView takes
    // as consent. m_alert keeps the alert alive until it is answered.
    m_alert = std::make_shared<UIAlertView>(kAlertTitle, kRerecordMessage, sharedSelf(), "否",
                                            std::vector<std::string>{"是"});
    UIAlertViewDelegate::setResponds({UIAlertViewDelegateOp::ClickedButton});
    m_alert->show();
}

void CRecordRT::alertView(UIAlertView& /*alert*/, long clickedButtonIndex) {
    m_alert.reset();
    if (clickedButtonIndex != 1) return;
    // The state is checked again because it may have changed while the alert was on screen.
    if (m_recordState != kRecordStopped && m_recordState != kRecordPaused) return;
    // The state goes first: from stopped or paused it hides the bar and folds the right button
    // away. Then the player stops and both old files are removed before a new recorder opens.
    setRecordState(kRecordRecording);
    playEnd();
    if (const auto att = m_att()) {
        if (const auto play = att->m_szPlayFileFullPath()) FileManager::removeItem(*play);
        if (const auto upload = att->m_szUploadFileFullPath()) FileManager::removeItem(*upload);
    }
    recordStart();
}

void CRecordRT::recordStart() {
    const auto att = m_att();
    if (!att) return;
    att->setM_isRecording(true);
    // The recorder then writes to whatever play path the attribute holds after this call.
    att->setFilePathWithFileName(std::nullopt);
    auto& session = AVAudioSession::sharedInstance();
    session.setCategory(AVAudioSessionCategoryRecord);
    session.setActive(true);
    // Any earlier recorder is released before the new one takes the play path.
    stopRecorder();
    m_recorder = AVAudioRecorder::initWithURL(att->m_szPlayFileFullPath().value_or(""),
                                              AVAudioRecorderSettings{});
    bool started = false;
    if (m_recorder) {
        m_recorder->setDelegate(sharedSelf());
        m_recorder->prepareToRecord();
        // With a positive limit the recorder ends by itself, and audioRecorderDidFinishRecording
        // turns that into the same path as a tap on stop.
        started = att->m_nRecordforduration() > 0
                      ? m_recorder->recordForDuration(att->m_nRecordforduration())
                      : m_recorder->record();
    }
    if (!started) {
        recordCouldNotStart();
        return;
    }
    m_titleLable->setText(timeText(0));
    stopClock();
    const std::weak_ptr<CRecordRT> weak = sharedSelf();
    // Ticks every second and shows the recorder's current time in the title, so the first change
    // appears after one second.
    m_clock = CTimerBlock::initScheduledTimerWithTimeInterval(1, true, [weak](CTimerBlock&) {
        const auto control = weak.lock();
        if (!control || !control->m_recorder) return;
        control->m_titleLable->setText(timeText(control->m_recorder->currentTime()));
    });
}

void CRecordRT::recordCouldNotStart() {
    // No microphone, or no file to record into: nothing is being recorded, so the control
    // does not pretend to record, and the form holds no voice note that it would refuse to
    // send ("recording in progress") or would send without its file.
    stopRecorder();
    AVAudioSession::sharedInstance().setActive(false);
    stopClock();
    if (const auto att = m_att()) {
        if (const auto play = att->m_szPlayFileFullPath()) FileManager::removeItem(*play);
        att->setM_szPlayFileFullPath(std::nullopt);
        att->setM_szUploadFileFullPath(std::nullopt);
        att->setM_isRecording(false);
    }
    setRecordState(kRecordReady);
}

void CRecordRT::recordEnd() {
    const auto att = m_att();
    double recorded = 0;
    // The time has to be read before stopRecorder releases the recorder. This overwrites the right
    // title that setRecordState(kRecordStopped) had set from the file's duration.
    if (m_recorder && m_recorder->isRecording()) {
        recorded = m_recorder->currentTime();
    } else if (att && att->m_szPlayFileFullPath()) {
        // A recording that ended by its time limit: the recorder has already written it.
        if (const auto file = AVAudioPlayer::initWithContentsOfURL(*att->m_szPlayFileFullPath()))
            recorded = file->duration();
    }
    m_progressBar->setRightTitle(timeText(recorded));
    stopRecorder();
    AVAudioSession::sharedInstance().setActive(false);
    stopClock();
    if (!att) return;
    const auto receiver = std::dynamic_pointer_cast<CRecordRTDelegate>(m_delegate().lock());
    const std::weak_ptr<CRecordRTDelegate> weakReceiver = receiver;
    // The conversion holds its own reference to the attribute, so it finishes even if the control
    // goes away, while the delegate is held only weakly and each report is skipped when it is
    // gone.
    dispatchGlobalQueueAsync([att, weakReceiver] {
        if (const auto r = weakReceiver.lock();
            r && r->responds(CRecordRTDelegateOp::BeginProcessingRecording))
            r->BeginProcessingRecording();
        att->converWavToAMR();
        if (const auto r = weakReceiver.lock();
            r && r->responds(CRecordRTDelegateOp::EndProcessingRecording))
            r->EndProcessingRecording();
    });
}

void CRecordRT::updateProcessBarRateTitle() {
    if (!m_player) return;
    const double d = m_player->duration();
    const double t = m_player->currentTime();
    float rate = 0;
    // The last second counts as the end, as in audioDurationForFile: with d = 10, t = 4.5 gives
    // 4.5 / 9 = 0.5, and any t of at least 9 gives 1.
    if (d > 0) rate = t >= d - 1 ? 1.0f : static_cast<float>(t / (d - 1));
    m_progressBar->setRate(rate);
    // Adding 0.5 rounds to the nearest second, so 4.5 s shows "00:05".
    m_progressBar->setRateTitle(timeText(t + 0.5));
}

void CRecordRT::playStartAtTime(double seconds) {
    const auto att = m_att();
    const auto play = att ? att->m_szPlayFileFullPath() : std::nullopt;
    if (!play || !FileManager::isFile(*play)) return;
    // Any earlier player is stopped with its delegate cleared, so its end report cannot set this
    // control to stopped.
    stopPlayer();
    m_player = AVAudioPlayer::initWithContentsOfURL(*play);
    if (!m_player) {
        // A file the player cannot read: back to stopped, where the user can record again.
        setRecordState(kRecordStopped);
        return;
    }
    att->setM_isPlaying(true);
    auto& session = AVAudioSession::sharedInstance();
    session.setCategory(AVAudioSessionCategoryPlayback);
    session.setActive(true);
    m_player->setDelegate(sharedSelf());
    // With 0 loops the file plays once, and its end comes back through
    // audioPlayerDidFinishPlaying.
    m_player->setNumberOfLoops(0);
    m_player->setCurrentTime(seconds);
    m_player->play();
    stopClock();
    const std::weak_ptr<CRecordRT> weak = sharedSelf();
    // Refreshes the bar and the bubble every second from the player's own time.
    m_clock = CTimerBlock::initScheduledTimerWithTimeInterval(1, true, [weak](CTimerBlock&) {
        if (const auto control = weak.lock()) control->updateProcessBarRateTitle();
    });
}

void CRecordRT::playEnd() {
    if (const auto att = m_att()) att->setM_isPlaying(false);
    stopPlayer();
    AVAudioSession::sharedInstance().setActive(false);
    stopClock();
}

void CRecordRT::stopClock() {
    if (m_clock) m_clock->invalidate();
    m_clock.reset();
}

void CRecordRT::stopRecorder() {
    if (!m_recorder) return;
    // The delegate is cleared before stopping, so whatever stop() reports does not reach this
    // control and cannot re-enter leftButtonClicked.
    m_recorder->setDelegate({});
    m_recorder->stop();
    m_recorder.reset();
}

void CRecordRT::stopPlayer() {
    if (!m_player) return;
    m_player->setDelegate({});
    m_player->stop();
    m_player.reset();
}

void CRecordRT::recordProgressBar(CRecordProgressBar& bar, float rate) {
    // While stopped nothing is playing, so a drag only snaps the bar back to the start.
    if (m_recordState == kRecordStopped) {
        bar.setRate(0);
        return;
    }
    // Nothing is playing (a download under way, failed or paused): the bar shows no place in
    // a record, so it goes back to 0 until the download reports again.
    if (!m_player) {
        bar.setRate(0);
        return;
    }
    if (m_recordState != kRecordPlaying && m_recordState != kRecordPaused) return;
    // The rate is taken over the whole duration: 0.5 of a 10 s file seeks to 5 s. The bar and
    // bubble are redrawn at once, without waiting for the next tick.
    m_player->setCurrentTime(rate * m_player->duration());
    updateProcessBarRateTitle();
    // A drag while paused also resumes playback.
    if (m_recordState == kRecordPaused) {
        m_player->play();
        setRecordState(kRecordPlaying);
    }
}

void CRecordRT::refreshDownloadOperationItemPercent(
    const std::shared_ptr<CDownloadOperationItem>& item) {
    // Reports for other addresses are ignored, since the manager reports to every delegate it
    // holds.
    if (!item || item->URL() != address()) return;
    const int64_t total = item->totalSize();
    // For example, 300 bytes written of 1200 gives 0.25; an unknown or zero total gives 0.
    const float rate =
        total > 0 ? static_cast<float>(double(item->writtenSize()) / double(total)) : 0.0f;
    const std::weak_ptr<CRecordRT> weak = sharedSelf();
    // The rate is worked out on the reporting thread, but the bar is set only on the main queue.
    dispatchMainQueueAsync([weak, rate] {
        if (const auto control = weak.lock()) control->m_progressBar->setRate(rate);
    });
}

void CRecordRT::exchangeManager(CDownloadManager& /*manager*/,
                                const std::shared_ptr<CDownloadOperationItem>& item) {
    if (!item || item->URL() != address()) return;
    const uint32_t state = item->operationType();
    const std::weak_ptr<CRecordRT> weak = sharedSelf();
    // The state number is copied before posting, so the item need not last until the main queue
    // runs.
    dispatchMainQueueAsync([weak, state] {
        const auto control = weak.lock();
        if (!control) return;
        switch (state) {
            case kDownloadItemDownloading:
            case kDownloadItemWaiting:
            case kDownloadItemFinishReported:
                control->setRecordState(kRecordDownloading);
                break;
            case kDownloadItemStopped:
                control->setRecordState(kRecordDownloadPaused);
                break;
            case kDownloadItemFailed:
                control->setRecordState(kRecordDownloadFailed);
                break;
            case kDownloadItemFinished:
                // The downloaded file is named after the last part of the address, and only then
                // does the stopped state read its duration for the bar.
                if (const auto att = control->m_att())
                    att->setFilePathWithFileName(recordRTLastComponent(control->address()));
                control->setRecordState(kRecordStopped);
                break;
            default:
                break;
        }
    });
}

void CRecordRT::startDownload() {
    const auto manager = CDownloadManager::getDownloadManager();
    const auto self = sharedSelf();
    if (!manager || !self) return;
    // The control registers both as a manager delegate, for state changes, and as the task's own
    // delegate, for progress; cancelDownload removes both.
    manager->addDownloadManagerDelegate(self);
    manager->addDownloadTaskWithTaskName(m_att()->m_szTitle().value_or(""), address(), self,
                                         [](bool) {});
}

void CRecordRT::pauseDownload() {
    const auto manager = CDownloadManager::getDownloadManager();
    const auto self = sharedSelf();
    if (!manager || !self) return;
    manager->stopDownloadingIndexsWithURLs({address()}, self,
                                           [](const std::vector<std::string>&) {});
}

void CRecordRT::cancelDownload() {
    const auto manager = CDownloadManager::getDownloadManager();
    const auto self = sharedSelf();
    if (!manager || !self) return;
    manager->removeDownloaingOperationDelegate({{address(), self}});
    manager->removeDownloadManagerDelegate(self);
}

void CRecordRT::audioRecorderDidFinishRecording(AVAudioRecorder& /*recorder*/,
                                                bool /*successfully*/) {
    // A recorder that stops on its time limit is handled like a tap on stop, but only while the
    // control still counts as recording.
    if (m_recordState == kRecordRecording) leftButtonClicked();
}

void CRecordRT::audioPlayerDidFinishPlaying(AVAudioPlayer& /*player*/, bool /*successfully*/) {
    // The state comes first, so the bar rewinds to 0 and "00:00" before the player is released.
    setRecordState(kRecordStopped);
    playEnd();
}

void CRecordRT::CancelRequest() {
    cancelDownload();
    // Playback and recording are stopped with their delegates detached, but the objects are kept,
    // and the state and the title are left as they are.
    if (m_player) {
        m_player->setDelegate({});
        m_player->stop();
    }
    if (m_recorder) {
        m_recorder->setDelegate({});
        m_recorder->stop();
    }
    AVAudioSession::sharedInstance().setActive(false);
    stopClock();
}
