/*
 * Wraps the map manager's start and stop around one general delegate object held in this file.
 * start makes the delegate when there is none, starts the manager with it and marks the start as
 * successful. A failed start logs the failure and calls stop, which drops the delegate.
 * isStartSuccess and notication read that delegate, so both report nothing once it is gone.
 */
#include "CTVKMapManagerHelper.h"

#include "CContext.h"
#include "ConsoleLog.h"
#include "NotificationCenter.h"

namespace {
std::shared_ptr<CTVKMapManagerHelperNotication> mapManagerHelperDelegate;
}  // namespace

void CTVKMapManagerHelperNotication::onGetNetworkState(int) {
    // The flag cleared here is the one isStartSuccess reads.
    _bStartsuccess = false;
    NotificationCenter::defaultCenter().postNotificationName(kNetworkStateNotification);
}

std::string CTVKMapManagerHelper::configuredAccessKey() {
    auto config = CContext::getMainBundleSysCfgDictionary();
    // Without a configuration dictionary the key is empty.
    return config ? config->get(kAccessKeyConfigKey).stringValue() : std::string();
}

bool CTVKMapManagerHelper::start(const std::string& key) {
    if (!mapManagerHelperDelegate)
        mapManagerHelperDelegate = std::make_shared<CTVKMapManagerHelperNotication>();
    // start("") uses the bundle's key; start("abc") uses "abc" as given.
    const std::string accessKey = key.empty() ? configuredAccessKey() : key;
    const bool started = MapManager::start(accessKey, mapManagerHelperDelegate);
    if (started) {
        mapManagerHelperDelegate->setM_bStartsuccess(true);
    } else {
        ConsoleLog::write("map manager: start failed" +
                          std::string(accessKey.empty() ? " (no access key)" : ""));
        // After a failed start the delegate is dropped, so notication() answers null.
        stop();
    }
    return started;
}

void CTVKMapManagerHelper::stop() {
    MapManager::stop();
    // Dropping the delegate makes isStartSuccess false until the next successful start.
    mapManagerHelperDelegate.reset();
}

bool CTVKMapManagerHelper::isStartSuccess() {
    return mapManagerHelperDelegate && mapManagerHelperDelegate->m_bStartsuccess();
}

bool CTVKMapManagerHelper::isStarted() {
    return MapManager::isStarted();
}

std::shared_ptr<CTVKMapManagerHelperNotication> CTVKMapManagerHelper::notication() {
    return mapManagerHelperDelegate;
}
