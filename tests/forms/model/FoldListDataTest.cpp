// The fold list's sections: titles, statistics, highlights, images, search and filter,
// section warnings and the collection of changed sections for saving.

#include <gtest/gtest.h>
#include <atomic>

#include "CFoldListRTAtt.h"
#include "Clock.h"
#include "RowDataFixtures.h"
#include "RunLoop.h"

using namespace rowdatafixtures;

namespace {

struct FoldPage {
    std::shared_ptr<CRichTextFrameAtt> page;
    std::shared_ptr<CFoldListRTAtt> fold;
};

FoldPage foldPage(const std::string& attributes, const std::string& controls = "") {
    FoldPage made;
    made.page = parsePage("<f><le i=\"big\">{if}{$amt# gt 10}{1}{else}{0}</le><fl i=\"fl\" " +
                          attributes + "><div>" + controls + "</div></fl></f>");
    made.fold = attributeWithId<CFoldListRTAtt>(*made.page, "fl");
    if (made.fold) made.page->updateCtrlAtts(made.fold->m_arCtrlatt());
    return made;
}

const Table kGoods = {{"name", "code", "amt"},
                      {"apple", "A1", "12"},
                      {"carrot", "C1", "5"},
                      {"pineapple", "P1", "30"}};

std::vector<std::string> titles(const CFoldListRTAtt& fold) {
    std::vector<std::string> out;
    const auto list = fold.GetDataSource();
    for (size_t i = 0; list && i < list->count(); ++i)
        out.push_back(fold.sectionInfo(i)->text("FLST"));
    return out;
}

}  // namespace

