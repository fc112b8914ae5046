/*
 * Test support for a frozen-pane grid: an owner that answers the grid's questions and records
 * every notice it hears, plus a fixture that places grids in a shared window. The owner builds
 * plain cells whose text is their index and, when focus is set, marks the cell at that index. Each
 * notice becomes one text line in log, and heard filters that log by prefix. Row and column sizes
 * are looked up by whole-grid row and column, but only once answerSizes(true) has been called. The
 * fixture makes its key window on first use, then sets a grid's counts and owner before adding it.
 */
#pragma once
// An owner of a frozen-pane grid that answers sizes by whole-grid row and column, builds
// plain cells that show their index, and logs every notice it hears; and a fixture with a
// key window to put grids in.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CFreezeFormView.h"
#include "CResizeableFormView.h"
#include "GridTestSupport.h"

// "x,y" and "w×h" with whole numbers where they are whole.
inline std::string pointText(CGPoint p) {
    // %g drops a zero fraction, so a point of (12, 7.5) prints as "12,7.5". It keeps only six
    // significant digits, so 1234567 prints as "1.23457e+06". snprintf cuts off any text that
    // would run past the buffer.
    char text[64];
    std::snprintf(text, sizeof text, "%g,%g", p.x, p.y);
    return text;
}
inline std::string sizeText(CGSize s) {
    char text[64];
    std::snprintf(text, sizeof text, "%gx%g", s.width, s.height);
    return text;
}
inline std::string rectText(CGRect r) {
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g, %g)", r.origin.x, r.origin.y, r.size.width,
                  r.size.height);
    return text;
}

// The constructor turns on the click, offset, size and resize notices. The size questions stay off
// until answerSizes(true) is called, and answerNothing turns every optional op off again, sizes
// included.
class RecordingOwner : public CResizeableFormViewDelegate {
public:
    RecordingOwner() {
        setResponds({CFreezeFormViewDelegateOp::DidClickCell,
                     CFreezeFormViewDelegateOp::ContentOffsetChange,
                     CFreezeFormViewDelegateOp::ContentSizeChange});
        setResponds({CResizeableFormViewDelegateOp::DidStartResize,
                     CResizeableFormViewDelegateOp::DidEndResize,
                     CResizeableFormViewDelegateOp::RowHeightDidChange,
                     CResizeableFormViewDelegateOp::ColWidthDidChange});
    }

    // Sizes answered for whole-grid rows and columns (the default for those not listed);
    // with answers off the owner does not answer sizes at all.
    void answerSizes(bool answer) {
        setResponds(
            {CFreezeFormViewDelegateOp::HeightForRow, CFreezeFormViewDelegateOp::WidthForCol},
            answer);
    }
    // Answers nothing optional at all.
    void answerNothing() {
        setResponds(
            {CFreezeFormViewDelegateOp::DidClickCell, CFreezeFormViewDelegateOp::HeightForRow,
             CFreezeFormViewDelegateOp::WidthForCol, CFreezeFormViewDelegateOp::ContentOffsetChange,
             CFreezeFormViewDelegateOp::ContentSizeChange},
            false);
        setResponds({CResizeableFormViewDelegateOp::DidStartResize,
                     CResizeableFormViewDelegateOp::DidEndResize,
                     CResizeableFormViewDelegateOp::RowHeightDidChange,
                     CResizeableFormViewDelegateOp::ColWidthDidChange},
                    false);
    }

