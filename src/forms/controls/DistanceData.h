#pragma once
// The position source of a store-distance list: it asks the positioning helper for the user's
// coordinate and hands the answer on. A position that is not known (the service is off, the
// request was refused, the fix failed) is handed on as nothing, never as the coordinate (0, 0).
// Main thread only (the helper answers there).

#include <memory>
#include <optional>

#include "CLLocationManager.h"
#include "CPositioningHelper.h"

class DistanceDataDelegate {
public:
    virtual ~DistanceDataDelegate() = default;
    // The user's coordinate, or nothing when it is not known.
    virtual void computeDistance(const std::optional<CLLocationCoordinate2D>& coordinate) = 0;
};

class DistanceData : public CPositioningHelperDelegate,
                     public std::enable_shared_from_this<DistanceData> {
public:
    // A new source that asks for the position at once.
    static std::shared_ptr<DistanceData> initWithDelegate(
        std::weak_ptr<DistanceDataDelegate> delegate);
    explicit DistanceData(std::weak_ptr<DistanceDataDelegate> delegate);
    ~DistanceData() override;

    // Asks for the position again. A request the helper refuses is answered with nothing, on
    // the main queue after this returns.
    void ReCaleDistanceData();
    // Withdraws the request.
    void CancelCaleDistance();

    void positioningHelperUpdateCoord(const CLLocationCoordinate2D& coord, const Value& userInfo,
                                      const NSErrorPtr& error) override;

private:
    void report(const std::optional<CLLocationCoordinate2D>& coordinate);

    std::weak_ptr<DistanceDataDelegate> m_delegate;
    // A token of this object's life that the helper holds weakly, so that the destructor can
    // withdraw the request without a pointer to itself.
    std::shared_ptr<CPositioningHelperDelegate> m_receiver;
};
