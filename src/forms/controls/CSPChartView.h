#pragma once
// The table chart's chart view: it asks its data source (the table chart control) for the
// series, positions, titles and values, chooses the chart kind, the colours, the axes and the
// plot styles, answers the chart spaces' questions and passes clicks on plots back. Kinds:
// 2 line, 4 bar, 8 pie; others draw nothing.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CBarChartSpaceDelegate.h"
#include "CChartContainView.h"
#include "CLineChartSpaceDelegate.h"
#include "CPieChartSpaceDelegate.h"
#include "CXAxisView.h"
#include "CYAxisView.h"
#include "UIColor.h"
#include "UIView.h"

class CSPChartView;

class CSPChartViewDelegate {
public:
    virtual ~CSPChartViewDelegate() = default;
    virtual uint32_t numberOfValueRowsInChartView(CSPChartView& view) = 0;
    virtual uint32_t numberOfValueColsInChartView(CSPChartView& view) = 0;
    virtual std::string chartViewTitleAtCol(CSPChartView& view, uint32_t col) = 0;
    // A value as text; its number is drawn.
    virtual std::string chartViewValueAtRow(CSPChartView& view, uint32_t row, uint32_t col) = 0;
    virtual void chartViewDidClickedAtRow(CSPChartView& view, uint32_t row, uint32_t col,
                                          CGPoint point) = 0;
};

class CSPChartView : public UIView,
                     public CXAxisViewDelegate,
                     public CYAxisViewDelegate,
                     public CBarChartSpaceDelegate,
                     public CLineChartSpaceDelegate,
                     public CPieChartSpaceDelegate {
public:
    // The narrowest room a position of the x axis gets.
    static constexpr CGFloat kPositionWidth = 80;
    static constexpr int32_t kYAxisSteps = 5;

    CSPChartView(CGRect frame, int type);
    std::string className() const override { return "CSPChartView"; }

    std::weak_ptr<CSPChartViewDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CSPChartViewDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    int type() const { return m_type; }
    uint32_t numberOfRows() const { return m_rows; }
    uint32_t numberOfCols() const { return m_cols; }
    const std::vector<std::shared_ptr<UIColor>>& rowColors() const { return m_rowColors; }
    std::shared_ptr<CChartContainView> chartContainView() const { return m_chart.lock(); }
    CGRect chartFrame() const { return m_chartFrame; }

    void didMoveToSuperview() override;
    void reload();

    static int typeToChartType(int type);
    static std::string tapForChartType(int type);
    static std::vector<std::shared_ptr<UIColor>> identifiableColorsWithNumber(uint32_t count);
    // Decimals of the axis labels for a step: from the absolute value; 0 for zero and for
    // values that are not finite.
    static int calePrecision(double value);
    // The value labels of the y axis over the data source's values.
    std::vector<std::string> valueLabels(const CYAxis& axis);

    // ---- Chart spaces ----
    std::vector<std::string> XAxisViewTitle(const std::string& tag, CXAxis& axis) override;
    std::vector<std::string> YAxisViewTitle(const std::string& tag, CYAxis& axis) override;
    uint32_t BarChartNumberOfRow(const std::string& tag) override;
    Value BarChartValue(const std::string& tag, int32_t row, int32_t col) override;
    void BarPlotStyle(const std::string& tag, CBarPlotStyle& style, int32_t row,
                      int32_t col) override;
    void BarPlotClickView(const std::string& tag, const CBarChartSpaceDelegate::ViewAdder& add,
                          CGRect plotFrame, int32_t row, int32_t col) override;
    uint32_t LineChartNumberOfRow(const std::string& tag) override;
    std::string LineChartValue(const std::string& tag, int32_t row, int32_t col) override;
    void LinePlotStyle(const std::string& tag, CLinePlotStyle& style, int32_t row,
                       int32_t col) override;
    void LinePlotClickView(const std::string& tag, const CLineChartSpaceDelegate::ViewAdder& add,
                           CGRect plotFrame, int32_t row, int32_t col) override;
    std::vector<std::string> PieChartValue(const std::string& tag) override;
    float PieRadius(const std::string& tag) override;
    void PiePlotStyle(const std::string& tag, CPlotStyle& style, int32_t index) override;

private:
    std::shared_ptr<UIColor> colorAt(int32_t index) const;
    std::string valueText(uint32_t row, uint32_t col) const;

    std::weak_ptr<CSPChartViewDelegate> m_delegate;
    int m_type = 0;
    uint32_t m_rows = 0;
    uint32_t m_cols = 0;
    std::vector<std::shared_ptr<UIColor>> m_rowColors;
    std::weak_ptr<CChartContainView> m_chart;
    CGRect m_chartFrame{};
};

// One legend entry: a colour mark (style 0 a line, 1 a square, 2 a dot) and a title.
class CSPChartPanelItem : public UIView {
public:
    static constexpr CGFloat kHeight = 18;
    CSPChartPanelItem(CGRect frame, const std::string& title, std::shared_ptr<UIColor> color,
                      int style);
    std::string className() const override { return "CSPChartPanelItem"; }
    const std::shared_ptr<UIView>& colorView() const { return _colorView; }
    const std::shared_ptr<UILabel>& titleLable() const { return _titleLable; }

private:
    std::shared_ptr<UIView> _colorView;
    std::shared_ptr<UILabel> _titleLable;
};

// The legend: one item per title and colour, laid out in rows or in columns.
class CSPChartInstructionPanel : public UIView {
public:
    static constexpr CGFloat kMaxItemWidth = 140;
    static constexpr CGFloat kItemGap = 20;
    enum : int { AlignRows = 0, AlignColumns = 1 };

    CSPChartInstructionPanel(CGRect frame, const std::vector<std::string>& titles,
                             const std::vector<std::shared_ptr<UIColor>>& colors, int style);
    std::string className() const override { return "CSPChartInstructionPanel"; }

    const std::vector<std::shared_ptr<CSPChartPanelItem>>& items() const { return _items; }
    CGFloat itemW() const { return _itemW; }
    int style() const { return _style; }
    CGFloat calculateItemWidthWithTitles(const std::vector<std::string>& titles) const;
    // Rows under the chart (align 0) or columns ending at the target's right edge (align 1);
    // at least one item per row and one row per column.
    void placeItemsWithAlign(int align, CGRect target);

private:
    std::vector<std::shared_ptr<CSPChartPanelItem>> _items;
    CGFloat _itemW = 0;
    int _style = 0;
};
