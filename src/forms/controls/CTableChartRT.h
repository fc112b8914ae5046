#pragma once
// The table chart control: a title, a switch between sub-charts, a selector of statistics
// choices, the chart of the current sub-chart and its legend. A double tap turns the chart
// into a full-screen view a quarter turn round (landscape) over the form screen; the shrink
// button or another double tap brings it back. The control is its chart view's data source
// and turns clicks on plots into link clicks for the form screen.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CDropDownSelectButton.h"
#include "CRichTextCtrl.h"
#include "CRoundButton.h"
#include "CSPChartView.h"
#include "CSegmentedControl.h"
#include "CTableChartRTAtt.h"
#include "UILabel.h"

class CTableChartRT;

// What the form screen hears of a table chart. The screen also hides the status bar for a
// full-screen chart (setM_bNeedhiddenStatusBar); its view and navigation bar are reached as
// a screen's.
class CTableChartRTDelegate {
public:
    virtual ~CTableChartRTDelegate() = default;
    // Declared for screens that share the protocol; the control does not send it.
    virtual void TableChartRTSubChartDidChange(CTableChartRT& /*chart*/) {}
    // The statistics choice changed: the screen queries the data source again.
    virtual void TableChartRTStatisticsDidChange(CTableChartRT& /*chart*/) {}
    // A plot was clicked; its row is the attribute's selected item data.
    virtual void TableChartRTPlotClick(CTableChartRT& /*chart*/,
                                       const std::shared_ptr<CStaticTextRTAtt>& /*link*/) {}
    virtual void setM_bNeedhiddenStatusBar(bool /*hide*/) {}
};

class CTableChartRT : public CRichTextCtrl, public CSPChartViewDelegate {
public:
    static constexpr CGFloat kChartHeight = 220;
    static constexpr double kTurnDuration = 0.5;
    static constexpr const char* kGuideKey = "TableCharRT";
    static constexpr const char* kGuideText = "双击图表，可以全屏显示。";
    enum : int { OrientationNone = 0, OrientationEmbedded = 1, OrientationFullScreen = 4 };

    CTableChartRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                  std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    std::string className() const override { return "CTableChartRT"; }
    void didCreate() override;

    std::shared_ptr<CTableChartRTAtt> att() const;
    const std::shared_ptr<UILabel>& titleLable() const { return _titleLable; }
    const std::shared_ptr<CSegmentedControl>& subChartSegment() const { return _subChartSegment; }
    const std::shared_ptr<CDropDownSelectButton>& statSelector() const { return _statSelector; }
    const std::shared_ptr<CSPChartView>& chartView() const { return _chartView; }
    const std::shared_ptr<CSPChartInstructionPanel>& panelView() const { return _panelView; }
    int orientation() const { return _orientation; }
    const std::shared_ptr<UIView>& contentView() const { return _contentView; }
    const std::shared_ptr<CRoundButton>& shrinkBtn() const { return _shrinkBtn; }
    // The kind of the current sub-chart; 0 without one.
    int curChartType() const;

    void Reload() override;
    void createCharViewWithFrame(CGRect frame);
    CGRect curChartViewFrame() const;
    CGRect curPanelViewFrame() const;
    void setInterfaceOrientation(int orientation);
    void triggerTapGesture();
    void closeFullScreenChart();
    void subChartSegmentValueChange();
    void statSelectorValueChange();
    // The tip lines of a plot; none without a tip template.
    std::vector<std::string> CreateTipMessage(uint32_t row, uint32_t col) const;

    // ---- Chart data source ----
    uint32_t numberOfValueRowsInChartView(CSPChartView& view) override;
    uint32_t numberOfValueColsInChartView(CSPChartView& view) override;
    std::string chartViewTitleAtCol(CSPChartView& view, uint32_t col) override;
    std::string chartViewValueAtRow(CSPChartView& view, uint32_t row, uint32_t col) override;
    std::string chartViewInstructionTitleAtIndex(CSPChartView& view, uint32_t index);
    void chartViewDidClickedAtRow(CSPChartView& view, uint32_t row, uint32_t col,
                                  CGPoint point) override;

private:
    std::shared_ptr<CTableChartRT> self();
    bool hasSwitches() const;
    // The rows of the current sub-chart; none when it has no data.
    std::shared_ptr<CQueueDictionary> rows() const;
    std::shared_ptr<CQueueDictionary> rowValues(uint32_t col) const;
    void makePanel(int align);
    void tellHeightChange(CGFloat oldHeight);
    void showGuideOnce();
    // The full-screen content's sides: the screen's short and long side.
    CGSize fullScreenContentSize() const;

    std::shared_ptr<UILabel> _titleLable;
    std::shared_ptr<CSegmentedControl> _subChartSegment;
    std::shared_ptr<CDropDownSelectButton> _statSelector;
    std::shared_ptr<CSPChartView> _chartView;
    std::shared_ptr<CSPChartInstructionPanel> _panelView;
    int _orientation = OrientationNone;
    std::shared_ptr<UIView> _contentView;
    std::shared_ptr<CRoundButton> _shrinkBtn;
    std::shared_ptr<UITapGestureRecognizer> _doubleTap;
};
