#pragma once
// The distance operation of a template list: for the store-visit template ("1") it asks for
// the user's position and writes every shown row's distance text ("LRTTCD" → "DD") into the
// row, then tells the list. Rows without a position of their own, and every row while the
// user's position is not known, read "未知距离". Other templates have no distance source and
// the operation never reports. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "CListRTAtt.h"
#include "DistanceData.h"

class CListRTTmpDataOperation;

class CListRTTmpDataOperationDelegate {
public:
    virtual ~CListRTTmpDataOperationDelegate() = default;
    // The groups shown now (the filtered ones while a search is on).
    virtual std::shared_ptr<const CListRTGroups> GetListRTAttData(
        CListRTTmpDataOperation& operation) = 0;
    // The distance texts were written.
    virtual void DataOperationFinish(CListRTTmpDataOperation& operation) = 0;
};

class CListRTTmpDataOperation : public DistanceDataDelegate,
                                public std::enable_shared_from_this<CListRTTmpDataOperation> {
public:
    static constexpr const char* kStoreTemplateNo = "1";
    static constexpr const char* kUnknownDistance = "未知距离";

    // A new operation; the store template's asks for the position at once.
    static std::shared_ptr<CListRTTmpDataOperation> initWithListRTTmpNo(
        const std::optional<std::string>& number,
        std::weak_ptr<CListRTTmpDataOperationDelegate> delegate);
    explicit CListRTTmpDataOperation(std::weak_ptr<CListRTTmpDataOperationDelegate> delegate);

    // Starts again: clears the finished flag and asks for the position.
    void ReOperationData();
    // Before the step ran: withdraws the request and runs the step at once without a position,
    // so that the list stops waiting. After it: nothing.
    void CancelOperationData();
    // The distance step.
    void computeDistance(const std::optional<CLLocationCoordinate2D>& coordinate) override;

    // The text of a distance in metres: "999m", "1.0km", "12.3km".
    static std::string distanceText(double metres);

    bool m_bOpertationFinished() const { return m_finished; }
    const std::shared_ptr<DistanceData>& m_distancedata() const { return m_distanceData; }

private:
    std::shared_ptr<DistanceData> m_distanceData;
    std::weak_ptr<CListRTTmpDataOperationDelegate> m_delegate;
    bool m_finished = false;
};
