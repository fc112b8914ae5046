#pragma once
// The attribute of a position control: the coordinate and its address, the display mode and
// the second key of the address. It locates and looks up the address through the positioning
// helper itself, so that a page locates even for a position control it does not show; what it
// hears it passes on to the control that shows it (when there is one).
//
// Value: "gis://<lat>;<lng>;3;<y-m-d h:m:s>;64[;<address>]", rebuilt on every read with the
// time of the read while the attribute has a coordinate; otherwise the text last stored.
// A coordinate is held as doubles and counts only when it was set and neither axis is exactly
// 0, so places west of Greenwich or south of the equator are coordinates like any other.
//
// Main thread for the requests and answers; the value and the coordinate may be read from any
// thread.

#include <mutex>
#include <optional>
#include <string>

#include "CLLocationManager.h"
#include "CPositioningHelper.h"
#include "CRichTextAttClass.h"
#include "CRichTextCtrlAtt.h"
#include "CRichTextFields.h"

// What the attribute tells the control that shows it.
class CPositionRTAttObserver {
public:
    virtual ~CPositionRTAttObserver() = default;
    virtual void PositionRTAttDidUpdateUserLocation(const CLLocationCoordinate2D& coord) = 0;
    virtual void PositionRTAttDidFailToLocateUserWithError(const NSErrorPtr& error) = 0;
    virtual void PositionRTAttOnGetAddrResult(const std::shared_ptr<MapAddrResult>& result,
                                              int errorCode) = 0;
};

class CPositionRTAtt : public CRichTextCtrlAtt, public CPositioningHelperDelegate {
public:
    static constexpr const char* kValuePrefix = "gis://";

    OBRIN_RT_ATT_CLASS(CPositionRTAtt)
    ~CPositionRTAtt() override;

    // The value rebuilt with the time of the read while there is a coordinate; the type is
    // ignored.
    std::string GetText(int type) const override;
    // Only texts holding "gis://": the text becomes the value, its first two fields the
    // coordinate (when there are two) and its sixth the address (when there are six).
    void SetText(const std::optional<std::string>& text, int type) override;

    // Asks for the device's coordinate; NO when the service is off or the network unreachable.
    bool BeginLocation();
    void EndLocation();
    // Asks for the address of the coordinate; NO when refused.
    bool BeginGetAddress(const CLLocationCoordinate2D& coord);
    void EndGetAddress();

    void positioningHelperUpdateCoord(const CLLocationCoordinate2D& coord, const Value& userInfo,
                                      const NSErrorPtr& error) override;
    void positioningHelperUpdateAddr(const std::shared_ptr<MapAddrResult>& result,
                                     const Value& userInfo, const NSErrorPtr& error) override;

    // Whether a coordinate was set with neither axis exactly 0.
    bool hasCoordinate() const;
    double m_nLatitude() const;
    double m_nLongitude() const;
    // Setting either marks the coordinate as set.
    void setM_nLatitude(double latitude);
    void setM_nLongitude(double longitude);
    std::optional<std::string> m_szAddress() const;
    void setM_szAddress(std::optional<std::string> address);

    // 1 address only, no map; 2 "点击查看地图"; 4 the map may change the place; others read only.
    OBRIN_RT_FIELD(int, m_positionmode, setM_positionmode, 0)
    // The key under which the address goes into the sheet.
    OBRIN_RT_FIELD(std::optional<std::string>, m_szAk, setM_szAk)

private:
    std::shared_ptr<CPositionRTAttObserver> observer() const;
    PositioningReceiver receiver();

    mutable std::mutex m_placeMutex;
    float m_latitude = 0;  // degrees, kept as 32-bit floats
    float m_longitude = 0;
    bool m_coordinateSet = false;
    std::optional<std::string> m_address;
    // This attribute as the receiver of its requests, kept to withdraw them when it goes.
    PositioningReceiver m_receiver;
    bool m_receiverMade = false;
};
