#pragma once
// One route to be searched between two annotations, in one direction and of one type, with
// the results already found for every type and direction. A result is kept under its plan
// key, so switching type or direction back and forth does not search again.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "CPositioningHelper.h"
#include "CTolvaMapAnnotation.h"
#include "MapSearch.h"

// The route kinds, `searchType`.
enum RouteSearchType : int32_t {
    RouteSearchTypeDriving = 0,
    RouteSearchTypeTransit = 1,
    RouteSearchTypeWalking = 2,
};

class CMapRoutePlanData : public Object, public CPositioningHelperDelegate {
public:
    using PrepareComplete = std::function<void(bool success)>;
    using RouteComplete = std::function<void(bool found, CMapRoutePlanData& plan)>;

    CMapRoutePlanData() = default;
    ~CMapRoutePlanData() override;
    std::string className() const override { return "CMapRoutePlanData"; }

    bool reverse() const { return m_reverse; }
    void setReverse(bool reverse) { m_reverse = reverse; }
    const std::shared_ptr<CTolvaMapAnnotation>& startAnnotation() const {
        return m_startAnnotation;
    }
    void setStartAnnotation(std::shared_ptr<CTolvaMapAnnotation> a) {
        m_startAnnotation = std::move(a);
    }
    const std::shared_ptr<CTolvaMapAnnotation>& endAnnotation() const { return m_endAnnotation; }
    void setEndAnnotation(std::shared_ptr<CTolvaMapAnnotation> a) {
        m_endAnnotation = std::move(a);
    }
    int32_t searchType() const { return m_searchType; }
    void setSearchType(int32_t type) { m_searchType = type; }
    // 1: the start annotation is the user's own position, 2: the end one, else none.
    int32_t myPlaceId() const { return m_myPlaceId; }
    void setMyPlaceId(int32_t id) { m_myPlaceId = id; }

    const std::map<std::string, std::shared_ptr<MapRouteResult>>& dicHistoryPlanResult() const {
        return m_dicHistoryPlanResult;
    }
    const std::map<std::string, bool>& dicHistoryPlanResultState() const {
        return m_dicHistoryPlanResultState;
    }

    // "0".."5": searchType x 2, plus 1 when reversed.
    std::string planResultKey() const;
    std::shared_ptr<MapRouteResult> planResultInHistory() const;
    std::shared_ptr<MapRouteResult> planResult() const { return planResultInHistory(); }
    void setPlanResult(std::shared_ptr<MapRouteResult> result, const std::string& key);
    // Forgets every result; searches already running still answer.
    void clearHistoryPlanResult();

    // The alias name when it has characters, else the address.
    std::string startAnnotationAddr() const;
    std::string endAnnotationAddr() const;
    // The search's start and end texts: exchanged when reversed.
    std::string startAddr() const;
    std::string endAddr() const;

    // Refreshes the address of the annotation that stands for the user's own position.
    void prepareSearchRoutePlanComplete(PrepareComplete complete);
    // Answers a stored result at once; while a search for the current key runs, does
    // nothing (that search answers its own caller); else searches.
    void updateRoutePlanComplete(RouteComplete complete);
    void cancelUpdateRoutePlan();

    static std::string annotationAddr(const std::shared_ptr<CTolvaMapAnnotation>& annotation);
    static MapPlanNode planNodeOf(const std::shared_ptr<CTolvaMapAnnotation>& annotation);

private:
    PositioningReceiver receiver();

    bool m_reverse = false;
    std::shared_ptr<CTolvaMapAnnotation> m_startAnnotation;
    std::shared_ptr<CTolvaMapAnnotation> m_endAnnotation;
    int32_t m_searchType = RouteSearchTypeDriving;
    int32_t m_myPlaceId = 0;
    std::map<std::string, std::shared_ptr<MapRouteResult>> m_dicHistoryPlanResult;
    std::map<std::string, bool> m_dicHistoryPlanResultState;
    PositioningReceiver m_routeReceiver;
    // An address lookup started by prepareSearchRoutePlanComplete is running.
    bool m_ownLookupRunning = false;
};
