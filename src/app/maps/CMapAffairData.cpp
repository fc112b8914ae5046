/*
 * Turns a map affair, given as a page or a workflow form, into map pins, and for range affairs
 * into an area search with a circle overlay. updateWithParam decides whether the affair is listed
 * or range and, for listed ones, fills the pins at once. updateWithDataSections turns each list
 * row with a valid coordinate into a pin. searchWithCenterCoord chains an address lookup, a
 * worker-thread query with the area written into the page's controls, the circle, and a completion
 * on the main queue. Pins, circle, type and search flag are guarded by m_mutex, and their getters
 * return copies.
 */
#include "CMapAffairData.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "CRichTextControlAtts.h"
#include "CRichTextTemplate.h"
#include "CWorkflowObj.h"
#include "Dispatch.h"

namespace {

// Returns a finite number only when the whole text parses; trailing spaces or tabs are allowed.
// "116.40 " gives 116.4, while "", "12abc", an out-of-range value or "nan" give none.
std::optional<double> mapAffairNumber(const Value& value) {
    const std::string text = value.stringValue();
    if (text.empty()) return std::nullopt;
    // errno is reset because strtod only sets it on failure, so an older value would wrongly
    // reject the number.
    errno = 0;
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (errno != 0 || !end || *end != '\0' || !std::isfinite(number)) return std::nullopt;
    return number;
}

void mapAffairOnMain(std::function<void()> block) {
    DispatchQueue::main()->async(std::move(block));
}

}  // namespace

// Withdraws any address lookup still pending, using the same receiver it was asked under.
CMapAffairData::~CMapAffairData() {
    if (m_askedAddress) CPositioningHelper::cancelGetAddrWithReceiver(m_addrReceiver);
}

// Needs the object to be owned by a shared_ptr, because shared_from_this requires it.
PositioningReceiver CMapAffairData::receiver() {
    return std::static_pointer_cast<CPositioningHelperDelegate>(
        std::static_pointer_cast<CMapAffairData>(shared_from_this()));
}

std::shared_ptr<CMapAffairData> CMapAffairData::initWithParam(const Value& param) {
    auto data = std::make_shared<CMapAffairData>();
    data->updateWithParam(param);
    return data;
}

void CMapAffairData::updateWithParam(const Value& param) {
    // A handed-over page is a listed affair: its pins come straight from the list's groups. With
    // no list, the pins are cleared.
    if (auto page = param.objectAs<CRichTextFrameAtt>()) {
        {
            std::lock_guard lock(m_mutex);
            m_affatirDataType = MapAffairDataTypeListed;
        }
        m_affairDataSource = std::make_shared<CUserMapAffairDataSource>(page);
        auto list = m_affairDataSource->m_listRTAtt();
        updateWithDataSections(list ? list->m_arGroupds() : nullptr);
        return;
    }
    auto form = param.objectAs<CWorkflowObj>();
    if (!form) return;
    m_name = form->szWorkflowname();
    m_affairDataSource =
        std::make_shared<CUserMapAffairDataSource>(form->workflowid(), form->dtCreatetime());
    std::optional<std::string> rangeSource;
    int32_t loaded = 0;
    // rangeSource and loaded are read right after this call, so the code depends on both callbacks
    // having run before SetDataSourceAttr returns.
    m_affairDataSource->SetDataSourceAttr(
        [&](const std::shared_ptr<CRichTextFrameAtt>& page) {
            // The first data source whose name contains kRangeMarker marks the affair as a range
            // affair.
            for (const auto& ds : page->m_arDs())
                if (ds && ds->m_szDsname().find(kRangeMarker) != std::string::npos) {
                    rangeSource = ds->m_szDsname();
                    break;
                }
        },
        [&](int32_t result) { loaded = result; });
    // Any result but 1 leaves the affair listed and without pins.
    if (loaded != 1) return;
    // A range affair gets no pins here; they come only from searchWithCenterCoord.
    if (rangeSource) {
        std::lock_guard lock(m_mutex);
        m_affatirDataType = MapAffairDataTypeRange;
        return;
    }
    m_affairDataSource->QueryUserMapAffairAnnotations(
        [this](const std::shared_ptr<const CListRTGroups>& groups) {
            updateWithDataSections(groups);
        },
        nullptr);
}

