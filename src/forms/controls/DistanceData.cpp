/*
 * Asks the positioning helper for the user's coordinate through a receiver that holds this source
 * only weakly. Each answer is filtered to a known position and passed to the weakly held delegate.
 * Only initWithDelegate makes the receiver, so a source built with the bare constructor never
 * asks. The destructor and CancelCaleDistance withdraw the receiver's request.
 */
#include "DistanceData.h"

#include "CDispatchHelpers.h"
#include "MapGeometry.h"

namespace {

// Passes the helper's answers to the source while the source lives.
class DistanceDataReceiver : public CPositioningHelperDelegate {
public:
    explicit DistanceDataReceiver(std::weak_ptr<DistanceData> owner) : m_owner(std::move(owner)) {}
    void positioningHelperUpdateCoord(const CLLocationCoordinate2D& coord, const Value& userInfo,
                                      const NSErrorPtr& error) override {
        // If the source is already gone, the answer is dropped.
        if (auto owner = m_owner.lock())
            owner->positioningHelperUpdateCoord(coord, userInfo, error);
    }

private:
    std::weak_ptr<DistanceData> m_owner;
};

}  // namespace

std::shared_ptr<DistanceData> DistanceData::initWithDelegate(
    std::weak_ptr<DistanceDataDelegate> delegate) {
    auto data = std::make_shared<DistanceData>(std::move(delegate));
    // The receiver is made after make_shared, because its weak pointer needs an existing shared
    // owner.
    data->m_receiver = std::make_shared<DistanceDataReceiver>(data);
    data->ReCaleDistanceData();
    return data;
}

DistanceData::DistanceData(std::weak_ptr<DistanceDataDelegate> delegate)
    : m_delegate(std::move(delegate)) {}

DistanceData::~DistanceData() {
    if (m_receiver) CPositioningHelper::cancelGetCoordWithReceiver(m_receiver);
}

void DistanceData::ReCaleDistanceData() {
    if (!m_receiver) return;
    // A true result means the helper took the request. On false, "nothing" is posted rather than
    // reported here, so the delegate hears it only after this returns.
    if (CPositioningHelper::getCoordWithReceiver(m_receiver, Value())) return;
    std::weak_ptr<DistanceData> weakSelf = weak_from_this();
    dispatchMainQueueAsync([weakSelf] {
        // The weak capture keeps the post from prolonging the source's life; a source destroyed
        // before the queue runs reports nothing.
        if (auto self = weakSelf.lock()) self->report(std::nullopt);
    });
}

void DistanceData::CancelCaleDistance() {
    if (m_receiver) CPositioningHelper::cancelGetCoordWithReceiver(m_receiver);
}

void DistanceData::positioningHelperUpdateCoord(const CLLocationCoordinate2D& coord,
                                                const Value& /*userInfo*/,
                                                const NSErrorPtr& error) {
    // A failed fix comes as (0, 0) with an error: no distance is measured from it.
    const bool known =
        !error && MapCoordinateIsValid(coord) && !(coord.latitude == 0 && coord.longitude == 0);
    report(known ? std::optional<CLLocationCoordinate2D>(coord) : std::nullopt);
}

void DistanceData::report(const std::optional<CLLocationCoordinate2D>& coordinate) {
    if (auto delegate = m_delegate.lock()) delegate->computeDistance(coordinate);
}
