#pragma once
// The audio player: plays a PCM WAVE, an AMR-NB or an MP3 file (told apart by their first
// bytes). Headless, "playing" is the clock running: the position follows the clock while
// playing, and at the end a main-loop timer stops the player and tells the delegate.

#include <memory>
#include <string>

#include "OptionalMethods.h"
#include "WaveFile.h"

class AVAudioPlayer;
class Timer;

enum class AVAudioPlayerDelegateOp {
    DidFinishPlaying,
    DecodeErrorDidOccur,
    BeginInterruption,
    EndInterruption
};

class AVAudioPlayerDelegate : public OptionalMethods<AVAudioPlayerDelegateOp> {
public:
    virtual void audioPlayerDidFinishPlaying(AVAudioPlayer& /*player*/, bool /*successfully*/) {}
    // Optional: another sound (a call, an alarm) took the audio away; the player is paused.
    virtual void audioPlayerBeginInterruption(AVAudioPlayer& /*player*/) {}
    // Optional: the interruption is over; the player stays paused until played again.
    virtual void audioPlayerEndInterruption(AVAudioPlayer& /*player*/) {}
};

class AVAudioPlayer : public std::enable_shared_from_this<AVAudioPlayer> {
public:
    // Null (with the reason in *error) when the file is missing, or is none of a PCM WAVE, an
    // AMR-NB file or an MP3 that decodes.
    static std::shared_ptr<AVAudioPlayer> initWithContentsOfURL(const std::string& path,
                                                                std::string* error = nullptr);
    static std::shared_ptr<AVAudioPlayer> initWithData(const Data& data,
                                                       std::string* error = nullptr);
    ~AVAudioPlayer();
    AVAudioPlayer(const AVAudioPlayer&) = delete;
    AVAudioPlayer& operator=(const AVAudioPlayer&) = delete;

    const std::weak_ptr<AVAudioPlayerDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<AVAudioPlayerDelegate> d) { m_delegate = std::move(d); }

    double duration() const { return m_audio.duration(); }
    int sampleRate() const { return m_audio.sampleRate; }
    int numberOfChannels() const { return m_audio.channels; }
    // 0 plays once, n plays n + 1 times, a negative number loops until stopped.
    int numberOfLoops() const { return m_numberOfLoops; }
    void setNumberOfLoops(int loops) { m_numberOfLoops = loops; }

    // 0 (silent) to 1 (full); set values are clamped to that range.
    float volume() const { return m_volume; }
    void setVolume(float volume);

    double currentTime() const;
    // Clamped to 0…duration; keeps playing from there when playing.
    void setCurrentTime(double seconds);

    bool prepareToPlay() { return true; }
    bool play();
    void pause();
    // Stops without telling the delegate; the position stays where it was.
    void stop();
    bool isPlaying() const { return m_playing; }

    // The platform's interruptions, scripted: begin pauses the player and tells the delegate;
    // end only tells the delegate.
    void beginInterruption();
    void endInterruption();

private:
    explicit AVAudioPlayer(WaveAudio audio);
    void schedule();
    void reachedEnd();

    WaveAudio m_audio;
    std::weak_ptr<AVAudioPlayerDelegate> m_delegate;
    int m_numberOfLoops = 0;
    float m_volume = 1.0f;
    int m_loopsPlayed = 0;
    bool m_playing = false;
    double m_position = 0;   // seconds, at m_startedAt while playing
    double m_startedAt = 0;  // monotonic
    std::shared_ptr<Timer> m_end;
};
