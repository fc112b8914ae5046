#pragma once
// Watches which hardware accessories are connected: Start takes the manager's list and
// follows its connect and disconnect notifications, Stop ends that and drops the list. The
// work runs on the main thread (queued there when asked from another thread).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ExternalAccessory.h"
#include "NotificationCenter.h"
#include "OptionalMethods.h"

class CAccessory;

enum class CAccessoryDelegateOp { DidStart, DidConnect, DidDisconnect };

// Every operation optional: declare the answered ones with setResponds.
class CAccessoryDelegate : public OptionalMethods<CAccessoryDelegateOp> {
public:
    virtual void AccessoryDidStart(CAccessory& /*watcher*/) {}
    virtual void AccessoryDidConnect(CAccessory& /*watcher*/,
                                     const std::shared_ptr<EAAccessory>& /*accessory*/) {}
    virtual void AccessoryDidDisconnect(CAccessory& /*watcher*/,
                                        const std::shared_ptr<EAAccessory>& /*accessory*/) {}
};

class CAccessory : public Object {
public:
    using List = std::vector<std::shared_ptr<EAAccessory>>;

    static std::shared_ptr<CAccessory> initWithDelegate(std::weak_ptr<CAccessoryDelegate> delegate);
    CAccessory() = default;
    // Releasing the watcher stops it.
    ~CAccessory() override;
    std::string className() const override { return "CAccessory"; }

    void Start();
    void Stop();

    const std::weak_ptr<CAccessoryDelegate>& m_delegate() const { return _delegate; }
    void setM_delegate(std::weak_ptr<CAccessoryDelegate> delegate) {
        _delegate = std::move(delegate);
    }
    // The connected accessories; none while stopped. Main thread.
    const std::optional<List>& m_arAccessorylist() const { return _arAccessorylist; }

    // Notification handlers.
    void AccessoryDidConnect(const Notification& notification);
    void AccessoryDidDisconnect(const Notification& notification);

private:
    void startOnMain();
    void stopOnMain();

    std::weak_ptr<CAccessoryDelegate> _delegate;
    std::optional<List> _arAccessorylist;
    bool m_observing = false;
};