    // Counts each call, including calls handed to make. Without make, it reuses a cell queued
    // under "cell" for this index or builds a new one. It then overwrites the cell's text with the
    // index description. Focus is set only when focus is non-null and equal to the index, so a
    // reused cell loses any earlier focus.
    std::shared_ptr<CFormCellView> freezeFormViewCellAtIndex(CFreezeFormView& grid,
                                                             const CFormCellIndex& index) override {
        ++cellCalls;
        if (make) return make(grid, index);
        auto cell = grid.dequeueReusableCellWithIdentifier("cell", &index);
        if (!cell) cell = std::make_shared<CFormCellView>("cell");
        cell->textLable()->setText(index.description());
        cell->setIsFocus(focus && focus->isEqualToIndex(index));
        return cell;
    }
    void freezeFormViewDidClickCellAtIndex(CFreezeFormView&, const CFormCellIndex& index) override {
        log.push_back("click " + index.description());
    }
    // Looks the row up in heights and falls back to rowHeight. With heights {2: 60}, row 2 gets 60
    // and row 3 gets 40. freezeFormViewWidthForCol works the same way with widths and colWidth.
    CGFloat freezeFormViewHeightForRow(CFreezeFormView&, uint32_t row) override {
        const auto found = heights.find(row);
        return found == heights.end() ? rowHeight : found->second;
    }
    CGFloat freezeFormViewWidthForCol(CFreezeFormView&, uint32_t col) override {
        const auto found = widths.find(col);
        return found == widths.end() ? colWidth : found->second;
    }
    void freezeFormViewContentOffsetChange(CFreezeFormView&, CGPoint offset) override {
        log.push_back("offset " + pointText(offset));
    }
    void freezeFormViewContentSizeChange(CFreezeFormView&, CGSize size) override {
        log.push_back("size " + sizeText(size));
    }
    void resizeableFormViewDidStartResize(CResizeableFormView&) override { log.push_back("start"); }
    void resizeableFormViewDidEndResize(CResizeableFormView&) override { log.push_back("end"); }
    void resizeableFormViewRowAtIndexHeightDidChange(CResizeableFormView&, uint32_t row,
                                                     CGFloat height) override {
        // Logs lines such as "row 3 height 55". %g keeps the number free of trailing zeros, so
        // tests can compare the exact text.
        char text[64];
        std::snprintf(text, sizeof text, "row %u height %g", row, height);
        log.push_back(text);
    }
    void resizeableFormViewColAtIndexWidthDidChange(CResizeableFormView&, uint32_t col,
                                                    CGFloat width) override {
        char text[64];
        std::snprintf(text, sizeof text, "col %u width %g", col, width);
        log.push_back(text);
    }

    // The notices heard that start with the prefix.
    Log heard(const std::string& prefix) const {
        Log out;
        // rfind from position 0 can match only at the start. So "size" picks "size 302x202" but
        // not "offset 0,10", and an empty prefix returns the whole log in order.
        for (const auto& entry : log)
            if (entry.rfind(prefix, 0) == 0) out.push_back(entry);
        return out;
    }

    std::map<uint32_t, CGFloat> heights;
    std::map<uint32_t, CGFloat> widths;
    CGFloat rowHeight = 40;
    CGFloat colWidth = 80;
    // Null means no cell is marked as focused.
    CFormCellIndexPtr focus;
    // Goes up on every cell request, so a test can count how many cells the grid asked for.
    int cellCalls = 0;
    std::function<std::shared_ptr<CFormCellView>(CFreezeFormView&, const CFormCellIndex&)> make;
    Log log;
};

class FreezeTest : public GridTest {
protected:
    // A key window of 320 × 480, white.
    void openWindow() {
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->setBackgroundColor(UIColor::whiteColor());
        window->makeKeyAndVisible();
    }
    // A grid of the counts whose owner is the recording owner, put into the window (which
    // reloads it).
    std::shared_ptr<CFreezeFormView> gridInWindow(const std::shared_ptr<RecordingOwner>& owner,
                                                  uint32_t rows, uint32_t cols, uint32_t top,
                                                  uint32_t left, uint32_t bottom,
                                                  CGRect frame = CGRectMake(9, 19, 302, 202)) {
        // The window is made once per test and shared by every grid added after it, so one window
        // can hold several grids.
        if (!window) openWindow();
        // The row, column and freeze counts and the owner are all set before addSubview, so the
        // reload that adding to the window causes sees them.
        auto grid = std::make_shared<CFreezeFormView>(frame);
        grid->setRowNum(rows);
        grid->setColNum(cols);
        grid->setFreezeTopRowNum(top);
        grid->setFreezeColNum(left);
        grid->setFreezeBottomRowNum(bottom);
        grid->setDelegate(owner);
        window->addSubview(grid);
        return grid;
    }
};
