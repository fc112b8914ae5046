// A person opens a downloaded text file through the file viewer: the document screen shows
// the file's lines, wrapped to the screen, and scrolls through them; the picture of it is
// written as a snapshot.

#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "CFileView.h"
#include "HostScript.h"
#include "ScrollRest.h"
#include "Snapshot.h"
#include "UILabel.h"
#include "UIScrollView.h"

namespace {

class FileViewTextScriptTest : public BrowserTest {};

TEST_F(FileViewTextScriptTest, APersonReadsADownloadedTextFile) {
    std::string text =
        "客户拜访须知\n"
        "\n"
        "1. 出发前核对当天的拜访路线，带好名片和产品目录。\n"
        "2. 到店后先签到，拍摄门头和货架照片。\n"
        "3. Check the shelf stock and note every item that runs low, then place the order "
        "with the store manager before leaving.\n";
    for (int i = 4; i <= 60; ++i)
        text += std::to_string(i) + ". 记录第" + std::to_string(i) + "项拜访内容。\n";
    const std::string path = writeText("visit-guide.txt", text);

    CFileView::loadWithPath(path);
    auto result = HostScript::run("wait 1\nsnapshot \"file_view_text.png\"\n", window.get(),
                                  Snapshot::directory());
    ASSERT_TRUE(result.ok) << result.message;

    auto screen =
        std::dynamic_pointer_cast<CViewBaseViewController>(root->presentedViewController());
    ASSERT_TRUE(screen);
    auto webs = HeadlessHost::findByClass<UIWebView>(*screen->view());
    ASSERT_EQ(webs.size(), 1u);
    UIWebView* web = webs[0];
    EXPECT_EQ(web->shownText(), text);
    ASSERT_TRUE(web->pageView());
    EXPECT_EQ(web->pageView()->frame().size, web->bounds().size);
    // The first lines are on the screen, wrapped within its width.
    auto labels = HeadlessHost::findByClass<UILabel>(*web->pageView());
    ASSERT_FALSE(labels.empty());
    bool titleShown = false;
    for (UILabel* label : labels) {
        EXPECT_LE(label->frame().size.width, 320);
        if (HeadlessHost::isShown(*label) &&
            label->text().rfind("客户拜访须知\n\n1. 出发前", 0) == 0)
            titleShown = true;
    }
    EXPECT_TRUE(titleShown);

    // A quick drag upwards (over twice the flick speed) scrolls on through the file; once the
    // page stands still, back closes the screen.
    const CGFloat before = web->pageView()->contentOffset().y;
    result = HostScript::run("drag 160 400 to 160 150 steps 10 seconds 0.3\nwait 2\n", window.get(),
                             Snapshot::directory());
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_TRUE(waitForScrollRest());
    result =
        HostScript::run("snapshot \"file_view_text_scrolled.png\"\ntap text \"返回\"\nwait 1\n",
                        window.get(), Snapshot::directory());
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_GT(web->pageView()->contentOffset().y, before + 100);
    EXPECT_FALSE(root->presentedViewController());
}

}  // namespace
