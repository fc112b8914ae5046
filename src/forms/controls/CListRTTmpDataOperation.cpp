/*
 * Builds the distance texts of a template list's rows. The store-template operation owns a
 * DistanceData source that calls computeDistance back with the user's position, or with no
 * position when cancelled. computeDistance pulls the shown groups from the delegate, writes each
 * row's distance dictionary in place, marks the operation finished and then tells the delegate.
 * The finished flag, cleared by ReOperationData, keeps CancelOperationData from running the step a
 * second time.
 */
#include "CListRTTmpDataOperation.h"

#include <cstdio>

#include "MapGeometry.h"

std::shared_ptr<CListRTTmpDataOperation> CListRTTmpDataOperation::initWithListRTTmpNo(
    const std::optional<std::string>& number,
    std::weak_ptr<CListRTTmpDataOperationDelegate> delegate) {
    auto operation = std::make_shared<CListRTTmpDataOperation>(std::move(delegate));
    // The source is handed the operation's own shared pointer as its delegate, which the
    // constructor could not supply, so it is attached here after make_shared.
    if (number == std::optional<std::string>(kStoreTemplateNo))
        operation->m_distanceData = DistanceData::initWithDelegate(operation);
    return operation;
}

CListRTTmpDataOperation::CListRTTmpDataOperation(
    std::weak_ptr<CListRTTmpDataOperationDelegate> delegate)
    : m_delegate(std::move(delegate)) {}

void CListRTTmpDataOperation::ReOperationData() {
    m_finished = false;
    if (m_distanceData) m_distanceData->ReCaleDistanceData();
}

void CListRTTmpDataOperation::CancelOperationData() {
    if (m_finished) return;
    m_finished = true;
    if (m_distanceData) m_distanceData->CancelCaleDistance();
    // With no coordinate every row gets the unknown text, so the delegate is still told once.
    computeDistance(std::nullopt);
}

std::string CListRTTmpDataOperation::distanceText(double metres) {
    char text[64];
    // Example: 999.4 gives "999m", but 999.6 stays in this branch and "%.0f" rounds it to "1000m";
    // 1000 gives "1.0km" and 12345 gives "12.3km".
    if (metres < 1000) {
        std::snprintf(text, sizeof text, "%.0fm", metres);
    } else {
        std::snprintf(text, sizeof text, "%.1fkm", metres / 1000);
    }
    return text;
}

void CListRTTmpDataOperation::computeDistance(
    const std::optional<CLLocationCoordinate2D>& coordinate) {
    // Set before the delegate check, so a later cancel does nothing even when the delegate is gone
    // and no report is sent.
    m_finished = true;
    const auto delegate = m_delegate.lock();
    if (!delegate) return;
    if (const auto groups = delegate->GetListRTAttData(*this)) {
        for (const auto& group : *groups) {
            for (const auto& row : group) {
                if (!row) continue;
                // The row's position is read as 32-bit floats, longitude first.
                float longitude = 0;
                float latitude = 0;
                if (const Array* lonLat = row->get(listrowkey::kLonLat).array()) {
                    if (!lonLat->empty()) longitude = (*lonLat)[0].floatValue();
                    if (lonLat->size() > 1) latitude = (*lonLat)[1].floatValue();
                }
                std::string text = kUnknownDistance;
                // A row counts as positionless only when both parts are at most 0: a missing pair
                // or (0, 0) reads unknown, while longitude -74.0 with latitude 40.7 still gets a
                // distance.
                if (coordinate && !(longitude <= 0 && latitude <= 0)) {
                    text = distanceText(MapMetersBetweenCoordinates(
                        *coordinate, CLLocationCoordinate2D{latitude, longitude}));
                }
                Dictionary distance;
                distance.set(listrowkey::kDistanceText, Value(std::move(text)));
                // The whole distance entry is replaced, so a run without a position overwrites an
                // earlier real distance with the unknown text.
                row->set(listrowkey::kDistance, Value(std::move(distance)));
            }
        }
    }
    // Reached even when the delegate returned no groups.
    delegate->DataOperationFinish(*this);
}
