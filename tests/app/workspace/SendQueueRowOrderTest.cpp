// The sending list's row order as pure functions over the states the rows show: every branch
// of a single item's change and of all failed items going back to waiting, and the look a row
// takes for each state.

#include <gtest/gtest.h>

#include "CSendQueueSendingViewController.h"
#include "HeadlessUiState.h"

namespace {

using Rows = std::vector<std::pair<char, uint32_t>>;

// The rows after one item's change: the moved row keeps its key and takes its new look.
Rows sendRowsAfter(const Rows& rows, char who, uint32_t state) {
    // The shown states in row order, which is the only list rowMoveForStatus sees.
    std::vector<uint32_t> shown;
    // Starts past the end, so if no row has the key, row stays rows.size(); if the key appears
    // twice, the last match wins.
    size_t row = rows.size();
    for (size_t i = 0; i < rows.size(); ++i) {
        shown.push_back(rows[i].second);
        if (rows[i].first == who) row = i;
    }
    // The move gives a kind, the look the row takes (shown), a target index (to) and whether the
    // item is registered again.
    const auto move = CSendQueueSendingViewController::rowMoveForStatus(shown, row, state);
    Rows out = rows;
    // kNone keeps the rows, kShow changes the look in place, kRemove drops the row, and kMove
    // erases it and reinserts it at move.to. For example, A4,B1,C8 with C set to 1 gives C8,A4,B1:
    // the row keeps its look 8 and to is 0.
    switch (move.kind) {
        case CSendQueueSendingViewController::RowMove::kNone:
            break;
        case CSendQueueSendingViewController::RowMove::kShow:
            out[row].second = move.shown;
            break;
        case CSendQueueSendingViewController::RowMove::kRemove:
            out.erase(out.begin() + static_cast<long>(row));
            break;
        case CSendQueueSendingViewController::RowMove::kMove: {
            auto entry = out[row];
            entry.second = move.shown;
            out.erase(out.begin() + static_cast<long>(row));
            // move.to counts positions after the erase. For A1,B1,C1,D5 with B set to 3, the list
            // becomes A,C,D, and inserting at 2 gives A,C,B3,D5.
            out.insert(out.begin() + static_cast<long>(move.to), entry);
            break;
        }
    }
    return out;
}

TEST(SendQueueRowOrder, OneItemsChangeMovesItsRow) {
    struct Case {
        const char* what;
        Rows rows;
        char who;
        uint32_t state;
        Rows expected;
        bool reRegister;
    };
    // reRegister is true only in the two cases where a failed (5) or stopped (3) row goes back to
    // waiting (1).
    const std::vector<Case> cases = {
        {"sent: removed", {{'A', 4}, {'B', 1}, {'C', 1}}, 'B', 2, {{'A', 4}, {'C', 1}}, false},
        {"deleted: removed", {{'A', 1}, {'B', 3}}, 'B', 7, {{'A', 1}}, false},
        {"sending: shown in place", {{'A', 1}, {'B', 1}}, 'A', 4, {{'A', 4}, {'B', 1}}, false},
        {"interrupted: shown in place", {{'A', 4}, {'B', 1}}, 'A', 8, {{'A', 8}, {'B', 1}}, false},
        {"waiting from interrupted: to the top with its look",
         {{'A', 4}, {'B', 1}, {'C', 8}},
         'C',
         1,
         {{'C', 8}, {'A', 4}, {'B', 1}},
         false},
        {"waiting from waiting: before the first waiting or front row",
         {{'A', 4}, {'B', 9}, {'C', 1}, {'D', 1}},
         'D',
         1,
         {{'A', 4}, {'D', 1}, {'B', 9}, {'C', 1}},
         false},
        {"waiting from waiting: the first one stays",
         {{'A', 4}, {'C', 1}, {'D', 1}},
         'C',
         1,
         {{'A', 4}, {'C', 1}, {'D', 1}},
         false},
        {"waiting from failed: before the first stopped or failed row",
         {{'A', 4}, {'B', 1}, {'C', 3}, {'D', 5}},
         'D',
         1,
         {{'A', 4}, {'B', 1}, {'D', 1}, {'C', 3}},
         true},
        {"waiting from stopped without others: to the end",
         {{'A', 3}, {'B', 1}},
         'A',
         1,
         {{'B', 1}, {'A', 1}},
         true},
        {"stopped: behind the waiting, before the failed",
         {{'A', 1}, {'B', 1}, {'C', 1}, {'D', 5}},
         'B',
         3,
         {{'A', 1}, {'C', 1}, {'B', 3}, {'D', 5}},
         false},
        {"stopped without failed rows: to the end",
         {{'A', 1}, {'B', 1}},
         'A',
         3,
         {{'B', 1}, {'A', 3}},
         false},
        {"failed: down before the first refused row after it",
         {{'A', 4}, {'B', 1}, {'C', 5}, {'D', 6}},
         'A',
         5,
         {{'B', 1}, {'C', 5}, {'A', 5}, {'D', 6}},
         false},
        {"failed without refused rows: to the end",
         {{'A', 4}, {'B', 1}},
         'A',
         5,
         {{'B', 1}, {'A', 5}},
         false},
        {"refused: to the end",
         {{'A', 6}, {'B', 1}, {'C', 5}},
         'A',
         6,
         {{'B', 1}, {'C', 5}, {'A', 6}},
         false},
        {"to the front: behind the sending rows",
         {{'A', 4}, {'B', 1}, {'C', 1}},
         'C',
         9,
         {{'A', 4}, {'C', 9}, {'B', 1}},
         false},
        {"to the front: already there stays",
         {{'A', 4}, {'B', 1}},
         'B',
         9,
         {{'A', 4}, {'B', 9}},
         false},
        {"terminated: nothing", {{'A', 4}, {'B', 1}}, 'A', 10, {{'A', 4}, {'B', 1}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sendRowsAfter(c.rows, c.who, c.state), c.expected);
        std::vector<uint32_t> shown;
        // Unlike sendRowsAfter, row starts at 0 here; every case names a key that is present, so
        // both find the same index.
        size_t row = 0;
        for (size_t i = 0; i < c.rows.size(); ++i) {
            shown.push_back(c.rows[i].second);
            if (c.rows[i].first == c.who) row = i;
        }
        EXPECT_EQ(CSendQueueSendingViewController::rowMoveForStatus(shown, row, c.state).reRegister,
                  c.reRegister);
    }
}

TEST(SendQueueRowOrder, AllFailedBackToWaitingMoveAsOneBlock) {
    struct Case {
        const char* what;
        Rows rows;
        uint32_t from, to;
        Rows expected;
    };
    const std::vector<Case> cases = {
        {"before the first stopped row",
         {{'A', 4}, {'B', 5}, {'C', 1}, {'D', 5}, {'E', 3}},
         5,
         1,
         {{'A', 4}, {'C', 1}, {'B', 1}, {'D', 1}, {'E', 3}}},
        {"only waiting and sending rows remain: at the end",
         {{'A', 4}, {'B', 5}, {'C', 1}},
         5,
         1,
         {{'A', 4}, {'C', 1}, {'B', 1}}},
        {"only failed rows: they are the list", {{'B', 5}, {'D', 5}}, 5, 1, {{'B', 1}, {'D', 1}}},
        {"another pair: nothing", {{'A', 3}, {'B', 5}}, 3, 1, {{'A', 3}, {'B', 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> shown;
        for (const auto& row : c.rows) shown.push_back(row.second);
        std::vector<uint32_t> after;
        // Returns the new order as indices into the old rows and fills after with each new row's
        // state. For A4,B5,C1,D5,E3 going from 5 to 1, B and D keep their order, become 1 and move
        // as one block after C and before the stopped E.
        const auto order =
            CSendQueueSendingViewController::rowOrderForAllStatus(shown, c.from, c.to, &after);
        Rows out;
        // order[i] picks the old row's key and after[i] gives its new state, so after must have
        // one entry per index in order.
        for (size_t i = 0; i < order.size(); ++i)
            out.emplace_back(c.rows[order[i]].first, after[i]);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(SendQueueRowOrder, EachStateHasItsLook) {
    resetHeadlessUi();
    struct Case {
        uint32_t state;
        int32_t ring;
        std::string summary;
        std::vector<int> operations;
        bool moreHidden;
    };
    // Each case gives a state with its ring, its summary, its menu operations and whether the more
    // view is hidden; the swipe menu must hold one item per operation.
    const std::vector<Case> cases = {
        {1, 2, "等待发送", {1, 2, 4}, false}, {8, 2, "等待发送", {1, 4}, false},
        {9, 2, "等待发送", {1, 2, 4}, false}, {3, 3, "暂停发送", {1, 2, 8}, false},
        {5, 5, "发送失败", {1, 2, 8}, false}, {6, 5, "数据发送超时", {1, 2, 8}, false},
        {4, 4, "准备发送", {}, true},         {10, 1, "before", {1, 2, 4}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        auto cell = CSendQueueSendingViewCell::cellWithReuseIdentifier("cell");
        // The cell starts from state 1, then takes the summary "before", except in the state 4
        // case, where an empty summary is expected to become "准备发送". Only state 10 keeps "before".
        cell->setSendStatusType(1);
        cell->setSummary(c.state == 4 ? "" : "before");
        cell->setSendStatusType(c.state);
        EXPECT_EQ(cell->ringView()->state(), c.ring);
        EXPECT_EQ(cell->summary(), c.summary);
        EXPECT_EQ(cell->arOperations(), c.operations);
        EXPECT_EQ(cell->swipeView()->menuItems().size(), c.operations.size());
        EXPECT_EQ(cell->moreView()->isHidden(), c.moreHidden);
    }
    // A file being sent stays the summary of a sending row.
    auto cell = CSendQueueSendingViewCell::cellWithReuseIdentifier("cell");
    // Unlike the table's state 4 case, a non-empty summary set before state 4 is kept rather than
    // replaced by "准备发送".
    cell->setSummary("photo.jpg");
    cell->setSendStatusType(4);
    EXPECT_EQ(cell->summary(), "photo.jpg");
    settleAndResetHeadlessUi();
}

}  // namespace