// The array holds the longitude first, while the struct takes the latitude first. ["116.4",
// "39.9"] gives latitude 39.9 and longitude 116.4, and a value at or below 0 gives none.
std::optional<CLLocationCoordinate2D> CMapAffairData::rowCoordinate(const CRTRowDictionary& row) {
    const Array* lonLat = row.get(listrowkey::kLonLat).array();
    if (!lonLat || lonLat->size() < 2) return std::nullopt;
    const auto longitude = mapAffairNumber((*lonLat)[0]);
    const auto latitude = mapAffairNumber((*lonLat)[1]);
    if (!longitude || !latitude) return std::nullopt;
    if (*longitude <= 0 || *latitude <= 0 || *longitude > 180 || *latitude > 90)
        return std::nullopt;
    return CLLocationCoordinate2D{*latitude, *longitude};
}

// The new pins are built outside the lock and swapped in at the end, so readers see either the old
// list or the full new one. Null groups leave an empty list.
void CMapAffairData::updateWithDataSections(const std::shared_ptr<const CListRTGroups>& groups) {
    std::vector<std::shared_ptr<CAffairAnnotation>> pins;
    CListRTAtt* list = m_affairDataSource ? m_affairDataSource->m_listRTAtt() : nullptr;
    std::vector<std::shared_ptr<CListTmpItem>> templateItems;
    if (list)
        if (auto tmp = std::dynamic_pointer_cast<CListRTTmp>(list->m_template()))
            templateItems = tmp->m_arListRTTmp();
    const bool detail = list && list->m_itemtype() == 2;
    if (groups) {
        for (size_t s = 0; s < groups->size(); ++s) {
            const CListRTGroup& group = (*groups)[s];
            for (size_t r = 0; r < group.size(); ++r) {
                const auto& row = group[r];
                if (!row) continue;
                const auto coordinate = rowCoordinate(*row);
                if (!coordinate) continue;
                auto pin = std::make_shared<CAffairAnnotation>();
                const Array* titles = row->get(listrowkey::kTitles).array();
                pin->setAliasName(titles && !titles->empty() ? (*titles)[0].stringValue() : "");
                // The limit applies to the whole group. A group of 20 rows gets bubbles, but every
                // row of a 21-row group gets a store pin.
                pin->setType(group.size() <= kBubbleGroupLimit ? MapAnnotationTypeBubble
                                                               : MapAnnotationTypeStore);
                if (detail) pin->setDetailTitle("详情");
                pin->setCoordinate(*coordinate);
                pin->setAffairState(row->text(listrowkey::kHighlight) == listrowkey::kHighlightYes);
                pin->setAffairSection(static_cast<int32_t>(s));
                pin->setAffairRow(static_cast<int32_t>(r));
                // Section and row locate the row in the groups, while the index counts only the
                // pins that were kept. If row 0 has no position, row 1 gets index 0.
                pin->setAffairIndex(static_cast<int32_t>(pins.size()));
                pin->setCallOutOperation(CallOutOperationRoute);
                // Template items map a source key in the row's parameters to a target field.
                // "storeaddress" sets the address even when the key is empty (to ""). "visitstate"
                // and "lastvisitdate" with a key are added to the extra texts in template order.
                if (!templateItems.empty()) {
                    const Dictionary* source = row->dictionary(listrowkey::kParameters);
                    std::vector<std::string> extra;
                    for (const auto& item : templateItems) {
                        if (!item) continue;
                        const std::string target = item->m_szTkey().value_or("");
                        const std::string key = item->m_szSkey().value_or("");
                        const std::string value =
                            source && !key.empty() ? source->get(key).stringValue() : "";
                        if (target == "storeaddress")
                            pin->setAddress(value);
                        else if (!key.empty() &&
                                 (target == "visitstate" || target == "lastvisitdate"))
                            extra.push_back(value);
                    }
                    pin->setExtraTexts(extra);
                }
                pins.push_back(std::move(pin));
            }
        }
    }
    std::lock_guard lock(m_mutex);
    m_arAffairAnnotations = std::move(pins);
}

void CMapAffairData::updateOverlayWithCoord(const CLLocationCoordinate2D& coord, uint32_t radius) {
    auto circle = std::make_shared<MapCircle>(coord, static_cast<double>(radius));
    std::lock_guard lock(m_mutex);
    // Replaces any earlier circle, so at most one is ever shown.
    m_arAffairOverlays = {circle};
}

