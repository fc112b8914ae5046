#pragma once
// One map affair: the pins of the rows of its form's list that carry a position, the circle
// of a range affair's searched area, and its kind. A listed affair (0) gets its pins once,
// when loaded; a range affair (1) none until searched by area.
//
// Threads: loading and searching run on a worker thread; the pins and the circle are read on
// the main thread (copies, under the affair's lock). Every completion block runs on the main
// queue.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CAffairAnnotation.h"
#include "CListRTAtt.h"
#include "CPositioningHelper.h"
#include "CUserMapAffairDataSource.h"
#include "MapAnnotation.h"
#include "Value.h"

enum MapAffairDataType : int32_t {
    MapAffairDataTypeListed = 0,
    MapAffairDataTypeRange = 1,
};

class CMapAffairData : public Object, public CPositioningHelperDelegate {
public:
    using SearchComplete = std::function<void(bool success)>;

    // The most rows of a group shown as name bubbles; more are plain store pins.
    static constexpr size_t kBubbleGroupLimit = 20;
    static constexpr const char* kRangeMarker = "_范围";

    CMapAffairData() = default;
    ~CMapAffairData() override;
    std::string className() const override { return "CMapAffairData"; }

    // A new affair loaded from a page or a form (blocks: call it on a worker thread).
    static std::shared_ptr<CMapAffairData> initWithParam(const Value& param);
    void updateWithParam(const Value& param);
    // Rebuilds the pins from the list's groups.
    void updateWithDataSections(const std::shared_ptr<const CListRTGroups>& groups);
    // One circle at the centre with the radius in metres.
    void updateOverlayWithCoord(const CLLocationCoordinate2D& coord, uint32_t radius);
    // Looks the centre's address up, puts the area into the page's area controls and queries
    // the pins; on success the circle follows. The block hears YES exactly when the query
    // succeeded (on the main queue).
    void searchWithCenterCoord(const CLLocationCoordinate2D& coord, uint32_t radius,
                               SearchComplete complete);
    void cancelSearchAnnotations();
    // Removes the pins (the circle stays).
    void emptyData();

    std::vector<std::shared_ptr<CAffairAnnotation>> arAffairAnnotations() const;
    std::vector<std::shared_ptr<MapCircle>> arAffairOverlays() const;
    int32_t affatirDataType() const;
    const std::optional<std::string>& name() const { return m_name; }
    bool isSearchingRangeAffair() const;
    const std::shared_ptr<CUserMapAffairDataSource>& affairDataSource() const {
        return m_affairDataSource;
    }

    // The position of a row's "LON-LAT" (longitude, latitude texts); none unless both are
    // numbers above 0 and on the earth.
    static std::optional<CLLocationCoordinate2D> rowCoordinate(const CRTRowDictionary& row);
    // The area control keys and the texts they get.
    static std::vector<std::pair<std::string, std::string>> areaValues(
        const CLLocationCoordinate2D& coord, uint32_t radius, const MapAddrComponent& address);

private:
    PositioningReceiver receiver();

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<CAffairAnnotation>> m_arAffairAnnotations;
    std::vector<std::shared_ptr<MapCircle>> m_arAffairOverlays;
    int32_t m_affatirDataType = MapAffairDataTypeListed;
    std::optional<std::string> m_name;
    bool m_isSearchingRangeAffair = false;
    std::shared_ptr<CUserMapAffairDataSource> m_affairDataSource;
    bool m_askedAddress = false;
    // The receiver the address lookups were asked under, to withdraw them at the end.
    PositioningReceiver m_addrReceiver;
};
