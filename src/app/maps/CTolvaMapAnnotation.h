#pragma once
// A point on the program's maps: its kind, the name shown for it, its address and address
// parts, what its callout offers and extra lines for the callout, and the lookup that finds
// its address.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CPositioningHelper.h"
#include "MapAnnotation.h"
#include "MapSearch.h"

// The kinds of point, `type`.
enum MapAnnotationType : int32_t {
    MapAnnotationTypeInserted = 0,      // a pin placed by a long press or the position screen
    MapAnnotationTypeFakeInserted = 1,  // the main map's stand-in pin
    MapAnnotationTypeStore = 2,         // a store or affair
    MapAnnotationTypeCollected = 3,     // a favourite
    MapAnnotationTypeMyPosition = 5,    // "我的位置"
    MapAnnotationTypeBubble = 6,        // an affair shown by its name
};

// What the callout offers, the bits of `callOutOperation`.
enum CallOutOperation : int32_t {
    CallOutOperationCollect = 1,
    CallOutOperationDetail = 2,
    CallOutOperationRoute = 4,
    CallOutOperationCancelCollect = 8,
};

class CTolvaMapAnnotation : public MapPointAnnotation, public CPositioningHelperDelegate {
public:
    using AddrComplete = std::function<void(bool success, CTolvaMapAnnotation& annotation)>;

    // Type 0, no lookup, flags 0, empty address parts, titled "未知地点".
    CTolvaMapAnnotation();
    ~CTolvaMapAnnotation() override;
    std::string className() const override { return "CTolvaMapAnnotation"; }

    // Everything but the extra texts; the address parts are copied.
    virtual std::shared_ptr<CTolvaMapAnnotation> copy() const;

    bool searchingAddr() const { return m_searchingAddr; }
    int32_t type() const { return m_type; }
    void setType(int32_t type) { m_type = type; }
    const std::string& aliasName() const { return m_aliasName; }
    void setAliasName(std::string name) { m_aliasName = std::move(name); }
    const std::string& address() const { return m_address; }
    void setAddress(std::string address) { m_address = std::move(address); }
    // Shared: a favourite made from an annotation keeps the annotation's parts.
    const std::shared_ptr<MapAddrComponent>& addressComponent() const { return m_addressComponent; }
    void setAddressComponent(std::shared_ptr<MapAddrComponent> component);
    const std::string& detailTitle() const { return m_detailTitle; }
    void setDetailTitle(std::string title) { m_detailTitle = std::move(title); }
    int32_t callOutOperation() const { return m_callOutOperation; }
    void setCallOutOperation(int32_t flags) { m_callOutOperation = flags; }
    const std::vector<std::string>& extraTexts() const { return m_extraTexts; }
    void setExtraTexts(std::vector<std::string> texts) { m_extraTexts = std::move(texts); }

    // Looks the coordinate's address up. While a lookup runs, another call is ignored and its
    // block never called. On success the address and its parts are taken over; a failed or
    // cancelled lookup keeps them and answers NO.
    void updateAddrComplete(AddrComplete complete);
    void cancelUpdateAddr();

    // Whether the coordinate is a real one (no NaN or infinity).
    static bool isValidCoordinate(const CLLocationCoordinate2D& coordinate);

protected:
    void copyInto(CTolvaMapAnnotation& other) const;

private:
    PositioningReceiver receiver();

    bool m_searchingAddr = false;
    int32_t m_type = MapAnnotationTypeInserted;
    std::string m_aliasName;
    std::string m_address;
    std::shared_ptr<MapAddrComponent> m_addressComponent = std::make_shared<MapAddrComponent>();
    std::string m_detailTitle;
    int32_t m_callOutOperation = 0;
    std::vector<std::string> m_extraTexts;
    // The receiver the running lookup was asked under, to cancel it when this goes away.
    PositioningReceiver m_lookupReceiver;
};
