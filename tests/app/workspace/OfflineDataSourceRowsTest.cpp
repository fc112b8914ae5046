// The offline data-source screen's pure parts: the ring for each download state, matching a
// download's title or a data file to a row whatever the letter case of the ids, and the
// message each check result shows.

#include <gtest/gtest.h>

#include "CDictionaryObj.h"
#include "CEntDSDataCell.h"
#include "CEnterpriseLocalDSUpdateViewController.h"
#include "CRowObj.h"
#include "HeadlessUiState.h"

namespace {

using Screen = CEnterpriseLocalDSUpdateViewController;

// Builds a row of nine cells in a fixed order (id, dsid, dsname and so on), so index 2 is the name
// and the dsid cell holds the id that a download's title is matched against.
std::shared_ptr<CRowObj> offlineRow(const std::string& dsid, const std::string& name) {
    auto row = std::make_shared<CRowObj>();
    ObjectArray<CDictionaryObj> cells;
    for (const auto& [code, value] :
         std::vector<std::pair<std::string, std::string>>{{"id", "1"},
                                                          {"dsid", dsid},
                                                          {"dsname", name},
                                                          {"dsupdatedate", "2026-03-05"},
                                                          {"dsfiledldate", ""},
                                                          {"datachangetime", ""},
                                                          {"isemptydata", "0"},
                                                          {"hadcheck", ""},
                                                          {"isnew", "1"}})
        cells.push_back(CDictionaryObj::InitWithItemcode(code, value));
    // Replaces the row's whole cell array with the nine cells just built.
    row->arRow() = cells;
    return row;
}

TEST(OfflineDataSourceRows, EachDownloadStateHasItsRing) {
    resetHeadlessUi();
    struct Case {
        uint32_t state;
        int32_t ring;
        float rate;
    };
    // Each case pairs a download state with the ring it should show. Every case except state 4
    // expects the preset rate of 0.3 to stay; state 4 expects ring 6 and a full rate of 1.0.
    const std::vector<Case> cases = {{0, 4, 0.3f}, {1, 2, 0.3f}, {5, 2, 0.3f},
                                     {6, 2, 0.3f}, {2, 0, 0.3f}, {3, 5, 0.3f},
                                     {7, 5, 0.3f}, {4, 6, 1.0f}, {9, 3, 0.3f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // A fresh cell for each case, so no ring or rate from an earlier state carries over.
        CEntDSDataCell cell("cell");
        // Ring 3 and progress 0.3 are set before the state, so every expected ring and rate is
        // checked from the same start.
        cell.progressView()->setState(3);
        cell.setDownloadProgress(0.3f);
        cell.setDownloadState(c.state);
        EXPECT_EQ(cell.progressView()->state(), c.ring);
        EXPECT_FLOAT_EQ(cell.progressView()->processRate(), c.rate);
    }
    settleAndResetHeadlessUi();
}

TEST(OfflineDataSourceRows, IdsMatchWhateverTheirCase) {
    // One row's id is in lower case and the other's is in upper case; each title below carries its
    // id in the opposite case.
    const ObjectArray<CRowObj> rows = {offlineRow("6f9619ff-8b86-d011-b42d-00c04fc964ff", "门店"),
                                       offlineRow("A1B2C3D4-0000-0000-0000-000000000001", "产品")};
    // The third '|' field of the title is the first row's dsid in upper case, and it still matches
    // index 0.
    EXPECT_EQ(Screen::indexOfDatasourceInRows(
                  rows, "stores|stores.db|6F9619FF-8B86-D011-B42D-00C04FC964FF|0|x|y"),
              std::optional<size_t>(0));
    EXPECT_EQ(
        Screen::indexOfDatasourceInRows(rows, "p|p.db|a1b2c3d4-0000-0000-0000-000000000001|0|x|y"),
        std::optional<size_t>(1));
    // A title whose id is in no row gives nullopt rather than an index.
    EXPECT_EQ(Screen::indexOfDatasourceInRows(rows, "unknown|u.db|ffffffff|0"), std::nullopt);
    EXPECT_TRUE(Screen::sameDataSource("6F9619FF-8B86-D011-B42D-00C04FC964FF",
                                       "6f9619ff-8b86-d011-b42d-00c04fc964ff"));
    // Two empty ids do not count as the same data source.
    EXPECT_FALSE(Screen::sameDataSource("", ""));
    EXPECT_EQ(Screen::cellOf(*rows[0], 2), "门店");
    // An index past the nine cells gives an empty string.
    EXPECT_EQ(Screen::cellOf(*rows[0], 42), "");
}

TEST(OfflineDataSourceRows, EachCheckResultItsMessage) {
    // Codes 1, 10001 and 30005 show no message. 20001 shows the server's text passed as the second
    // argument, while 80001 and 40001 show fixed messages whatever that text is.
    const std::vector<std::pair<int32_t, std::optional<std::string>>> cases = {
        {1, std::nullopt},
        {10001, std::nullopt},
        {30005, std::nullopt},
        {20001, std::string("服务器说不")},
        {80001, std::string("企业端没有发布新的离线数据源更新文件！")},
        {40001, std::string("企业离线数据源更新文件检查更新失败！")},
    };
    // Streaming the code labels a failing case with its result.
    for (const auto& [result, message] : cases)
        EXPECT_EQ(Screen::messageForCheckResult(result, "服务器说不"), message) << result;
}

}  // namespace
