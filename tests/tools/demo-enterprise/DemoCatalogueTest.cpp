// The demo enterprise's catalogue as the client fetches it after a login: every form definition
// goes through the real form parser without an error, the directory names give the groups, the
// hidden statistics form declares a data source per affair key, and the map directory holds a
// store map (a list of stores with positions) and a range affair.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "CBusinessMessageManager.h"
#include "CDirectoryObj.h"
#include "CDoubleArray.h"
#include "CRichTextParse.h"
#include "CRichTextTemplate.h"
#include "CWorkflowObj.h"
#include "DemoEnterpriseTestSupport.h"

using namespace demotest;

namespace {

// The group of a directory name: the text between the first "[" and the first "]".
std::string demoGroupOf(const std::string& name) {
    const auto open = name.find('[');
    const auto close = name.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open) return {};
    return name.substr(open + 1, close - open - 1);
}

bool demoHidden(const std::string& name) {
    return !name.empty() && name.front() == '<' && name.back() == '>';
}

class DemoCatalogueTest : public DemoEnterpriseTest {
protected:
    // The catalogue from the server: directory name -> its forms, in order.
    std::vector<std::pair<std::string, ObjectArray<CWorkflowObj>>> fetchCatalogue() {
        auto business = std::make_shared<CBusinessMessageManager>();
        std::shared_ptr<CDoubleArray> catalogue;
        CBusinessMessageManager::ErrorPtr error;
        EXPECT_EQ(business->DownLoadAffaitList(kDemoEnterprise, false, true, false, &catalogue,
                                               nullptr, &error),
                  1);
        std::vector<std::pair<std::string, ObjectArray<CWorkflowObj>>> out;
        if (!catalogue) return out;
        for (int32_t i = 0; i < catalogue->Size(); ++i) {
            Value node, forms;
            catalogue->GetAt(i, node, forms);
            ObjectArray<CWorkflowObj> list;
            for (const Value& form : *forms.array()) list.push_back(form.objectAs<CWorkflowObj>());
            out.emplace_back(node.objectAs<CDirectoryObj>()->szNodename().value_or(""),
                             std::move(list));
        }
        return out;
    }

    static std::shared_ptr<CRichTextFrameAtt> parse(const CWorkflowObj& form) {
        CRichTextParse parser;
        auto page = parser.Parse(form.szRtxt().value_or(""), [](const auto&) {});
        EXPECT_FALSE(parser.parseError().has_value())
            << form.szWorkflowname().value_or("") << ": line " << parser.parseError()->line << ": "
            << parser.parseError()->message;
        return page;
    }
    static std::set<std::string> dataSourceNames(const CRichTextFrameAtt& page) {
        std::set<std::string> names;
        for (const auto& source : page.m_arDs()) names.insert(source->m_szDsname());
        return names;
    }
};

TEST_F(DemoCatalogueTest, EveryDefinitionParsesAndTheMarkersGiveGroupsStatisticsAndMapAffairs) {
    ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1);
    const auto catalogue = fetchCatalogue();
    ASSERT_FALSE(catalogue.empty());

    std::vector<std::string> groups;
    std::set<std::string> affairKeys;
    std::shared_ptr<CWorkflowObj> statistics;
    ObjectArray<CWorkflowObj> mapAffairs;
    size_t plainDirectories = 0;
    size_t forms = 0;
    for (const auto& [name, list] : catalogue) {
        SCOPED_TRACE(name);
        for (const auto& form : list) {
            ASSERT_TRUE(form->szRtxt()) << "a definition comes with every form";
            parse(*form);
            ++forms;
        }
        if (name == "<qzaffairdatacount>") {
            ASSERT_FALSE(list.empty());
            statistics = list.front();
        } else if (name == "<地图事务>") {
            mapAffairs = list;
        } else if (demoHidden(name)) {
            ADD_FAILURE() << "an unexpected system directory";
        } else if (demoGroupOf(name).empty()) {
            ++plainDirectories;
            for (const auto& form : list) affairKeys.insert(form->szKey().value_or(""));
        } else {
            const std::string group = demoGroupOf(name);
            if (std::find(groups.begin(), groups.end(), group) == groups.end())
                groups.push_back(group);
            for (const auto& form : list) affairKeys.insert(form->szKey().value_or(""));
        }
    }
    EXPECT_EQ(forms, 7u);
    EXPECT_EQ(groups, (std::vector<std::string>{"拜访管理", "订单管理", "市场信息"}));
    EXPECT_EQ(plainDirectories, 1u);

    // The statistics form: one data source per affair key of the working forms.
    ASSERT_TRUE(statistics);
    const auto statisticsPage = parse(*statistics);
    for (const char* key : {"storevisit", "orderentry", "competitor"}) {
        EXPECT_TRUE(affairKeys.count(key)) << key;
        EXPECT_TRUE(dataSourceNames(*statisticsPage).count(key)) << key;
    }

    // The map affairs: a store list, and a range affair whose data source says "_范围".
    ASSERT_EQ(mapAffairs.size(), 2u);
    bool range = false;
    for (const auto& form : mapAffairs) {
        const auto page = parse(*form);
        // Its list carries the template whose target keys feed the pins.
        std::shared_ptr<CRichTextCtrlAtt> list;
        for (const auto& control : page->m_arCtrlAtt())
            if (control->m_nCtrltype() == 15) list = control;
        ASSERT_TRUE(list) << form->szWorkflowname().value_or("");
        auto items = std::dynamic_pointer_cast<CListRTTmp>(list->m_template());
        ASSERT_TRUE(items) << form->szWorkflowname().value_or("");
        std::set<std::string> targets;
        for (const auto& item : items->m_arListRTTmp())
            targets.insert(item->m_szTkey().value_or(""));
        EXPECT_EQ(targets, (std::set<std::string>{"storeaddress", "visitstate", "lastvisitdate"}));
        for (const auto& name : dataSourceNames(*page))
            if (name.find("_范围") != std::string::npos) range = true;
    }
    EXPECT_TRUE(range);
}

TEST_F(DemoCatalogueTest, OneFormComesWithItsDefinitionAndTheDefinitionsOfItsDataSources) {
    ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1);
    auto business = std::make_shared<CBusinessMessageManager>();
    mgrtest::Answer<int32_t, std::shared_ptr<CWorkflowObj>> answer;
    const _GUID visit = CGUID::GUIDBytesWithGUIDString("f0000001-0000-4000-8000-000000000001");
    business->GetBusiness(kDemoEnterprise, visit, false, true,
                          [block = answer.block()](int32_t result, const auto& workflow,
                                                   const auto&) { block(result, workflow); });
    ASSERT_TRUE(answer.wait());
    ASSERT_EQ(answer.get<0>(), 1);
    ASSERT_TRUE(answer.get<1>());
    EXPECT_EQ(answer.get<1>()->szWorkflowname(), "门店拜访");
    const auto page = parse(*answer.get<1>());
    EXPECT_EQ(dataSourceNames(*page), (std::set<std::string>{"门店", "拜访记录"}));
}

}  // namespace
