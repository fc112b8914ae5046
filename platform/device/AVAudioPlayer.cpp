/*
 * Keeps decoded audio and plays it only as bookkeeping on the monotonic clock. m_position holds
 * the seconds reached when m_startedAt was taken, and while playing the time since then is added
 * on. A one-shot main-loop timer in m_end fires at the computed end, and reachedEnd either starts
 * another loop or stops and tells the delegate. Changes of position or play state re-arm or cancel
 * that timer so that it matches the new position.
 */
#include "AVAudioPlayer.h"

#include <algorithm>

#include <fstream>
#include <iterator>

#include "AmrFile.h"
#include "Clock.h"
#include "Mp3File.h"
#include "RunLoop.h"

namespace {

// AMR-NB and MP3 by their first bytes, everything else must be a PCM WAVE.
WaveAudio decodeAudio(const Data& bytes) {
    // AMR is tried before MP3, and bytes that match neither go to the WAVE decoder.
    if (looksLikeAmr(bytes)) return decodeAmr(bytes);
    return looksLikeMp3(bytes) ? decodeMp3(bytes) : decodeWave(bytes);
}

}  // namespace

std::shared_ptr<AVAudioPlayer> AVAudioPlayer::initWithContentsOfURL(const std::string& path,
                                                                    std::string* error) {
    // Only WaveFormatError becomes a null result with its message; any other exception leaves this
    // function.
    try {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened is thrown as WaveFormatError, so it takes the same failure
        // path as bad content.
        if (!in) throw WaveFormatError("audio: cannot open " + path);
        const Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The constructor is private, so the player is built with new rather than
        // std::make_shared.
        return std::shared_ptr<AVAudioPlayer>(new AVAudioPlayer(decodeAudio(bytes)));
    } catch (const WaveFormatError& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

std::shared_ptr<AVAudioPlayer> AVAudioPlayer::initWithData(const Data& data, std::string* error) {
    try {
        return std::shared_ptr<AVAudioPlayer>(new AVAudioPlayer(decodeAudio(data)));
    } catch (const WaveFormatError& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

AVAudioPlayer::AVAudioPlayer(WaveAudio audio) : m_audio(std::move(audio)) {}

AVAudioPlayer::~AVAudioPlayer() {
    if (m_end) m_end->invalidate();
}

double AVAudioPlayer::currentTime() const {
    // Example: at position 2 s, started 1.5 s ago, with a duration of 3 s, this gives 3.5 s, which
    // is capped to 3 s until the end timer stops the clock.
    double t = m_position;
    if (m_playing) t += Clock::monotonic() - m_startedAt;
    return std::min(t, duration());
}

void AVAudioPlayer::setCurrentTime(double seconds) {
    m_position = std::clamp(seconds, 0.0, duration());
    // Restarting the clock here makes later elapsed time count from the new position, and while
    // playing the end timer is re-armed for the length that remains.
    m_startedAt = Clock::monotonic();
    if (m_playing) schedule();
}

bool AVAudioPlayer::play() {
    if (m_playing) return true;
    // A player that is at its end starts over from 0.
    if (m_position >= duration()) m_position = 0;
    m_playing = true;
    m_startedAt = Clock::monotonic();
    schedule();
    return true;
}

void AVAudioPlayer::pause() {
    if (!m_playing) return;
    // The position is frozen before m_playing is cleared, because currentTime adds the running
    // interval only while playing.
    m_position = currentTime();
    m_playing = false;
    if (m_end) m_end->invalidate();
    m_end.reset();
}

void AVAudioPlayer::stop() {
    pause();
    m_loopsPlayed = 0;
}

void AVAudioPlayer::setVolume(float volume) {
    m_volume = std::clamp(volume, 0.0f, 1.0f);
}

void AVAudioPlayer::beginInterruption() {
    auto keep = shared_from_this();
    pause();
    if (auto delegate = m_delegate.lock();
        delegate && delegate->responds(AVAudioPlayerDelegateOp::BeginInterruption))
        delegate->audioPlayerBeginInterruption(*this);
}

void AVAudioPlayer::endInterruption() {
    auto keep = shared_from_this();
    if (auto delegate = m_delegate.lock();
        delegate && delegate->responds(AVAudioPlayerDelegateOp::EndInterruption))
        delegate->audioPlayerEndInterruption(*this);
}

void AVAudioPlayer::schedule() {
    if (m_end) m_end->invalidate();
    std::weak_ptr<AVAudioPlayer> weak = weak_from_this();
    // The timer holds only a weak reference, so it does not keep the player alive. A negative
    // delay is clamped, so the timer fires at once.
    m_end = Timer::scheduled(std::max(0.0, duration() - m_position), false, [weak](Timer&) {
        if (auto self = weak.lock()) self->reachedEnd();
    });
}

void AVAudioPlayer::reachedEnd() {
    m_end.reset();
    // A file without samples ends at once: looping it would restart it for ever at the
    // same instant.
    if (duration() > 0 && (m_numberOfLoops < 0 || m_loopsPlayed < m_numberOfLoops)) {
        // With numberOfLoops 2, m_loopsPlayed goes from 0 to 1 and from 1 to 2, and then the end
        // stops playback: three plays in all.
        ++m_loopsPlayed;
        m_position = 0;
        m_startedAt = Clock::monotonic();
        schedule();
        return;
    }
    m_playing = false;
    m_position = 0;
    m_loopsPlayed = 0;
    // Keeps the player alive through the callback in case the delegate drops its last reference.
    auto keep = shared_from_this();
    auto delegate = m_delegate.lock();
    if (delegate) delegate->audioPlayerDidFinishPlaying(*this, true);
}
