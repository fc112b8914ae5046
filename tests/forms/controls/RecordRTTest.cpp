// The voice record control and its attribute on the manual clock: file paths and values, the
// AMR conversion (frames checked and decoded back, foreign and missing files), recording with a
// tone source, the one-second clock, the "tl" limit, playback, seeking, re-recording, records
// given by the definition or the value, and downloads from the loopback HTTP peer.

#include <gtest/gtest.h>

#include "AVAudioSession.h"
#include "AmrFile.h"
#include "CFileHelper.h"
#include "CRecordRT.h"
#include "HeadlessHost.h"
#include "MediaTestSupport.h"
#include "Snapshot.h"
#include "Text.h"
#include "WaveFile.h"

namespace {

using namespace mediactrl;

// The form screen as the record control sees it: where the conversion is announced from.
class RecordRTScreen : public formctrl::RecordingScreen, public CRecordRTDelegate {
public:
    // Declares that the screen responds to only the two processing calls. The control asks for
    // that before announcing a conversion.
    RecordRTScreen() {
        CRecordRTDelegate::setResponds({CRecordRTDelegateOp::BeginProcessingRecording,
                                        CRecordRTDelegateOp::EndProcessingRecording});
    }
    void BeginProcessingRecording() override { note("begin"); }
    void EndProcessingRecording() override { note("end"); }
    std::vector<std::string> processing() const {
        std::lock_guard lock(m_mutex);
        return m_processing;
    }
    bool anyOnMain() const { return m_onMain; }

private:
    // Notes come from the conversion's queue, so the list is guarded. The flag records whether any
    // note was made on the main thread.
    void note(const std::string& what) {
        std::lock_guard lock(m_mutex);
        m_processing.push_back(what);
        if (isMainThread()) m_onMain = true;
    }
    // Mutable so that the const processing() can still lock it.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_processing;
    bool m_onMain = false;
};

// Sample count is seconds × rate × channels. For example, 2.5 seconds at 8000 Hz mono gives 20000
// samples.
WaveAudio recordRTTone(double seconds, int rate = 8000, int channels = 1) {
    WaveAudio audio;
    audio.sampleRate = rate;
    audio.channels = channels;
    audio.samples = makeToneSource(440, 0.5, rate)(size_t(seconds * rate) * size_t(channels));
    return audio;
}

// The audio session is a singleton, so it is reset on both sides of each test to keep category and
// active state from leaking. The recorder's default input is a 440 Hz tone. The screen gets a weak
// self and is installed as the page's screen before any page is shown.
class RecordRTTest : public MediaControlsTest {
protected:
    void SetUp() override {
        MediaControlsTest::SetUp();
        AVAudioSession::sharedInstance().reset();
        AVAudioRecorder::setDefaultSource(makeToneSource(440, 0.4));
        recordScreen = std::make_shared<RecordRTScreen>();
        recordScreen->self = recordScreen;
        screen = recordScreen;
    }
    void TearDown() override {
        // The page is dropped before the base teardown, so the control goes while the base
        // fixture's services still exist.
        page.reset();
        MediaControlsTest::TearDown();
        AVAudioSession::sharedInstance().reset();
    }
    std::shared_ptr<CRecordRT> showRecord(const std::string& attributes) {
        page = show(
            "<f t=\"语音\" i=\"6F9619FF-8B86-D011-B42D-00C04FC96423\"><rc i=\"voice\" "
            "k=\"voice\" c=\"语音备注\" vi=\"1\" " +
            attributes + "/></f>");
        auto control = ctrl<CRecordRT>(*page, "voice");
        EXPECT_TRUE(control);
        // The half-second settle lets the control finish its opening state and layout before the
        // test acts.
        settle(0.5);
        return control;
    }
    // Lets the clock run in small steps so that animations, timers and the recorder move on.
    static void settle(double seconds) { formctrl::settleClock(seconds); }
    void snapshot(const std::string& name) {
        Snapshot::writeViewPNG(*window, Snapshot::directory() + "/" + name + ".png");
    }
    // Notes accumulate over a whole test, so a second recording waits for a count of 2 "end"
    // notes. That includes the first recording's note.
    bool waitForConversion(size_t count = 1) {
        return waitUntil([&] {
            size_t ends = 0;
            for (const auto& p : recordScreen->processing())
                if (p == "end") ++ends;
            return ends >= count;
        });
    }

