/*
 * Plays a muted, endlessly looping sound from the point when the app resigns active until it
 * becomes active again. It also keeps a registry of background services, each with an idle or
 * needed state. One process-wide instance is created and released through the static calls. The
 * registry, the maintaining flag and the suspend block are touched only inside blocks run
 * synchronously on _lockQueue; the player and audio session are touched only on the main thread.
 * Once the app is in the background and no service is still needed, backgroundTaskIsFinished runs
 * the suspend block, ends maintaining and stops the sound.
 */
#include "CBackgroundMaintain.h"

#include <mutex>

#include "AVAudioSession.h"
#include "Bundle.h"
#include "CDispatchHelpers.h"
#include "CDispatchQueueWrapper.h"
#include "CFileHelper.h"
#include "Lock.h"
#include "UIApplication.h"

namespace {

Lock g_sharedLock;
std::shared_ptr<CBackgroundMaintain> g_shared;

// Each registry value is a CKvPair whose key is the service object and whose value is its state
// string, kIdle or kNeeded.
std::shared_ptr<CKvPair> stateOf(const CQueueDictionary::PairPtr& entry) {
    return entry->idValue().objectAs<CKvPair>();
}

// Set both before the session is activated and before it is deactivated.
void setPlaybackMixingWithOthers() {
    AVAudioSession::sharedInstance().setCategory(AVAudioSessionCategoryPlayback,
                                                 AVAudioSessionCategoryOptionMixWithOthers);
}

}  // namespace

// The observers capture this raw; the destructor removes them so that no notification reaches a
// destroyed instance.
CBackgroundMaintain::CBackgroundMaintain()
    : _lockQueue(std::make_shared<CDispatchQueueWrapper>("")) {
    setResponds({AVAudioPlayerDelegateOp::BeginInterruption});
    NotificationCenterExtend::addObserver(
        this,
        {{UIApplicationDidBecomeActiveNotification,
          [this](const Notification& n) { observerUIApplicationDidBecomeActiveNotification(n); }},
         {UIApplicationWillResignActiveNotification, [this](const Notification& n) {
              observerUIApplicationWillResignActiveNotification(n);
          }}});
}

CBackgroundMaintain::~CBackgroundMaintain() {
    NotificationCenterExtend::removeObserver(this);
    // The delegate is cleared before stopping so the stop reports nothing back.
    if (_player) {
        _player->setDelegate({});
        _player->stop();
    }
}

// --- Shared instance -------------------------------------------------------------------

void CBackgroundMaintain::initBackgroundMaintain() {
    std::lock_guard guard(g_sharedLock);
    // Calling it again keeps the existing instance.
    if (!g_shared) g_shared = std::make_shared<CBackgroundMaintain>();
}

void CBackgroundMaintain::releaseBackgroundMaintain() {
    std::shared_ptr<CBackgroundMaintain> released;
    {
        std::lock_guard guard(g_sharedLock);
        // The instance is moved out under the lock and stopped outside it; off the main thread,
        // the queued stop holds it alive until the audio has stopped.
        released = std::move(g_shared);
    }
    if (released) released->stopPlayMuteSound();
}

std::shared_ptr<CBackgroundMaintain> CBackgroundMaintain::sharedBackgroundMaintain() {
    std::lock_guard guard(g_sharedLock);
    return g_shared;
}

bool CBackgroundMaintain::sharedIsBackgrounsService(const std::string& key) {
    const auto shared = sharedBackgroundMaintain();
    return shared && shared->isBackgrounsService(key);
}

void CBackgroundMaintain::sharedBackgroundTaskIsFinished(const std::string& key) {
    if (const auto shared = sharedBackgroundMaintain()) shared->backgroundTaskIsFinished(key);
}

// --- Audio -----------------------------------------------------------------------------

void CBackgroundMaintain::onMainThread(std::function<void(CBackgroundMaintain&)> block) {
    // On the main thread the block runs inline, at once.
    if (isMainThread()) {
        block(*this);
        return;
    }
    // The queued work holds the keep-alive until it has run: released meanwhile (the last
    // holder letting go off the main thread), it would otherwise never stop its audio, and it
    // would go, with its player, on that other thread.
    auto self = weak_from_this().lock();
    if (!self) return;  // already going
    dispatchMainQueueAsync([self, block = std::move(block)] { block(*self); });
}

// The session is set up and activated on every call, but only one player is ever made. With no
// bundled "mute" file or a failed player, the session stays active without sound; -1 loops forever
// and volume 0 keeps it silent.
void CBackgroundMaintain::startPlayMuteSound() {
    onMainThread([](CBackgroundMaintain& self) {
        setPlaybackMixingWithOthers();
        AVAudioSession::sharedInstance().setActive(true);
        if (self._player) return;
        const auto path = Bundle::main().pathForResource("mute", "mp3");
        if (!path) return;
        auto player = AVAudioPlayer::initWithContentsOfURL(*path);
        if (!player) return;
        player->setNumberOfLoops(-1);
        player->setVolume(0);
        player->setDelegate(self.weak_from_this());
        player->play();
        self._player = std::move(player);
    });
}

void CBackgroundMaintain::stopPlayMuteSound() {
    onMainThread([](CBackgroundMaintain& self) {
        if (self._player) {
            self._player->setDelegate({});
            self._player->stop();
            self._player.reset();
        }
        setPlaybackMixingWithOthers();
        AVAudioSession::sharedInstance().setActive(false);
    });
}

void CBackgroundMaintain::observerUIApplicationDidBecomeActiveNotification(const Notification&) {
    stopPlayMuteSound();
}

void CBackgroundMaintain::observerUIApplicationWillResignActiveNotification(const Notification&) {
    startPlayMuteSound();
}

