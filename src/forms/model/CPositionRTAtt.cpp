#include "CPositionRTAtt.h"

#include <cstdio>

#include "CServiceTime.h"
#include "Calendar.h"
#include "Text.h"

CPositionRTAtt::~CPositionRTAtt() {
    // Requests name their receiver weakly: withdrawn by the same owner even as it goes.
    if (m_receiverMade) {
        CPositioningHelper::cancelGetCoordWithReceiver(m_receiver);
        CPositioningHelper::cancelGetAddrWithReceiver(m_receiver);
    }
}

std::string CPositionRTAtt::GetText(int type) const {
    double latitude = 0, longitude = 0;
    std::optional<std::string> address;
    {
        std::lock_guard lock(m_placeMutex);
        // A zero on either axis counts as no coordinate, so the stored text is returned instead.
        if (!m_coordinateSet || m_latitude == 0 || m_longitude == 0)
            return CRichTextCtrlAtt::GetText(type);
        latitude = m_latitude;
        longitude = m_longitude;
        address = m_address;
    }
    // The time is the service time at the moment of reading, not the time the place was found.
    const DateComponents when = Calendar::components(CServiceTime::date());
    char head[160];
    std::snprintf(head, sizeof head, "gis://%g;%g;3;%d-%d-%d %d:%d:%d;64", latitude, longitude,
                  when.year, when.month, when.day, when.hour, when.minute, when.second);
    std::string value = head;
    if (address && !address->empty()) value += ";" + *address;
    // The value read is also the value kept.
    const_cast<CPositionRTAtt*>(this)->setM_szText(value);
    return value;
}

void CPositionRTAtt::SetText(const std::optional<std::string>& text, int type) {
    if (!text) return;
    // Text without the prefix is ignored, and the current value and coordinate are kept.
    const auto at = text->find(kValuePrefix);
    if (at == std::string::npos) return;
    CRichTextCtrlAtt::SetText(text, type);
    const auto fields =
        text::componentsSeparatedByString(std::string_view(*text).substr(at + 6), ";");
    std::lock_guard lock(m_placeMutex);
    if (fields.size() > 1) {
        m_latitude = static_cast<float>(Value(fields[0]).doubleValue());
        m_longitude = static_cast<float>(Value(fields[1]).doubleValue());
        m_coordinateSet = true;
    }
    if (fields.size() > 5) m_address = fields[5];
}

PositioningReceiver CPositionRTAtt::receiver() {
    std::lock_guard lock(m_placeMutex);
    if (!m_receiverMade) {
        // The same receiver is reused for every later request and cancellation.
        m_receiver = std::static_pointer_cast<CPositionRTAtt>(shared_from_this());
        m_receiverMade = true;
    }
    return m_receiver;
}

std::shared_ptr<CPositionRTAttObserver> CPositionRTAtt::observer() const {
    return std::dynamic_pointer_cast<CPositionRTAttObserver>(m_rtctrl());
}

bool CPositionRTAtt::BeginLocation() {
    return CPositioningHelper::getCoordWithReceiver(receiver(), Value());
}

void CPositionRTAtt::EndLocation() {
    CPositioningHelper::cancelGetCoordWithReceiver(receiver());
}

bool CPositionRTAtt::BeginGetAddress(const CLLocationCoordinate2D& coord) {
    return CPositioningHelper::getAddrWithReceiver(receiver(), coord, Value());
}

void CPositionRTAtt::EndGetAddress() {
    CPositioningHelper::cancelGetAddrWithReceiver(receiver());
}

void CPositionRTAtt::positioningHelperUpdateCoord(const CLLocationCoordinate2D& coord,
                                                  const Value& /*userInfo*/,
                                                  const NSErrorPtr& error) {
    // On failure the coordinate stays as it was and no address is asked for.
    if (error) {
        if (const auto view = observer()) view->PositionRTAttDidFailToLocateUserWithError(error);
        return;
    }
    {
        std::lock_guard lock(m_placeMutex);
        m_latitude = static_cast<float>(coord.latitude);
        m_longitude = static_cast<float>(coord.longitude);
        m_coordinateSet = true;
    }
    if (const auto view = observer()) view->PositionRTAttDidUpdateUserLocation(coord);
    // A refused address request is reported as a null result with error code 0.
    if (!CPositioningHelper::getAddrWithReceiver(receiver(), coord, Value())) {
        if (const auto view = observer()) view->PositionRTAttOnGetAddrResult(nullptr, 0);
    }
}

void CPositionRTAtt::positioningHelperUpdateAddr(const std::shared_ptr<MapAddrResult>& result,
                                                 const Value& /*userInfo*/,
                                                 const NSErrorPtr& error) {
    // A missing result clears the stored address.
    setM_szAddress(result ? std::optional<std::string>(result->strAddr()) : std::nullopt);
    if (const auto view = observer())
        view->PositionRTAttOnGetAddrResult(result, error ? static_cast<int>(error->code()) : 0);
}

bool CPositionRTAtt::hasCoordinate() const {
    std::lock_guard lock(m_placeMutex);
    return m_coordinateSet && m_latitude != 0 && m_longitude != 0;
}

double CPositionRTAtt::m_nLatitude() const {
    std::lock_guard lock(m_placeMutex);
    return m_latitude;
}

double CPositionRTAtt::m_nLongitude() const {
    std::lock_guard lock(m_placeMutex);
    return m_longitude;
}

void CPositionRTAtt::setM_nLatitude(double latitude) {
    std::lock_guard lock(m_placeMutex);
    m_latitude = static_cast<float>(latitude);
    // Setting one axis marks the coordinate as set even while the other is still 0; hasCoordinate
    // rejects that case.
    m_coordinateSet = true;
}

void CPositionRTAtt::setM_nLongitude(double longitude) {
    std::lock_guard lock(m_placeMutex);
    m_longitude = static_cast<float>(longitude);
    m_coordinateSet = true;
}

std::optional<std::string> CPositionRTAtt::m_szAddress() const {
    std::lock_guard lock(m_placeMutex);
    return m_address;
}

void CPositionRTAtt::setM_szAddress(std::optional<std::string> address) {
    std::lock_guard lock(m_placeMutex);
    m_address = std::move(address);
}
