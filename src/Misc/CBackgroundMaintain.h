#pragma once
// The background keep-alive: a registry of services (the transfer queues) that may need the
// application to stay alive in the background, and the silent looping audio that keeps it
// alive. While the application is inactive the audio plays at volume 0; when the last
// service that needed it reports that it is done, the keep-alive ends: the suspend block is
// called, the registry's states are reset and the audio stops.
//
// The registry and the keep-alive state are serialised on one re-entrant queue, so services
// may report from any thread. The audio is started and stopped on the main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AVAudioPlayer.h"
#include "CQueueDictionary.h"
#include "Value.h"

class CDispatchQueueWrapper;
struct Notification;

// What a registered service answers: whether it still needs the application kept alive.
class CBackgroundMaintainDelegate {
public:
    virtual ~CBackgroundMaintainDelegate() = default;
    virtual bool isNeedBackgroundMaintain() = 0;
};

class CBackgroundMaintain : public AVAudioPlayerDelegate,
                            public std::enable_shared_from_this<CBackgroundMaintain> {
public:
    using SuspendBlock = std::function<void()>;

    // Entry states.
    static constexpr const char* kIdle = "0";
    static constexpr const char* kNeeded = "1";

    // Observes the application becoming active (the audio stops) and resigning active (the
    // audio starts); an empty registry, not maintaining.
    CBackgroundMaintain();
    ~CBackgroundMaintain() override;

    // --- The shared instance: made only by initBackgroundMaintain ---------------------
    static void initBackgroundMaintain();
    // Stops the silent audio and forgets the shared instance.
    static void releaseBackgroundMaintain();
    static std::shared_ptr<CBackgroundMaintain> sharedBackgroundMaintain();
    // The class-level forms: NO and nothing without the shared instance.
    static bool sharedIsBackgrounsService(const std::string& key);
    static void sharedBackgroundTaskIsFinished(const std::string& key);

    // --- Audio (main thread; from elsewhere the work is queued on the main queue) -------
    // The playback category with mix-with-others, active; the bundle's "mute.mp3" looping
    // endlessly at volume 0.
    void startPlayMuteSound();
    // Stops and drops the player; the same category again, inactive.
    void stopPlayMuteSound();
    // The player while the silent audio plays (main thread).
    const std::shared_ptr<AVAudioPlayer>& player() const { return _player; }

    // --- Registry ---------------------------------------------------------------------
    // Appends one entry per service (key → (service, "0")); a key already there gets a
    // second entry. Values that are not CBackgroundMaintainDelegate objects are kept but
    // never need keep-alive.
    void addBackgroundService(const Dictionary& services);
    // Removes those very entries.
    void removeBackgroundService(const std::vector<CQueueDictionary::PairPtr>& entries);
    void removeAllBackgroundService();
    // The entries in order (a copy of the list, sharing the entry objects).
    std::vector<CQueueDictionary::PairPtr> backgroundServices() const;
    // The state of the first entry with the key; empty when there is none.
    std::string stateOfService(const std::string& key) const;
    bool isBackgrounsService(const std::string& key) const;

    // --- Keep-alive -------------------------------------------------------------------
    // Marks "1" every entry whose service needs keep-alive; when none does, stops the audio.
    // Answers whether any does.
    bool isNeedMaintain();
    void startMaintainWithSuspendBlock(SuspendBlock suspendBlock);
    // Drops the suspend block, clears maintaining and resets every entry to "0".
    void stopMaintain();
    void resetMaintain();
    bool stopMaintainIfMaintaining();
    bool isMaintaining() const;
    // Calls the suspend block, stops maintaining and stops the audio.
    void terminateMaintain();
    // Only while the application is in the background: resets the key's entry and, when no
    // entry is "1" any more, ends the keep-alive as terminateMaintain does.
    void backgroundTaskIsFinished(const std::string& key);

    // AVAudioPlayerDelegate: another sound took the audio away, so the keep-alive is over.
    void audioPlayerBeginInterruption(AVAudioPlayer& player) override;

private:
    void observerUIApplicationDidBecomeActiveNotification(const Notification& notification);
    void observerUIApplicationWillResignActiveNotification(const Notification& notification);
    // On the lock queue.
    void onLockQueue(const std::function<void()>& block) const;
    void resetMaintainLocked();
    void stopMaintainLocked();
    // Runs on the main thread: inline there, else queued on the main queue, holding the
    // keep-alive until it has run.
    void onMainThread(std::function<void(CBackgroundMaintain&)> block);

    std::shared_ptr<AVAudioPlayer> _player;
    CQueueDictionary _qdBackgroundService;
    SuspendBlock suspendBlock;
    bool _isMaintaining = false;
    std::shared_ptr<CDispatchQueueWrapper> _lockQueue;
};
