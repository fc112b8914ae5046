#pragma once
// The view of a chart's x axis: it asks the data source for one title per tick, computes the
// ticks from the axis' full range and spacing, and draws the axis line, the tick marks and a
// label under each tick (recreated at every draw).

#include <memory>
#include <string>
#include <vector>

#include "CCoordPoint.h"
#include "CXAxis.h"
#include "UIView.h"

// Where an x axis' titles come from (the chart's data source).
class CXAxisViewDelegate {
public:
    virtual ~CXAxisViewDelegate() = default;
    // One title per tick from the left; the tag is the axis' m_szTag. None: no ticks.
    virtual std::vector<std::string> XAxisViewTitle(const std::string& /*tag*/, CXAxis& /*axis*/) {
        return {};
    }
};

class CXAxisView : public UIView {
public:
    // A clear view that lets its labels reach outside it, with no ticks yet.
    CXAxisView(CGRect frame, std::shared_ptr<CXAxis> axis);
    std::string className() const override { return "CXAxisView"; }

    const std::shared_ptr<CXAxis>& m_xaxis() const { return _xaxis; }
    void setM_xaxis(std::shared_ptr<CXAxis> axis) { _xaxis = std::move(axis); }
    // The ticks from left to right.
    const std::vector<std::shared_ptr<CCoordPoint>>& m_arCoordpoint() const {
        return _arCoordpoint;
    }
    const std::weak_ptr<CXAxisViewDelegate>& m_delegate() const { return _delegate; }
    void setM_delegate(std::weak_ptr<CXAxisViewDelegate> delegate) {
        _delegate = std::move(delegate);
    }

    // Asks for the titles and recomputes the ticks. A full range starting at 0 gives one
    // tick per title; one starting below 0 the titles up to |g1| + g2 + 1; any other none.
    void CaleXAxis();

    void drawRect(CGRect rect) override;

private:
    void addTick(CGFloat x, CGFloat top, std::string title);

    std::shared_ptr<CXAxis> _xaxis;
    std::vector<std::shared_ptr<CCoordPoint>> _arCoordpoint;
    std::weak_ptr<CXAxisViewDelegate> _delegate;
};
