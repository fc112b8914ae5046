/*
 * Implements the map point's copy, its address parts and its address lookup. The lookup goes
 * through CPositioningHelper with this annotation as the receiver, and m_searchingAddr marks it as
 * running. The receiver is kept so that cancelUpdateAddr or the destructor can cancel the lookup.
 * copy builds a fresh annotation and fills it through copyInto, which is protected so subclasses
 * can reuse it.
 */
#include "CTolvaMapAnnotation.h"

#include <cmath>

CTolvaMapAnnotation::CTolvaMapAnnotation() {
    setTitle("未知地点");
}

CTolvaMapAnnotation::~CTolvaMapAnnotation() {
    // Cancels a lookup still running, so it never answers to an annotation being destroyed.
    if (m_searchingAddr) CPositioningHelper::cancelGetAddrWithReceiver(m_lookupReceiver);
}

std::shared_ptr<CTolvaMapAnnotation> CTolvaMapAnnotation::copy() const {
    auto other = std::make_shared<CTolvaMapAnnotation>();
    copyInto(*other);
    return other;
}

void CTolvaMapAnnotation::copyInto(CTolvaMapAnnotation& other) const {
    other.setCoordinate(coordinate());
    other.setTitle(title());
    other.m_type = m_type;
    other.m_aliasName = m_aliasName;
    other.m_address = m_address;
    // The copy gets its own parts object, and a null source becomes an empty one.
    other.m_addressComponent = std::make_shared<MapAddrComponent>(
        m_addressComponent ? *m_addressComponent : MapAddrComponent{});
    other.m_searchingAddr = m_searchingAddr;
    other.m_detailTitle = m_detailTitle;
    other.m_callOutOperation = m_callOutOperation;
}

void CTolvaMapAnnotation::setAddressComponent(std::shared_ptr<MapAddrComponent> component) {
    // A null argument is replaced by an empty object, so addressComponent never answers null.
    m_addressComponent = component ? std::move(component) : std::make_shared<MapAddrComponent>();
}

PositioningReceiver CTolvaMapAnnotation::receiver() {
    // Needs the annotation to be owned by a shared_ptr.
    auto self = std::static_pointer_cast<CTolvaMapAnnotation>(shared_from_this());
    return std::static_pointer_cast<CPositioningHelperDelegate>(self);
}

void CTolvaMapAnnotation::updateAddrComplete(AddrComplete complete) {
    if (m_searchingAddr) return;
    m_searchingAddr = true;
    m_lookupReceiver = receiver();
    // The lookup holds the annotation weakly. If the annotation is gone when the answer comes, the
    // block returns before calling complete.
    std::weak_ptr<Object> weakSelf = weak_from_this();
    CPositioningHelper::getAddrWithReceiver(
        m_lookupReceiver, coordinate(),
        [weakSelf, complete = std::move(complete)](
            bool success, const std::shared_ptr<Object>& result, const NSErrorPtr& error) {
            auto self = std::static_pointer_cast<CTolvaMapAnnotation>(weakSelf.lock());
            if (!self) return;
            // The flag is cleared before complete runs, so the block may start a new lookup at
            // once.
            self->m_searchingAddr = false;
            bool found = success && !error;
            // A result that is not a MapAddrResult counts as a failure, and the old address and
            // parts stay.
            if (found) {
                if (auto addr = std::dynamic_pointer_cast<MapAddrResult>(result)) {
                    self->m_addressComponent =
                        std::make_shared<MapAddrComponent>(addr->addrComponent());
                    self->m_address = addr->strAddr();
                } else {
                    found = false;
                }
            }
            if (complete) complete(found, *self);
        });
}

void CTolvaMapAnnotation::cancelUpdateAddr() {
    if (m_searchingAddr) CPositioningHelper::cancelGetAddrWithReceiver(m_lookupReceiver);
}

bool CTolvaMapAnnotation::isValidCoordinate(const CLLocationCoordinate2D& coordinate) {
    // Only finiteness is checked, so a latitude of 100 still passes.
    return std::isfinite(coordinate.latitude) && std::isfinite(coordinate.longitude);
}