std::vector<std::pair<std::string, std::string>> CMapAffairData::areaValues(
    const CLLocationCoordinate2D& coord, uint32_t radius, const MapAddrComponent& address) {
    char lat[32], lng[32];
    // "%f" writes six decimals, so 39.9 becomes "39.900000".
    std::snprintf(lat, sizeof lat, "%f", coord.latitude);
    std::snprintf(lng, sizeof lng, "%f", coord.longitude);
    return {{"speciallat", lat},
            {"speciallng", lng},
            {"specialkilo", std::to_string(radius)},
            {"specialdistrict", address.district},
            {"specialcity", address.city},
            {"specialprovince", address.province}};
}

void CMapAffairData::searchWithCenterCoord(const CLLocationCoordinate2D& coord, uint32_t radius,
                                           SearchComplete complete) {
    {
        std::lock_guard lock(m_mutex);
        m_isSearchingRangeAffair = true;
    }
    // Setting this makes the destructor withdraw the lookup if the affair goes away first.
    m_askedAddress = true;
    m_addrReceiver = receiver();
    // The callbacks hold only a weak reference, so an affair that has been released is neither
    // kept alive nor updated.
    std::weak_ptr<Object> weak = weak_from_this();
    CPositioningHelper::getAddrWithReceiver(
        m_addrReceiver, coord,
        [weak, coord, radius, complete = std::move(complete)](
            bool success, const std::shared_ptr<Object>& result, const NSErrorPtr& error) mutable {
            auto address = std::dynamic_pointer_cast<MapAddrResult>(result);
            // A failed lookup reports false. Nothing here clears m_isSearchingRangeAffair; only
            // cancelSearchAnnotations does.
            if (!success || error || !address) {
                mapAffairOnMain([complete] {
                    if (complete) complete(false);
                });
                return;
            }
            DispatchQueue::global()->async([weak, coord, radius, address, complete] {
                auto self = std::static_pointer_cast<CMapAffairData>(weak.lock());
                int32_t answer = 0;
                // With no affair, no data source or no page, answer stays 0 and the block hears
                // false.
                if (self && self->m_affairDataSource && self->m_affairDataSource->m_frameAtt()) {
                    const auto values = areaValues(coord, radius, address->addrComponent());
                    // Each control whose key matches one of the six area names gets that name's
                    // text.
                    self->m_affairDataSource->m_frameAtt()->EnumRichTextCtrlAtt(
                        [&](const std::shared_ptr<CRichTextCtrlAtt>& control, bool&) {
                            const auto key = control ? control->m_szKey() : std::nullopt;
                            if (!key) return;
                            for (const auto& [name, text] : values)
                                if (*key == name) control->setM_szText(text);
                        });
                    // answer is captured by reference and read right after, so this relies on the
                    // query's callbacks running before it returns.
                    self->m_affairDataSource->QueryUserMapAffairAnnotations(
                        [&](const std::shared_ptr<const CListRTGroups>& groups) {
                            self->updateWithDataSections(groups);
                        },
                        [&](int32_t result) { answer = result; });
                    // The circle is drawn only after a successful query, so a failed search keeps
                    // the earlier one.
                    if (answer == 1) self->updateOverlayWithCoord(coord, radius);
                }
                mapAffairOnMain([complete, answer] {
                    if (complete) complete(answer == 1);
                });
            });
        });
}

void CMapAffairData::cancelSearchAnnotations() {
    {
        std::lock_guard lock(m_mutex);
        m_isSearchingRangeAffair = false;
    }
    // The flag is cleared before the running request is cancelled.
    if (m_affairDataSource) m_affairDataSource->cancelRequest();
}

void CMapAffairData::emptyData() {
    std::lock_guard lock(m_mutex);
    m_arAffairAnnotations.clear();
}

// Returns a copy, so the caller can iterate it while a worker thread swaps in new pins.
std::vector<std::shared_ptr<CAffairAnnotation>> CMapAffairData::arAffairAnnotations() const {
    std::lock_guard lock(m_mutex);
    return m_arAffairAnnotations;
}

std::vector<std::shared_ptr<MapCircle>> CMapAffairData::arAffairOverlays() const {
    std::lock_guard lock(m_mutex);
    return m_arAffairOverlays;
}

int32_t CMapAffairData::affatirDataType() const {
    std::lock_guard lock(m_mutex);
    return m_affatirDataType;
}

bool CMapAffairData::isSearchingRangeAffair() const {
    std::lock_guard lock(m_mutex);
    return m_isSearchingRangeAffair;
}