    std::shared_ptr<RecordRTScreen> recordScreen;
    std::shared_ptr<CRichText> page;
};

// ---- The attribute ----------------------------------------------------------------------

TEST_F(RecordRTTest, FilePathsComeFromANewGuidOrTheRecordsName) {
    CRecordRTAtt att;
    // With no name, the paths are a lowercase 36-character GUID in the temporary folder. The play
    // file ends in .wav and the upload file is the same stem with .amr.
    att.setFilePathWithFileName(std::nullopt);
    const auto play = att.m_szPlayFileFullPath().value_or("");
    const auto upload = att.m_szUploadFileFullPath().value_or("");
    const std::string temporary = CFileHelper::getTempPath();
    ASSERT_EQ(play.rfind(temporary, 0), 0u);
    const std::string guid = play.substr(play.find_last_of('/') + 1, 36);
    EXPECT_EQ(guid, text::lowercaseString(guid));
    EXPECT_EQ(play.substr(play.size() - 4), ".wav");
    EXPECT_EQ(upload, play.substr(0, play.size() - 4) + ".amr");
    att.setFilePathWithFileName("");
    EXPECT_NE(att.m_szPlayFileFullPath(), play) << "every new recording gets a new name";

    struct Case {
        std::string name, play, upload;
    };
    // A given name puts the play file in the download folder. The upload name swaps the last
    // extension for .amr, or appends it when there is none. The names "." and ".." give no paths
    // at all.
    const Case cases[] = {
        {"note.amr", downloadFolder() + "/note.amr", "note.amr"},
        {"visit.2013.wav", downloadFolder() + "/visit.2013.wav", "visit.2013.amr"},
        {"noext", downloadFolder() + "/noext", "noext.amr"},
        {".hidden", downloadFolder() + "/.hidden", ".hidden.amr"},
        {"..", "", ""},
        {".", "", ""},
    };
    for (const auto& c : cases) {
        att.setFilePathWithFileName(c.name);
        EXPECT_EQ(att.m_szPlayFileFullPath().value_or(""), c.play) << c.name;
        const auto uploaded = att.m_szUploadFileFullPath().value_or("");
        EXPECT_EQ(uploaded.empty() ? "" : uploaded.substr(uploaded.find_last_of('/') + 1), c.upload)
            << c.name;
    }
}

TEST_F(RecordRTTest, ARecordKeptOnTheDeviceIsFoundByItsName) {
    const std::string audio = documents.str() + "/1001/ent/10/dsmultimedia/Audio";
    const std::string temporary = CFileHelper::getTempPath();
    const auto put = [](const std::string& path) {
        FileManager::createDirectory(path.substr(0, path.find_last_of('/')), true);
        const uint8_t byte = 0;
        ASSERT_TRUE(FileManager::writeFile(&byte, 1, path, true)) << path;
    };
    // visit.amr exists in both a dated audio subfolder and the temporary folder, and the dated one
    // is returned. The file lying directly in the audio folder is not returned; its temporary copy
    // is.
    put(audio + "/20140312/visit.amr");
    put(audio + "/loose.amr");  // lies in the audio folder itself
    put(temporary + "/loose.amr");
    put(temporary + "/fresh.amr");
    put(temporary + "/visit.amr");
    // A directory named like a record must not count as one.
    FileManager::createDirectory(audio + "/20140313/folder.amr", true);
    struct Case {
        std::string name;
        std::optional<std::string> found;
    };
    const Case cases[] = {
        {"visit.amr", audio + "/20140312/visit.amr"},
        {"loose.amr", temporary + "/loose.amr"},
        {"fresh.amr", temporary + "/fresh.amr"},
        {"folder.amr", std::nullopt},
        {"absent.amr", std::nullopt},
        {"", std::nullopt},
        {"..", std::nullopt},
        {"20140312/visit.amr", std::nullopt},
    };
    // Empty names, dot names and names containing a slash find nothing.
    for (const auto& c : cases)
        EXPECT_EQ(CRecordRT::SearchLocalRecordPath(c.name), c.found) << c.name;
    // The temporary folder is shared across tests, so the files put there are removed.
    for (const char* name : {"loose.amr", "fresh.amr", "visit.amr"})
        FileManager::removeItem(temporary + "/" + name);
}

TEST_F(RecordRTTest, ValuesByType) {
    CRecordRTAtt att;
    EXPECT_EQ(att.GetText(2), "") << "no recording: nothing";
    EXPECT_EQ(att.GetText(0), "");
    EXPECT_EQ(att.GetText(3), "");
    att.SetText(url("/voice/visit.amr"), 0);
    EXPECT_EQ(att.m_szText(), url("/voice/visit.amr"));
    EXPECT_EQ(att.m_szDlurl(), url("/voice/visit.amr"));
    EXPECT_EQ(att.m_szPlayFileFullPath(), downloadFolder() + "/visit.amr");
    EXPECT_EQ(att.GetText(2), CFileHelper::getTempPath() + "/visit.amr");
    EXPECT_EQ(att.GetText(0), "radio://visit.amr");
    EXPECT_EQ(att.GetText(3), "radio://visit.amr");
    // An address ending in a slash names no file, so there is no play path and the value is empty.
    att.SetText(url("/voice/"), 0);
    EXPECT_FALSE(att.m_szPlayFileFullPath()) << "an address naming no file gives no file";
    EXPECT_EQ(att.GetText(3), "");
    att.SetText("", 0);
    EXPECT_TRUE(att.m_szPlayFileFullPath()) << "no address: a new recording's names";
}

TEST_F(RecordRTTest, TheConversionWritesOneFramePer160SamplesAndDecodesBack) {
    CRecordRTAtt att;
    att.setFilePathWithFileName(std::nullopt);
    att.setM_isRecording(true);
    // 2.5 seconds at 8000 Hz is 20000 samples, which gives 125 frames of 160 samples. The file is
    // the magic header plus 125 fixed-size frames, each starting with the same header byte. A
    // successful conversion also clears the recording flag.
    writeWaveFile(*att.m_szPlayFileFullPath(), recordRTTone(2.5));
    ASSERT_TRUE(att.converWavToAMR());
    EXPECT_FALSE(att.m_isRecording());
    const std::string amr = readFile(*att.m_szUploadFileFullPath());
    ASSERT_EQ(amr.size(), kAmrMagicLength + 125 * kAmrFrameBytes122);
    EXPECT_EQ(amr.substr(0, 6), "#!AMR\n");
    for (size_t f = 0; f < 125; ++f)
        EXPECT_EQ(uint8_t(amr[kAmrMagicLength + f * kAmrFrameBytes122]), 0x3C) << f;
    const WaveAudio back = readAmrFile(*att.m_szUploadFileFullPath());
    EXPECT_EQ(back.sampleRate, 8000);
    EXPECT_EQ(back.samples.size(), 20000u);

    // And back into a WAVE at the play path.
    FileManager::removeItem(*att.m_szPlayFileFullPath());
    ASSERT_TRUE(att.converAMRToWav());
    EXPECT_EQ(readWaveFile(*att.m_szPlayFileFullPath()).samples.size(), 20000u);
}

TEST_F(RecordRTTest, AFailedConversionLeavesNoAmrAndKeepsTheRecordingFlag) {
    struct Case {
        const char* what;
        std::function<void(const std::string& play)> prepare;
    };
    // Each case is an input the conversion must refuse: no file, two channels, a rate other than
    // 8000 Hz, or a file that is not WAVE.
    const Case cases[] = {
        {"missing", [](const std::string&) {}},
        {"stereo", [](const std::string& p) { writeWaveFile(p, recordRTTone(1, 8000, 2)); }},
        {"16 kHz", [](const std::string& p) { writeWaveFile(p, recordRTTone(1, 16000)); }},
        {"not a wave", [](const std::string& p) { writeFile(p, "RIFF...."); }},
    };
    for (const auto& c : cases) {
        CRecordRTAtt att;
        att.setFilePathWithFileName(std::nullopt);
        att.setM_isRecording(true);
        c.prepare(*att.m_szPlayFileFullPath());
        // An AMR file of an earlier attempt must not be taken for this recording.
        if (std::string(c.what) != "missing")
            writeFile(*att.m_szUploadFileFullPath(), "#!AMR\nold");
        EXPECT_FALSE(att.converWavToAMR()) << c.what;
        EXPECT_TRUE(att.m_isRecording()) << c.what;
        EXPECT_FALSE(FileManager::fileExists(*att.m_szUploadFileFullPath())) << c.what;
        EXPECT_FALSE(FileManager::fileExists(*att.m_szUploadFileFullPath() + ".part")) << c.what;
    }
    // An attribute with no paths has nothing to convert.
    CRecordRTAtt none;
    EXPECT_FALSE(none.converAMRToWav());
}

// ---- The control ------------------------------------------------------------------------

TEST_F(RecordRTTest, TimesAreMinutesAndSecondsOfTheDuration) {
    // Fractions are dropped, the minutes wrap at one hour (3600 gives 00:00, 3725 gives 02:05),
    // and negative durations show 00:00.
    const std::pair<double, const char*> cases[] = {
        {0, "00:00"},    {0.99, "00:00"}, {1, "00:01"},    {59.5, "00:59"}, {61, "01:01"},
        {3599, "59:59"}, {3600, "00:00"}, {3725, "02:05"}, {-3, "00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(CRecordRT::timeText(seconds), text) << seconds;
}

TEST_F(RecordRTTest, RecordStopPlaySeekAndRecordAgain) {
    auto control = showRecord("");
    EXPECT_EQ(control->recordState(), CRecordRT::kRecordReady);
    EXPECT_EQ(control->titleLable()->text(), CRecordRT::kReadyTitle);
    EXPECT_EQ(control->m_att()->GetText(2), "");
    snapshot("record_ready");

    // From Ready the left button starts recording and sets the session's category to record. The
    // title then counts whole seconds from 00:00.
    control->leftButtonClicked();
    EXPECT_EQ(control->recordState(), CRecordRT::kRecordRecording);
    EXPECT_TRUE(control->m_att()->m_isRecording());
    EXPECT_EQ(AVAudioSession::sharedInstance().category(), AVAudioSessionCategoryRecord);
    EXPECT_EQ(control->titleLable()->text(), "00:00");
    settle(1.0);
    EXPECT_EQ(control->titleLable()->text(), "00:01");
    settle(2.0);
    EXPECT_EQ(control->titleLable()->text(), "00:03");
    snapshot("record_recording");
    const std::string firstPlay = *control->m_att()->m_szPlayFileFullPath();
    const std::string firstUpload = *control->m_att()->m_szUploadFileFullPath();

    // Stopping ends the timer and deactivates the session, then converts in the background. The
    // begin and end notes arrive in order and none on the main thread. Three seconds at 8000 Hz
    // decode back to 24000 samples.
    control->leftButtonClicked();
    EXPECT_EQ(control->recordState(), CRecordRT::kRecordStopped);
    EXPECT_EQ(control->progressBar()->rightTitleLable()->text(), "00:03");
    EXPECT_FALSE(control->m_timer());
    EXPECT_FALSE(AVAudioSession::sharedInstance().isActive());
    ASSERT_TRUE(waitForConversion());
    EXPECT_EQ(recordScreen->processing(), (std::vector<std::string>{"begin", "end"}));
    EXPECT_FALSE(recordScreen->anyOnMain()) << "sent from a background queue";
    EXPECT_FALSE(control->m_att()->m_isRecording());
    EXPECT_EQ(readAmrFile(firstUpload).samples.size(), 3u * 8000);
    EXPECT_EQ(control->m_att()->GetText(3),
              "radio://" + firstUpload.substr(firstUpload.rfind('/') + 1));
    // After half a second the stopped layout has finished animating in: bar and both buttons
    // opaque, and the left button back in its frame.
    settle(0.5);
    EXPECT_EQ(control->progressBar()->rateTitleLable()->text(), "00:00");
    EXPECT_DOUBLE_EQ(control->progressBar()->alpha(), 1);
    EXPECT_DOUBLE_EQ(control->leftButton()->alpha(), 1);
    EXPECT_DOUBLE_EQ(control->rightButton()->alpha(), 1);
    EXPECT_EQ(control->leftButton()->frame(), control->leftBtnFrame());
    snapshot("record_stopped");

    // A drag while stopped snaps back.
    control->recordProgressBar(*control->progressBar(), 0.5f);
    EXPECT_FLOAT_EQ(control->progressBar()->rate(), 0);

    // The left button plays from Stopped and pauses from Playing.
    control->leftButtonClicked();
    EXPECT_EQ(control->recordState(), CRecordRT::kRecordPlaying);
    ASSERT_TRUE(control->m_avaudioplayer());
    EXPECT_TRUE(control->m_att()->m_isPlaying());
    settle(1.0);
    EXPECT_EQ(control->progressBar()->rateTitleLable()->text(), "00:01");
    EXPECT_FLOAT_EQ(control->progressBar()->rate(), 0.5f);
    snapshot("record_playing");

    control->leftButtonClicked();
    EXPECT_EQ(control->recordState(), CRecordRT::kRecordPaused);
    EXPECT_FALSE(control->m_avaudioplayer()->isPlaying());
    // A drag while paused seeks and plays on.
    control->recordProgressBar(*control->progressBar(), 0.25f);
    EXPECT_EQ(control->recordState(), CRecordRT::kRecordPlaying);
    EXPECT_TRUE(control->m_avaudioplayer()->isPlaying());
    EXPECT_NEAR(control->m_avaudioplayer()->currentTime(), 0.75, 1e-6);
    settle(3.0);
    EXPECT_EQ(control->recordState(), CRecordRT::kRecordStopped) << "the playback ended";
    EXPECT_EQ(control->progressBar()->rateTitleLable()->text(), "00:00");
    EXPECT_FLOAT_EQ(control->progressBar()->rate(), 0);
    EXPECT_FALSE(control->m_avaudioplayer());
    EXPECT_FALSE(control->m_att()->m_isPlaying());

    // Re-record from a pause: the playback ends and new names are drawn.
    control->leftButtonClicked();
    settle(0.5);
    control->leftButtonClicked();
    ASSERT_EQ(control->recordState(), CRecordRT::kRecordPaused);
    control->rightButtonClicked();
    ASSERT_EQ(visibleAlertMessage(), CRecordRT::kRerecordMessage);
    EXPECT_EQ(UIAlertView::visibleAlerts().front()->title(), CRecordRT::kAlertTitle);
    // Answer 1 confirms. It ends the playback, deletes both old files and draws new names before
    // recording again.
    UIAlertView::answerVisibleAlert(0, 0);
    EXPECT_EQ(control->recordState(), CRecordRT::kRecordPaused) << "否 changes nothing";
    control->rightButtonClicked();
    UIAlertView::answerVisibleAlert(0, 1);
    EXPECT_EQ(control->recordState(), CRecordRT::kRecordRecording);
    EXPECT_FALSE(control->m_avaudioplayer());
    EXPECT_FALSE(FileManager::fileExists(firstPlay));
    EXPECT_FALSE(FileManager::fileExists(firstUpload));
    EXPECT_NE(*control->m_att()->m_szPlayFileFullPath(), firstPlay);
    EXPECT_TRUE(control->m_att()->m_isRecording());
    settle(2.0);
    control->leftButtonClicked();
    // The 2-second re-recording decodes to 16000 samples.
    ASSERT_TRUE(waitForConversion(2));
    EXPECT_EQ(readAmrFile(*control->m_att()->m_szUploadFileFullPath()).samples.size(), 2u * 8000);
}

TEST_F(RecordRTTest, TheTimeLimitStopsTheRecordingAsATapWould) {
    auto control = showRecord("tl=\"10\"");
    control->leftButtonClicked();
    // The limit is 10 seconds. At 9.9 seconds it is still recording, and by 10.1 seconds it has
    // stopped with the same clean-up and conversion as a tap, giving 80000 samples.
    settle(9.9);
    EXPECT_EQ(control->recordState(), CRecordRT::kRecordRecording);
    settle(0.2);
    EXPECT_EQ(control->recordState(), CRecordRT::kRecordStopped);
    EXPECT_EQ(control->progressBar()->rightTitleLable()->text(), "00:10");
    EXPECT_FALSE(control->m_timer());
    ASSERT_TRUE(waitForConversion());
    EXPECT_EQ(readAmrFile(*control->m_att()->m_szUploadFileFullPath()).samples.size(), 80000u);
}

TEST_F(RecordRTTest, GivenRecordsOpenStoppedOrReadyToDownload) {
    writeWaveFile(downloadFolder() + "/given.wav", recordRTTone(4));
    auto stored = showRecord("");
    // Setting a URL whose file already lies in the download folder ties the attribute to that
    // local file.
    stored->SetText(url("/voice/given.wav"), 0);
    page->removeFromSuperview();
    page.reset();
    // A page made again from the same attribute: the file is in the download folder.
    auto att = stored->m_att();
    // A control rebuilt from the same attribute, with no delegate, finds the file and opens in
    // Stopped.
    auto again = CRichTextCtrl::create<CRecordRT>(CGRectMake(0, 0, 320, 100), att,
                                                  std::weak_ptr<CRichTextCtrlDelegate>());
    window->addSubview(again);
    EXPECT_EQ(again->recordState(), CRecordRT::kRecordStopped);
    EXPECT_EQ(again->progressBar()->rightTitleLable()->text(), "00:03") << "4 s less 1 s";
    again->removeFromSuperview();

    // A defined value whose file is not on the device opens ready to download, and the attribute
    // is in mode 1.
    auto defined = showRecord("v=\"" + url("/voice/other.amr") + "\"");
    EXPECT_EQ(defined->recordState(), CRecordRT::kRecordToDownload);
    EXPECT_EQ(defined->titleLable()->text(), CRecordRT::kDownloadTitle);
    EXPECT_EQ(defined->m_att()->mode(), 1u);
    snapshot("record_to_download");
}

TEST_F(RecordRTTest, ADownloadedRecordFromAnotherClientPlays) {
    startDownloadManager();
    const Data amr = encodeAmr(recordRTTone(3));
    // The first request holds the connection after sending the body, so a pause can be seen
    // mid-download. Every request honours Range, so resuming continues from the bytes already
    // received.
    auto first = std::make_shared<std::atomic<bool>>(true);
    peer.script("GET", "/voice/visit.amr", [amr, first](const HttpRequest&) {
        if (first->exchange(false)) return HttpReply::ok(amr).honourRange().stallAfterBody(200);
        return HttpReply::ok(amr).honourRange();
    });
    peer.script("GET", "/voice/missing.amr", HttpReply::status(404, "missing"));
    auto control = showRecord("v=\"" + url("/voice/visit.amr") + "\"");
    ASSERT_EQ(control->recordState(), CRecordRT::kRecordToDownload);

    control->leftButtonClicked();
    EXPECT_EQ(control->recordState(), CRecordRT::kRecordDownloading);
    ASSERT_TRUE(waitUntil([&] { return control->progressBar()->rate() > 0; }));
    EXPECT_EQ(control->progressBar()->rightTitleLable()->text(), CRecordRT::kDownloadingTitle);
    snapshot("record_downloading");
    // The left button pauses a running download and resumes a paused one.
    control->leftButtonClicked();
    ASSERT_TRUE(
        waitUntil([&] { return control->recordState() == CRecordRT::kRecordDownloadPaused; }));
    EXPECT_EQ(control->progressBar()->rightTitleLable()->text(), CRecordRT::kDownloadPausedTitle);
    // A drag on the bar of a download: there is no place in a record to go to, and the bar
    // goes back to 0 where the finger leaves it.
    const auto dragBar = [](CRecordRT& record) {
        const CGPoint centre = HeadlessHost::centerInWindow(*record.progressBar());
        const CGFloat quarter = record.progressBar()->bounds().size.width / 4;
        HeadlessHost::drag(CGPointMake(centre.x - quarter, centre.y),
                           CGPointMake(centre.x + quarter, centre.y));
        return record.progressBar()->rate();
    };
    EXPECT_FLOAT_EQ(dragBar(*control), 0);
    control->leftButtonClicked();
    // The finished download lands in the download folder. For this 3-second record the right title
    // shows 00:02, and the player reports the full 3-second duration.
    ASSERT_TRUE(waitUntil([&] { return control->recordState() == CRecordRT::kRecordStopped; }));
    EXPECT_EQ(control->m_att()->m_szPlayFileFullPath(), downloadFolder() + "/visit.amr");
    EXPECT_EQ(control->progressBar()->rightTitleLable()->text(), "00:02");
    control->leftButtonClicked();
    EXPECT_EQ(control->recordState(), CRecordRT::kRecordPlaying);
    ASSERT_TRUE(control->m_avaudioplayer());
    EXPECT_DOUBLE_EQ(control->m_avaudioplayer()->duration(), 3.0);
    // Cancelling stops the playing control's requests before the next page is shown.
    control->CancelRequest();

    auto failing = showRecord("v=\"" + url("/voice/missing.amr") + "\"");
    failing->leftButtonClicked();
    ASSERT_TRUE(
        waitUntil([&] { return failing->recordState() == CRecordRT::kRecordDownloadFailed; }));
    EXPECT_EQ(failing->progressBar()->rightTitleLable()->text(), CRecordRT::kDownloadFailedTitle);
    EXPECT_FLOAT_EQ(dragBar(*failing), 0);
    snapshot("record_download_failed");
}

TEST_F(RecordRTTest, WithoutAMicrophoneNothingSeemsRecordedAndTheFormStaysSendable) {
    auto& session = AVAudioSession::sharedInstance();
    auto control = showRecord("tl=\"10\"");
    ASSERT_EQ(control->recordState(), CRecordRT::kRecordReady);

    // A first recording, then a second one once the microphone has gone.
    struct Try {
        const char* what;
        std::function<void()> tap;
    };
    // The first try taps with no microphone from Ready. The second first makes a real recording,
    // then removes the microphone and confirms a re-record. Both must end in Ready with no file
    // named in the value.
    const Try tries[] = {
        {"record", [&] { control->leftButtonClicked(); }},
        {"record again over a kept recording",
         [&] {
             session.setInputAvailable(true);
             control->leftButtonClicked();
             settle(1);
             control->leftButtonClicked();
             // ASSERT here only returns from the lambda. The checks after the call in the loop
             // still run.
             ASSERT_TRUE(waitForConversion());
             settle(0.5);
             ASSERT_EQ(control->recordState(), CRecordRT::kRecordStopped);
             ASSERT_EQ(control->m_att()->GetText(3).rfind("radio://", 0), 0u);
             session.setInputAvailable(false);
             control->rightButtonClicked();
             UIAlertView::answerVisibleAlert(0, 1);
         }},
    };
    for (const auto& attempt : tries) {
        SCOPED_TRACE(attempt.what);
        session.setInputAvailable(false);
        attempt.tap();
        EXPECT_EQ(control->recordState(), CRecordRT::kRecordReady);
        EXPECT_EQ(control->titleLable()->text(), CRecordRT::kReadyTitle);
        EXPECT_FALSE(control->m_avaudiorecord());
        EXPECT_FALSE(control->m_timer());
        EXPECT_FALSE(session.isActive());
        // Nothing is recording, so the submission is not held back, and the value names no
        // file that does not exist.
        EXPECT_FALSE(control->m_att()->m_isRecording());
        EXPECT_EQ(control->m_att()->GetText(3), "");
        EXPECT_EQ(control->m_att()->GetText(2), "");
        // Eleven seconds is past the 10-second limit. Staying in Ready shows no timer was left
        // armed.
        settle(11);
        EXPECT_EQ(control->recordState(), CRecordRT::kRecordReady) << "no time limit fires";
    }
    snapshot("record_no_microphone");

    // With the microphone back, the next tap records as usual.
    session.setInputAvailable(true);
    control->leftButtonClicked();
    EXPECT_EQ(control->recordState(), CRecordRT::kRecordRecording);
    settle(2);
    control->leftButtonClicked();
    // Only the second try's recording was converted before this one, so this recording's note is
    // the second "end".
    ASSERT_TRUE(waitForConversion(2));
    EXPECT_TRUE(FileManager::isFile(*control->m_att()->m_szUploadFileFullPath()));
    EXPECT_FALSE(control->m_att()->m_isRecording());
}

TEST_F(RecordRTTest, BadInputLeavesAStateTheUserCanLeave) {
    auto control = showRecord("");
    // Reports for other addresses, and reports after the control has gone.
    const auto item = CDownloadOperationItem::downloadOperationItemWithTitle(
        "x", "id", url("/voice/x.amr"), kDownloadItemFinished, 0, 1, 1);
    auto manager = CDownloadManager::create();
    control->exchangeManager(*manager, item);
    settle(0.2);
    EXPECT_EQ(control->recordState(), CRecordRT::kRecordReady);

    // A recording whose file has gone: the tap to play stands without a player, and the user
    // can pause and record again.
    control->leftButtonClicked();
    settle(1);
    control->leftButtonClicked();
    ASSERT_TRUE(waitForConversion());
    settle(0.5);
    // With the play file deleted, the play tap still enters Playing but creates no player. The
    // user can still pause and re-record from there.
    FileManager::removeItem(*control->m_att()->m_szPlayFileFullPath());
    control->leftButtonClicked();
    EXPECT_EQ(control->recordState(), CRecordRT::kRecordPlaying);
    EXPECT_FALSE(control->m_avaudioplayer());
    settle(0.5);
    control->leftButtonClicked();
    EXPECT_EQ(control->recordState(), CRecordRT::kRecordPaused);
    control->rightButtonClicked();
    UIAlertView::answerVisibleAlert(0, 1);
    EXPECT_EQ(control->recordState(), CRecordRT::kRecordRecording);
    settle(1);
    control->leftButtonClicked();
    ASSERT_TRUE(waitForConversion(2));
    EXPECT_TRUE(FileManager::isFile(*control->m_att()->m_szUploadFileFullPath()));

    std::weak_ptr<CRecordRT> weak = control;
    // A report delivered after the page and control are released must not keep the control alive.
    control->exchangeManager(*manager, item);
    page->removeFromSuperview();
    page.reset();
    control.reset();
    settle(0.5);
    EXPECT_TRUE(weak.expired());
}

}  // namespace
