#pragma once
// The voice record control of a form page: records a voice note (8 kHz mono 16-bit WAVE),
// plays it, seeks in it and records it again; each recording is converted to the AMR-NB file
// that the form submits. A form may carry a record instead (its address is the value): the
// control downloads it through the download manager and plays it.
//
// States: 0 nothing to show, 1 ready to record, 2 recording, 3 stopped and ready to play,
// 4 playing, 5 paused, 6 a record to download, 7 downloading, 8 download failed, 9 download
// paused. The left button acts by state, the right one offers to record again; the bar shows
// playback (and can be dragged to seek while paused or playing) or download progress.
//
// All view work is on the main thread; download reports are checked against the address and
// posted there; the conversion runs on a background queue between the delegate's
// BeginProcessingRecording and EndProcessingRecording.

#include <memory>
#include <optional>
#include <string>

#include "AVAudioPlayer.h"
#include "AVAudioRecorder.h"
#include "CDownloadOperationItem.h"
#include "CRecordButton.h"
#include "CRecordProgressBar.h"
#include "CRecordRTAtt.h"
#include "CRecordRTDelegate.h"
#include "CRichTextUnitCtrl.h"
#include "CTimerBlock.h"
#include "UIAlertView.h"
#include "UILabel.h"

class CRecordRT : public CRichTextUnitCtrl,
                  public CDownloadManagerDeletage,
                  public CDownloadOperationDelegate,
                  public CRecordProgressBarDelegate,
                  public AVAudioRecorderDelegate,
                  public AVAudioPlayerDelegate,
                  public UIAlertViewDelegate {
public:
    static constexpr CGFloat kContentHeight = 116;
    static constexpr CGFloat kButtonSide = 66;
    static constexpr uint32_t kContentColor = 0xE3ECF3;
    static constexpr uint32_t kTextColor = 0x98ADBF;
    static constexpr const char* kReadyTitle = "点击开始录音";
    static constexpr const char* kDownloadTitle = "点击下载";
    static constexpr const char* kDownloadingTitle = "下载中";
    static constexpr const char* kDownloadFailedTitle = "下载失败";
    static constexpr const char* kDownloadPausedTitle = "下载暂停";
    static constexpr const char* kAlertTitle = "系统消息";
    static constexpr const char* kRerecordMessage = "重录将覆盖原录音，您确认重录？";

    enum RecordState : int {
        kRecordNone = 0,
        kRecordReady = 1,
        kRecordRecording = 2,
        kRecordStopped = 3,
        kRecordPlaying = 4,
        kRecordPaused = 5,
        kRecordToDownload = 6,
        kRecordDownloading = 7,
        kRecordDownloadFailed = 8,
        kRecordDownloadPaused = 9,
    };

    CRecordRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
              std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    ~CRecordRT() override;
    std::string className() const override { return "CRecordRT"; }
    void didCreate() override;

    std::shared_ptr<CRecordRTAtt> m_att() const;

    // "mm:ss" of a duration: minutes within the hour and seconds (never through a date).
    static std::string timeText(double seconds);
    // The play file's duration less 1 s (0 when it cannot be opened); the argument is not used.
    double audioDurationForFile(const std::string& path);
    // A record kept on this device under the name: in the first sub-folder of the
    // enterprise's audio folder that holds a file of that name, else in the temporary folder;
    // nothing when neither has it or the name is no plain file name. The control itself does
    // not look records up this way.
    static std::optional<std::string> SearchLocalRecordPath(const std::string& name);

    void setProcessBarShow(bool show);
    int recordState() const { return m_recordState; }
    void setRecordState(int state);
    void leftButtonClicked();
    void rightButtonClicked();
    void alertView(UIAlertView& alert, long clickedButtonIndex) override;

    void recordStart();
    void recordEnd();
    void updateProcessBarRateTitle();
    void playStart() { playStartAtTime(0); }
    void playStartAtTime(double seconds);
    void playEnd();

    void recordProgressBar(CRecordProgressBar& bar, float rate) override;
    void refreshDownloadOperationItemPercent(
        const std::shared_ptr<CDownloadOperationItem>& item) override;
    void exchangeManager(CDownloadManager& manager,
                         const std::shared_ptr<CDownloadOperationItem>& item) override;
    void cancelDownload();
    void startDownload();
    void pauseDownload();
    void audioRecorderDidFinishRecording(AVAudioRecorder& recorder, bool successfully) override;
    void audioPlayerDidFinishPlaying(AVAudioPlayer& player, bool successfully) override;
    void CancelRequest() override;

    const std::shared_ptr<UIView>& contentView() const { return m_contentView; }
    const std::shared_ptr<CRecordButton>& leftButton() const { return m_leftButton; }
    const std::shared_ptr<CRecordButton>& rightButton() const { return m_rightButton; }
    const std::shared_ptr<UILabel>& titleLable() const { return m_titleLable; }
    const std::shared_ptr<CRecordProgressBar>& progressBar() const { return m_progressBar; }
    const std::shared_ptr<AVAudioRecorder>& m_avaudiorecord() const { return m_recorder; }
    const std::shared_ptr<AVAudioPlayer>& m_avaudioplayer() const { return m_player; }
    const std::shared_ptr<CTimerBlock>& m_timer() const { return m_clock; }
    CGRect leftBtnFrame() const { return m_leftFrame; }
    CGRect centerBtnFrame() const { return m_centerFrame; }
    CGRect rightBtnFrame() const { return m_rightFrame; }

private:
    std::shared_ptr<CRecordRT> sharedSelf();
    std::string address() const;
    // Moves a button; with `block` the control takes no input until the move ends.
    void moveButton(const std::shared_ptr<CRecordButton>& button, CGRect frame, bool show,
                    bool processing, bool block);
    void setIcon(const std::shared_ptr<CRecordButton>& button, const char* name, bool animated);
    void stopClock();
    void stopRecorder();
    // The recorder did not start: back to ready, with no voice note in the value.
    void recordCouldNotStart();
    void stopPlayer();

    std::shared_ptr<CTimerBlock> m_clock;
    std::shared_ptr<AVAudioRecorder> m_recorder;
    std::shared_ptr<AVAudioPlayer> m_player;
    CGRect m_leftFrame{};
    CGRect m_centerFrame{};
    CGRect m_rightFrame{};
    std::shared_ptr<UIView> m_contentView;
    std::shared_ptr<CRecordButton> m_rightButton;
    std::shared_ptr<CRecordButton> m_leftButton;
    std::shared_ptr<UILabel> m_titleLable;
    int m_recordState = kRecordNone;
    std::shared_ptr<CRecordProgressBar> m_progressBar;
    std::shared_ptr<UIAlertView> m_alert;
    // Moves under way that keep the control from taking input.
    int m_blockingMoves = 0;
};
