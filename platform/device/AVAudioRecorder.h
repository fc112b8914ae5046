#pragma once
// The voice recorder: records from the microphone into a WAVE file of linear PCM.
//
// The microphone is a PCM source, a function asked for the next n samples (a tone,
// silence or a file in tests and on the desktop). Time is the clock's: the samples for
// the time that passed between record and stop are taken from the source and written
// when the recording stops. record-for-duration stops by itself on a main-loop timer and
// tells the delegate.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OptionalMethods.h"

class AVAudioRecorder;
class Timer;

// Settings keys and the one format written.
inline constexpr const char* AVFormatIDKey = "AVFormatIDKey";
inline constexpr const char* AVSampleRateKey = "AVSampleRateKey";
inline constexpr const char* AVNumberOfChannelsKey = "AVNumberOfChannelsKey";
inline constexpr const char* AVLinearPCMBitDepthKey = "AVLinearPCMBitDepthKey";
inline constexpr int kAudioFormatLinearPCM = 0x6C70636D;  // 'lpcm'

struct AVAudioRecorderSettings {
    int formatID = kAudioFormatLinearPCM;
    double sampleRate = 8000;
    int numberOfChannels = 1;
    int linearPCMBitDepth = 16;
};

// Returns `count` mono samples.
using PCMSource = std::function<std::vector<int16_t>(size_t count)>;

// Sources for tests and hosts: a sine tone, silence, the samples of a WAVE file (looped;
// the file must match the recording's rate).
PCMSource makeToneSource(double frequency, double amplitude, double sampleRate = 8000);
PCMSource makeSilenceSource();
PCMSource makeFileSource(const std::string& wavePath);

enum class AVAudioRecorderDelegateOp { DidFinishRecording, EncodeErrorDidOccur };

class AVAudioRecorderDelegate : public OptionalMethods<AVAudioRecorderDelegateOp> {
public:
    virtual void audioRecorderDidFinishRecording(AVAudioRecorder& /*recorder*/,
                                                 bool /*successfully*/) {}
    virtual void audioRecorderEncodeErrorDidOccur(AVAudioRecorder& /*recorder*/,
                                                  const std::string& /*error*/) {}
};

class AVAudioRecorder : public std::enable_shared_from_this<AVAudioRecorder> {
public:
    // Null (with the reason in *error) for settings other than linear PCM, 16 bit, 1
    // channel, or an empty path.
    static std::shared_ptr<AVAudioRecorder> initWithURL(const std::string& path,
                                                        const AVAudioRecorderSettings& settings,
                                                        std::string* error = nullptr);
    ~AVAudioRecorder();
    AVAudioRecorder(const AVAudioRecorder&) = delete;
    AVAudioRecorder& operator=(const AVAudioRecorder&) = delete;

    // The source every recorder starts with; a tone of 440 Hz unless set.
    static void setDefaultSource(PCMSource source);
    void setSource(PCMSource source) { m_source = std::move(source); }

    const std::string& url() const { return m_path; }
    const AVAudioRecorderSettings& settings() const { return m_settings; }
    const std::weak_ptr<AVAudioRecorderDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<AVAudioRecorderDelegate> d) { m_delegate = std::move(d); }

    // Creates (empties) the file; false when it cannot be written.
    bool prepareToRecord();
    // Starts or resumes; false when the audio session cannot record or the file cannot
    // be prepared.
    bool record();
    bool recordForDuration(double seconds);
    void pause();
    // Writes the file and tells the delegate (successfully = the file was written). A
    // recorder that goes away while recording or paused writes the file too, silently.
    void stop();
    bool isRecording() const { return m_recording; }
    // Seconds recorded so far; 0 once stopped.
    double currentTime() const;
    bool deleteRecording();

private:
    AVAudioRecorder(std::string path, AVAudioRecorderSettings settings);
    void takeElapsed();
    void finish();
    // Writes the samples as the WAVE file and ends the recording; false on failure.
    bool writeFile();

    std::string m_path;
    AVAudioRecorderSettings m_settings;
    PCMSource m_source;
    std::weak_ptr<AVAudioRecorderDelegate> m_delegate;
    std::vector<int16_t> m_samples;
    bool m_prepared = false;
    bool m_recording = false;
    bool m_hasRecorded = false;
    double m_startedAt = 0;  // monotonic time of the last record/resume
    std::shared_ptr<Timer> m_limit;
};
