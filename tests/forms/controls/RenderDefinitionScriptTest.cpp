// A realistic form definition rendered on the headless host and used as a person would: read
// from the top, a link tapped, the page dragged up, the submit button tapped. Snapshots are
// written for people to look at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "CButtonRT.h"
#include "CStaticTextRT.h"
#include "FormControlsTestSupport.h"
#include "HostScript.h"
#include "ScrollRest.h"

namespace {

using namespace formctrl;

std::string definitionText(const std::string& name) {
    const char* root = std::getenv("OBRIN_SOURCE_DIR");
    std::ifstream in(std::string(root ? root : ".") + "/tests/forms/definitions/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using RenderDefinitionScriptTest = FormControlsTest;

TEST_F(RenderDefinitionScriptTest, APersonReadsTheVisitFormFollowsALinkAndSubmits) {
    const std::string full = definitionText("large_visit_form.xml");
    ASSERT_FALSE(full.empty()) << "OBRIN_SOURCE_DIR names the source tree";
    // The form's own controls, without the history tab that would make it a full-screen page.
    const std::string form = std::regex_replace(full, std::regex("<tab [^]*?</tab>"), "");
    auto page = show(form);
    ASSERT_EQ(page->m_nType(), 0);
    for (const char* id :
         {"intro", "storesel", "storelink", "visitdate", "contact", "photo", "submitbtn"}) {
        EXPECT_TRUE(page->RichTextCtrlOfID(id)) << id;
    }
    // The order panel shows only when the purpose holds "补货".
    EXPECT_FALSE(page->RichTextCtrlOfID("orderpanel"));
    EXPECT_GT(page->contentSize().height, 480) << "the form is taller than the screen";

    // Two flings down the form (over twice the flick speed); it stands still before 提交 on it
    // is tapped.
    auto result = HostScript::run(
        "snapshot \"form_visit_top.png\"\n"
        "tap text \"门店详情\"\n"
        "drag 160 440 to 160 40 steps 20\n"
        "wait 3\n"
        "drag 160 440 to 160 40 steps 20\n"
        "wait 3\n",
        window.get());
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_TRUE(waitForScrollRest());
    result = HostScript::run(
        "snapshot \"form_visit_scrolled.png\"\n"
        "tap text \"提交\"\n",
        window.get());
    ASSERT_TRUE(result.ok) << result.message;
    const auto heard = screen->whats();
    EXPECT_NE(std::find(heard.begin(), heard.end(), "LinkRTClick storelink"), heard.end());
    EXPECT_NE(std::find(heard.begin(), heard.end(), "OnClick submit"), heard.end());
    EXPECT_GT(page->contentOffset().y, 0);
}

TEST_F(RenderDefinitionScriptTest, TheWholeVisitFormIsAFullScreenPageOfItsTabAndButton) {
    auto page = show(definitionText("large_visit_form.xml"));
    EXPECT_EQ(page->m_nType(), CRichText::kFullScreenPage);
    auto tab = ctrl<CTabRT>(*page, "history");
    ASSERT_TRUE(tab);
    EXPECT_TRUE(ctrl<CButtonRT>(*page, "submitbtn"));
    EXPECT_FALSE(page->RichTextCtrlOfID("contact"));
    // The tab takes the page less the button's panel.
    const CGFloat buttons =
        ctrl<CButtonRT>(*page, "submitbtn")->parentRTCtrl()->parentRTCtrl()->frame().size.height;
    EXPECT_EQ(tab->frame().size.height, 480 - (buttons + 10));
    // Its pages stay inside it, above the button.
    const auto pageView = tab->richTextViewAtIndex(0);
    ASSERT_TRUE(pageView);
    EXPECT_LE(CGRectGetMaxY(pageView->convertRectToView(pageView->bounds(), tab.get())),
              tab->bounds().size.height);
    const auto result = HostScript::run("snapshot \"form_visit_full_screen.png\"\n", window.get());
    ASSERT_TRUE(result.ok) << result.message;
}

}  // namespace
