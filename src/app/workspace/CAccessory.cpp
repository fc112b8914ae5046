/*
 * Starts and stops follow of the hardware accessory manager and relays its connect and disconnect
 * notifications to an optional weak delegate. Start and Stop run their work directly on the main
 * thread or queue it there with a weak self, so a watcher released before the block runs is left
 * alone. m_observing makes the observer and registration setup happen once per start, while each
 * start still refreshes the list and tells the delegate. The handlers keep the list in step and
 * tell the delegate even when it is absent.
 */
#include "CAccessory.h"

#include <algorithm>

#include "Dispatch.h"

std::shared_ptr<CAccessory> CAccessory::initWithDelegate(
    std::weak_ptr<CAccessoryDelegate> delegate) {
    // The delegate is held weakly, so the watcher never keeps it alive and each call to it is
    // skipped once it is gone.
    auto watcher = std::make_shared<CAccessory>();
    watcher->setM_delegate(std::move(delegate));
    return watcher;
}

CAccessory::~CAccessory() {
    // No queueing from here: the object is going. Removing the observation and the
    // registration is safe from any thread.
    stopOnMain();
}

void CAccessory::Start() {
    if (isMainThread()) {
        startOnMain();
        return;
    }
    std::weak_ptr<CAccessory> weak = std::static_pointer_cast<CAccessory>(shared_from_this());
    DispatchQueue::main()->async([weak] {
        if (auto me = weak.lock()) me->startOnMain();
    });
}

void CAccessory::Stop() {
    if (isMainThread()) {
        stopOnMain();
        return;
    }
    std::weak_ptr<CAccessory> weak = std::static_pointer_cast<CAccessory>(shared_from_this());
    DispatchQueue::main()->async([weak] {
        if (auto me = weak.lock()) me->stopOnMain();
    });
}

void CAccessory::startOnMain() {
    auto& center = NotificationCenter::defaultCenter();
    // A repeated Start adds no second observers, yet still refreshes the list and tells the
    // delegate again.
    if (!m_observing) {
        center.addObserver(
            this, [this](const Notification& n) { AccessoryDidConnect(n); },
            EAAccessoryDidConnectNotification);
        center.addObserver(
            this, [this](const Notification& n) { AccessoryDidDisconnect(n); },
            EAAccessoryDidDisconnectNotification);
        EAAccessoryManager::sharedAccessoryManager()->registerForLocalNotifications();
        m_observing = true;
    }
    // The manager's list replaces the current one, dropping any entries the handlers had added.
    _arAccessorylist = EAAccessoryManager::sharedAccessoryManager()->connectedAccessories();
    if (auto delegate = _delegate.lock();
        delegate && delegate->responds(CAccessoryDelegateOp::DidStart))
        delegate->AccessoryDidStart(*this);
}

void CAccessory::stopOnMain() {
    if (m_observing) {
        NotificationCenter::defaultCenter().removeObserver(this);
        EAAccessoryManager::sharedAccessoryManager()->unregisterForLocalNotifications();
        m_observing = false;
    }
    // The list becomes absent, which is what the getter reports while stopped.
    _arAccessorylist.reset();
}

void CAccessory::AccessoryDidConnect(const Notification& notification) {
    auto accessory =
        std::dynamic_pointer_cast<EAAccessory>(notification.userInfo.get(EAAccessoryKey).object());
    // A notification without an accessory is ignored, and the delegate is not told.
    if (!accessory) return;
    // With no list, as when stopped, only the delegate is told.
    if (_arAccessorylist) _arAccessorylist->push_back(accessory);
    if (auto delegate = _delegate.lock();
        delegate && delegate->responds(CAccessoryDelegateOp::DidConnect))
        delegate->AccessoryDidConnect(*this, accessory);
}

void CAccessory::AccessoryDidDisconnect(const Notification& notification) {
    auto accessory =
        std::dynamic_pointer_cast<EAAccessory>(notification.userInfo.get(EAAccessoryKey).object());
    if (!accessory) return;
    if (_arAccessorylist) {
        auto& list = *_arAccessorylist;
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& a) {
            // Matching is by connection id and only the first match is erased; null entries never
            // match.
            return a && a->connectionID() == accessory->connectionID();
        });
        if (it != list.end()) list.erase(it);
    }
    // Told even when the accessory was not in the list.
    if (auto delegate = _delegate.lock();
        delegate && delegate->responds(CAccessoryDelegateOp::DidDisconnect))
        delegate->AccessoryDidDisconnect(*this, accessory);
}