TEST(FoldListData, TitlesKeepPlaceholdersOfMissingColumns) {
    auto [page, fold] = foldPage(R"(ds="d" ti="$name#-$code#")");
    ASSERT_TRUE(fold);
    fold->setM_datasource(result({{"name", "code"}, {"apple", "A1"}, {"carrot", "~"}}));
    EXPECT_EQ(titles(*fold), (std::vector<std::string>{"apple-A1", "carrot-$code#"}));
    // A column is taken when its code is a placeholder's key as written; the placeholder is
    // then replaced in any letter case. A key in other letters than the column is no column.
    auto [page2, cased] = foldPage(R"(ds="d" ti="$name#/$NAME#|$CODE#")");
    ASSERT_TRUE(cased);
    cased->setM_datasource(result({{"name", "code"}, {"apple", "A1"}}));
    EXPECT_EQ(titles(*cased), (std::vector<std::string>{"apple/apple|$CODE#"}));
    EXPECT_FALSE(fold->sectionInfo(0)->contains("FLSV"));
    EXPECT_FALSE(fold->sectionInfo(0)->contains("FLHL"));
    EXPECT_EQ(fold->GetText(1, "name"), "carrot");
    EXPECT_FALSE(fold->GetText(1, "code"));
    EXPECT_FALSE(fold->GetText(5, "name"));
}

TEST(FoldListData, StatisticsHighlightsAndImages) {
    auto [page, fold] = foldPage(
        R"(ti="$name#" stat="$amt#;$amt# * 2" highlight="le:big" pic="$amt#;gt;20;http://img/big.png|$amt#;lt;10;http://img/small.png")");
    fold->setM_datasource(result(kGoods));
    const auto statistics = fold->sectionInfo(0)->get("FLSV").objectAs<CQueueDictionary>();
    ASSERT_TRUE(statistics);
    EXPECT_EQ(statistics->getValueForKey(Value("$amt#")).stringValue(), "12.00");
    EXPECT_DOUBLE_EQ(statistics->getValueForKey(Value("$amt# * 2")).doubleValue(), 24);
    std::vector<bool> highlights;
    for (size_t i = 0; i < 3; ++i)
        highlights.push_back(fold->sectionInfo(i)->get("FLHL").boolValue());
    EXPECT_EQ(highlights, (std::vector<bool>{true, false, true}));

    std::vector<std::string> images;
    fold->EnumUpdateImage([&](size_t, const std::optional<std::string>& url) {
        images.push_back(url.value_or("<none>"));
    });
    EXPECT_EQ(images,
              (std::vector<std::string>{"<none>", "http://img/small.png", "http://img/big.png"}));
    EXPECT_EQ(fold->m_arPicpath(), (RTTextList{"http://img/big.png", "http://img/small.png"}));

    // An edit and a recalculation update the section's statistic.
    fold->TextChange(1, "amt", "7");
    EXPECT_EQ(fold->CaleStatisticsValue(1, "$amt#").stringValue(), "7.00");
    const auto changed = fold->sectionInfo(1)->get("FLSV").objectAs<CQueueDictionary>();
    EXPECT_EQ(changed->getValueForKey(Value("$amt#")).stringValue(), "7.00");
    EXPECT_EQ(changed->count(), 2u);
}

TEST(FoldListData, ExtendedValuesOnlyForPhotoControls) {
    auto [page, fold] = foldPage(R"(ti="$name#")");
    fold->setM_datasource(result(kGoods));
    fold->TextChangeExtend(0, 16, "photo", "/tmp/a.jpg");
    fold->TextChangeExtend(0, 1, "other", "/tmp/b.jpg");
    EXPECT_EQ(fold->GetExtendText(0, 16, "photo"), "/tmp/a.jpg");
    EXPECT_FALSE(fold->GetExtendText(0, 1, "photo"));
    EXPECT_FALSE(fold->GetExtendText(0, 16, "other"));
}

TEST(FoldListData, SearchAndFilter) {
    struct Case {
        std::string attributes;
        std::string text;
        bool scan;
        int filterIndex;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        // Without "sc" the title's columns are searched.
        {R"(ti="$name#")", "apple", false, -1, {"apple", "pineapple"}},
        {R"(ti="$name#")", "A1", false, -1, {}},
        {R"(ti="$name#" sc="$code#;amt")", "1", false, -1, {"apple", "carrot", "pineapple"}},
        {R"(ti="$name#" sc="code")", "P", false, -1, {"pineapple"}},
        // A section lacking the searched column does not match.
        {R"(ti="$name#" sc="nothere")", "a", false, -1, {}},
        {R"(ti="$name#" cen="$code#")", "C1", true, -1, {"carrot"}},
        {R"(ti="$name#" cen="$code#")", "C", true, -1, {}},
        {R"(ti="$name#" gn="name")", "", false, 0, {"apple", "carrot", "pineapple"}},
        {R"(ti="$name#" gn="name")", "", false, 2, {"carrot"}},
        {R"(ti="$name#" gn="$amt#;gt;10;big|$amt#;lt;10;small")",
         "apple",
         false,
         1,
         {"apple", "pineapple"}},
        // A scan ignores the drop-down.
        {R"(ti="$name#" gn="name" cen="code")", "A1", true, 2, {"apple"}},
    };
    for (const auto& c : cases) {
        auto [page, fold] = foldPage(c.attributes);
        fold->setM_datasource(result(kGoods));
        if (c.filterIndex >= 0) fold->m_gsa()->setM_nDefault(c.filterIndex);
        EXPECT_EQ(fold->searchWithContent(c.text, c.scan), !c.titles.empty()) << c.attributes;
        fold->setM_bIssearch(true);
        EXPECT_EQ(titles(*fold), c.titles) << c.attributes << " " << c.text;
    }
    auto [page, fold] = foldPage(R"(ti="$name#" sc="0")");
    EXPECT_FALSE(fold->m_arSc());
}

TEST(FoldListData, CollectingChangedSectionsAndTheirWarnings) {
    ManualClockScope clock;
    auto [page, fold] = foldPage(
        R"(ti="$name#")",
        R"(<e i="n" k="name" na="1" vi="1"/><e i="c" k="code"/><date i="d" k="day" m="1"/>)");
    std::shared_ptr<CRichTextCtrlAtt> date;
    for (const auto& control : fold->m_arCtrlatt()) {
        if (control->m_szID() == "d") date = control;
    }
    ASSERT_TRUE(date);
    date->setM_szText("2026-12-12");
    auto control = std::make_shared<RowDataRecordingCtrl>();
    fold->setM_rtctrl(control);
    fold->setM_datasource(result({{"name", "code", "day"},
                                  {"apple", "A1", "2026-01-01"},
                                  {"carrot", "C1", ""},
                                  {"pear", "R1", "2026-02-02"}}));

    // Unchanged sections are not collected.
    std::shared_ptr<CDataSourceMessageOutputObj> collected = fold->UpdataDataSourceForType(0);
    ASSERT_TRUE(collected);
    EXPECT_TRUE(collected->arOutput()->empty());

    // Section 0: a required field emptied. Section 1: changed, its empty date gets the date
    // control's text. Section 2: every value cleared.
    fold->TextChange(0, "name", "");
    fold->TextChange(1, "code", "C2");
    for (const char* name : {"name", "code", "day"}) fold->TextChange(2, name, "");
    std::atomic<bool> done = false;
    DispatchQueue::global()->async([&] {
        collected = fold->UpdataDataSourceForType(0);
        done = true;
    });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return done && control->calls().size() == 2; }));
    for (const auto& call : control->calls()) {
        EXPECT_EQ(call.what, "FoldListWarningListUpdate:");
        EXPECT_TRUE(call.onMainThread);
    }
    ASSERT_TRUE(collected);
    ASSERT_EQ(collected->arOutput()->size(), 2u);
    EXPECT_EQ(cellOf(*(*collected->arOutput())[0], "name"), "");
    EXPECT_EQ(cellOf(*(*collected->arOutput())[1], "code"), "C2");
    EXPECT_EQ(cellOf(*(*collected->arOutput())[1], "day"), "2026-12-12");
    EXPECT_TRUE(fold->hasSectionWarningIn(0));
    EXPECT_FALSE(fold->hasSectionWarningIn(1));
    EXPECT_FALSE(fold->hasSectionWarningIn(2));
    EXPECT_TRUE(fold->hasSectionWarning());

    // Completing the section clears its warning at the next collection.
    fold->TextChange(0, "name", "apricot");
    collected = fold->UpdataDataSourceForType(0);
    EXPECT_EQ(collected->arOutput()->size(), 2u);
    EXPECT_FALSE(fold->hasSectionWarning());

    // A section whose values were all cleared loses its warning and is not collected.
    fold->TextChange(0, "name", "");
    fold->UpdataDataSourceForType(0);
    EXPECT_TRUE(fold->hasSectionWarningIn(0));
    for (const char* name : {"name", "code", "day"}) fold->TextChange(0, name, "");
    collected = fold->UpdataDataSourceForType(0);
    EXPECT_FALSE(fold->hasSectionWarningIn(0));
    EXPECT_EQ(collected->arOutput()->size(), 1u);
}

TEST(FoldListData, AMenuStepCollectsAfterTheResultALoadIsSettingOnTheMainThread) {
    // A load hands the list a new result on the main thread while a menu step, on its worker,
    // asks for warnings and collects the changed sections: the step sees the new sections
    // whole, never the old ones beside a half-built set, nor the set being replaced.
    ManualClockScope clock;
    auto made =
        foldPage(R"(ti="$name#")", R"(<e i="n" k="name" na="1" vi="1"/><e i="c" k="code"/>)");
    const auto fold = made.fold;
    ASSERT_TRUE(fold);
    fold->setM_datasource(result(kGoods));
    // The old result has an edit and a warned section.
    fold->TextChange(0, "name", "");
    fold->TextChange(0, "code", "A2");
    ASSERT_TRUE(fold->UpdataDataSourceForType(0));
    ASSERT_TRUE(fold->hasSectionWarning());
    Table fresh = {{"name", "code"}};
    for (int i = 0; i < 300; ++i) fresh.push_back({"n" + std::to_string(i), std::to_string(i)});
    const auto output = result(fresh);

    std::atomic<bool> done = false;
    bool warned = true;
    std::shared_ptr<CDataSourceMessageOutputObj> collected;
    // The load's result is on the main queue before the step starts.
    DispatchQueue::main()->async([fold, output] { fold->setM_datasource(output); });
    DispatchQueue::global()->async([&, fold] {
        warned = fold->hasSectionWarning();
        collected = fold->UpdataDataSourceForType(0);
        done = true;
    });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }));
    RunLoop::main().runPending();
    EXPECT_FALSE(warned);
    // Every new section is as it came: nothing to save.
    ASSERT_TRUE(collected);
    EXPECT_TRUE(collected->arOutput()->empty());
    ASSERT_TRUE(fold->m_qdDatasource());
    EXPECT_EQ(fold->m_qdDatasource()->count(), 300u);
}

TEST(FoldListData, ResultsWithoutRowsGiveNoSections) {
    auto [page, fold] = foldPage(R"(ti="$name#" stat="$amt#" gn="name")", R"(<e i="n" k="name"/>)");
    EXPECT_EQ(fold->UpdataDataSourceForType(0), nullptr);
    fold->setM_datasource(result({{"name"}}));
    EXPECT_FALSE(fold->m_qdDatasource());
    EXPECT_EQ(fold->UpdataDataSourceForType(0), nullptr);
    EXPECT_FALSE(fold->searchWithContent("a", false));
    EXPECT_FALSE(fold->hasSectionWarning());
    EXPECT_TRUE(fold->CaleStatisticsValue(0, "$amt#").isNil());
    EXPECT_FALSE(fold->UpdateImage(0));
    ASSERT_TRUE(fold->m_gsa());
    EXPECT_EQ(fold->m_gsa()->m_qdValue()->getValueForIndex(0).stringValue(), "全部");
}