void CBackgroundMaintain::audioPlayerBeginInterruption(AVAudioPlayer&) {
    // Unlike stopMaintainLocked, the suspend block is kept and the service states are not reset.
    onLockQueue([this] {
        _isMaintaining = false;
        if (suspendBlock) suspendBlock();
    });
}

// --- Registry --------------------------------------------------------------------------

void CBackgroundMaintain::onLockQueue(const std::function<void()>& block) const {
    // Synchronous, so callers can capture their locals by reference and read the results once it
    // returns.
    _lockQueue->dispatchThreadSync(block);
}

void CBackgroundMaintain::addBackgroundService(const Dictionary& services) {
    onLockQueue([&] {
        for (const auto& [key, service] : services)
            _qdBackgroundService.addKey(Value(key),
                                        Value(CKvPair::kvPairWithKey(service, Value(kIdle))));
    });
}

void CBackgroundMaintain::removeBackgroundService(
    const std::vector<CQueueDictionary::PairPtr>& entries) {
    onLockQueue([&] { _qdBackgroundService.removeObjects(entries); });
}

void CBackgroundMaintain::removeAllBackgroundService() {
    onLockQueue([&] { _qdBackgroundService.removeAllObjects(); });
}

std::vector<CQueueDictionary::PairPtr> CBackgroundMaintain::backgroundServices() const {
    std::vector<CQueueDictionary::PairPtr> entries;
    // The entries are shared, so a state read from them later may already have changed.
    onLockQueue([&] { entries = _qdBackgroundService.arQueue(); });
    return entries;
}

// Gives an empty string when the key is unknown or the state is not a string.
std::string CBackgroundMaintain::stateOfService(const std::string& key) const {
    std::string state;
    onLockQueue([&] {
        const auto entry = _qdBackgroundService.kvPairAtKey(Value(key));
        const auto pair = entry ? stateOf(entry) : nullptr;
        if (pair && pair->idValue().string()) state = *pair->idValue().string();
    });
    return state;
}

bool CBackgroundMaintain::isBackgrounsService(const std::string& key) const {
    bool found = false;
    onLockQueue([&] { found = _qdBackgroundService.kvPairAtKey(Value(key)) != nullptr; });
    return found;
}

// --- Keep-alive ------------------------------------------------------------------------

bool CBackgroundMaintain::isNeedMaintain() {
    bool needed = false;
    onLockQueue([&] {
        // Only services that report a need are marked kNeeded; the others keep their previous
        // state. With none needed, the sound is stopped.
        for (const auto& entry : _qdBackgroundService) {
            const auto pair = stateOf(entry);
            if (!pair) continue;
            const auto service =
                std::dynamic_pointer_cast<CBackgroundMaintainDelegate>(pair->idKey().object());
            if (service && service->isNeedBackgroundMaintain()) {
                pair->setIdValue(Value(kNeeded));
                needed = true;
            }
        }
    });
    if (!needed) stopPlayMuteSound();
    return needed;
}

void CBackgroundMaintain::startMaintainWithSuspendBlock(SuspendBlock block) {
    onLockQueue([&] {
        suspendBlock = std::move(block);
        _isMaintaining = true;
    });
}

// Must run on the lock queue already, as the names ending in Locked are only called from there.
void CBackgroundMaintain::resetMaintainLocked() {
    for (const auto& entry : _qdBackgroundService)
        if (const auto pair = stateOf(entry)) pair->setIdValue(Value(kIdle));
}

void CBackgroundMaintain::stopMaintainLocked() {
    suspendBlock = nullptr;
    _isMaintaining = false;
    resetMaintainLocked();
}

void CBackgroundMaintain::resetMaintain() {
    onLockQueue([&] { resetMaintainLocked(); });
}

void CBackgroundMaintain::stopMaintain() {
    onLockQueue([&] { stopMaintainLocked(); });
}

// True only when it was maintaining and has now stopped.
bool CBackgroundMaintain::stopMaintainIfMaintaining() {
    bool stopped = false;
    onLockQueue([&] {
        if (!_isMaintaining) return;
        stopMaintainLocked();
        stopped = true;
    });
    return stopped;
}

bool CBackgroundMaintain::isMaintaining() const {
    bool maintaining = false;
    onLockQueue([&] { maintaining = _isMaintaining; });
    return maintaining;
}

// The suspend block runs before being cleared; stopping the sound is queued to the main thread
// unless it is already there.
void CBackgroundMaintain::terminateMaintain() {
    onLockQueue([&] {
        if (suspendBlock) suspendBlock();
        stopMaintainLocked();
        stopPlayMuteSound();
    });
}

void CBackgroundMaintain::backgroundTaskIsFinished(const std::string& key) {
    // Outside the background, the call is ignored.
    if (UIApplication::sharedApplication()->applicationState() != UIApplicationState::Background)
        return;
    std::weak_ptr<CBackgroundMaintain> weak = weak_from_this();
    // Runs later on the lock queue without keeping the instance alive. For example, with A and B
    // needed, A finishing marks A idle and returns because B is still needed; B finishing then
    // runs the suspend block. An unknown key still runs the check.
    _lockQueue->dispatchThreadAsync([weak, key] {
        const auto self = weak.lock();
        if (!self) return;
        if (const auto entry = self->_qdBackgroundService.kvPairAtKey(Value(key)))
            if (const auto pair = stateOf(entry)) pair->setIdValue(Value(kIdle));
        for (const auto& entry : self->_qdBackgroundService) {
            const auto pair = stateOf(entry);
            const std::string* state = pair ? pair->idValue().string() : nullptr;
            if (state && *state == kNeeded) return;
        }
        if (self->suspendBlock) self->suspendBlock();
        self->stopMaintainLocked();
        self->stopPlayMuteSound();
    });
}
