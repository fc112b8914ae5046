/*
 * Test support for the plain grid: a delegate that answers the pane's questions and records the
 * calls it gets, plus a fixture that resets the headless UI around each test. The delegate reports
 * fixed row and column counts and builds cells under one reuse identifier, with each cell's text
 * set to its index. Tests can override it in several ways: a make function, nil cells at chosen
 * positions, reuse switched off, or sizes that repeat cyclically. Every count and cell request is
 * written to log, and calls filters that log by prefix. The fixture holds a manual clock and puts
 * a pane for the delegate into a fresh key window.
 */
#pragma once
// A grid delegate that builds cells with reuse identifiers and logs every call it hears,
// and a fixture with the manual clock and the screen and application as at start-up.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AnimationEngine.h"
#include "CFormView.h"
#include "Clock.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "RunLoop.h"
#include "UIApplication.h"
#include "UIDevice.h"
#include "UIScreen.h"
#include "UIWindow.h"

using Log = std::vector<std::string>;

class RecordingGrid : public CFormViewDelegate {
public:
    // Only the click notice is on at first. Sizes are answered only after answerSizes is given
    // non-empty lists.
    RecordingGrid(uint32_t rows, uint32_t cols) : rows(rows), cols(cols) {
        setResponds({CFormViewDelegateOp::DidClickCell});
    }

    // Row heights and column widths the delegate answers; none answered while empty.
    void answerSizes(std::vector<CGFloat> rowHeights, std::vector<CGFloat> colWidths) {
        heights = std::move(rowHeights);
        widths = std::move(colWidths);
        setResponds({CFormViewDelegateOp::HeightForRow}, !heights.empty());
        setResponds({CFormViewDelegateOp::WidthForCol}, !widths.empty());
    }

    uint32_t numberOfRowsWithFormView(CFormView&) override {
        log.push_back("rows");
        return rows;
    }
    uint32_t numberOfColsWithFormView(CFormView&) override {
        log.push_back("cols");
        return cols;
    }
    std::shared_ptr<CFormCellView> formViewCellAtIndex(CFormView& pane,
                                                       const CFormCellIndex& index) override {
        log.push_back("cell " + index.description());
        // The request is logged before this check, so a nil cell still shows up in calls("cell").
        if (nilCells.count({index.row(), index.col()})) return nullptr;
        // When make is set, identifier, reuse and created play no part.
        if (make) return make(pane, index);
        std::shared_ptr<CFormCellView> cell =
            reuse ? pane.dequeueReusableCellWithIdentifier(identifier) : nullptr;
        if (!cell) {
            cell = std::make_shared<CFormCellView>(identifier);
            ++created;
        }
        cell->textLable()->setText(index.description());
        return cell;
    }
    void formViewDidClickCellAtIndex(CFormView&, const CFormCellIndex& index) override {
        log.push_back("click " + index.description());
        if (onClick) onClick(index);
    }
    CGFloat formViewHeightForRow(CFormView&, uint32_t row) override {
        // Cycles through heights: with {30, 50}, row 3 gets index 3 % 2 = 1, which is 50. This
        // relies on answerSizes having turned the op on only for a non-empty list, since the
        // modulo needs a non-zero size.
        return heights[row % heights.size()];
    }
    CGFloat formViewWidthForCol(CFormView&, uint32_t col) override {
        return widths[col % widths.size()];
    }

    // The calls heard that start with the prefix.
    Log calls(const std::string& prefix) const {
        Log out;
        for (const auto& entry : log)
            if (entry.rfind(prefix, 0) == 0) out.push_back(entry);
        return out;
    }

    uint32_t rows;
    uint32_t cols;
    std::vector<CGFloat> heights;
    std::vector<CGFloat> widths;
    std::string identifier = "cell";
    bool reuse = true;
    int created = 0;
    std::set<std::pair<uint32_t, uint32_t>> nilCells;
    std::function<std::shared_ptr<CFormCellView>(CFormView&, const CFormCellIndex&)> make;
    std::function<void(const CFormCellIndex&)> onClick;
    Log log;
};

class GridTest : public ::testing::Test {
protected:
    // Each test starts with the headless UI as it is at start-up. TearDown first lets pending work
    // settle and then resets, so nothing carries over into the next test.
    void SetUp() override { resetHeadlessUi(); }
    void TearDown() override { settleAndResetHeadlessUi(); }

    // A key window of 320 × 480 holding a pane of the frame whose delegate is the grid.
    std::shared_ptr<CFormView> paneInWindow(const std::shared_ptr<RecordingGrid>& grid,
                                            CGRect frame = CGRectMake(0, 0, 320, 200)) {
        // Each call builds a new window and replaces the one held before.
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->makeKeyAndVisible();
        auto pane = std::make_shared<CFormView>(frame);
        pane->setDelegate(grid);
        window->addSubview(pane);
        return pane;
    }

    static CFormCellIndexPtr at(uint32_t row, uint32_t col) {
        return CFormCellIndex::indexWithtRow(row, col);
    }

    // As a fixture member, the manual clock is in place from before SetUp until after TearDown.
    ManualClockScope clock;
    std::shared_ptr<UIWindow> window;
};
