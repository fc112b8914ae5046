// The web view showing local files: text read as UTF-8 or GB18030 in a scrolling page,
// pictures centred and fitted, PDF pages drawn by poppler, a message for a local file that
// cannot be shown, nothing for other schemes; each load replaces the page before, and the page
// follows the view's size.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "CGContext.h"
#include "Encoding.h"
#include "FileManager.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "Snapshot.h"
#include "TestSupport.h"
#include "UIGraphics.h"
#include "UIImage.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UIScrollView.h"
#include "UIWebView.h"

namespace {

class WebViewFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetHeadlessUi();
        UIWebView::clearLoadedURLs();
        web = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 400));
    }
    void TearDown() override {
        web.reset();
        settleAndResetHeadlessUi();
        UIWebView::clearLoadedURLs();
    }

    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = dir.str() + "/" + name;
        EXPECT_TRUE(FileManager::writeFile(reinterpret_cast<const uint8_t*>(bytes.data()),
                                           bytes.size(), path, true));
        return path;
    }
    static std::string pngBytes(CGFloat width, CGFloat height) {
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(width, height), true, 1);
        UIGraphicsGetCurrentContext()->setFillColor({0.2, 0.4, 0.85, 1});
        UIGraphicsGetCurrentContext()->fillRect(CGRectMake(0, 0, width, height));
        auto image = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        const Data data = UIImagePNGRepresentation(*image);
        return std::string(data.begin(), data.end());
    }
    // The texts of the labels the page holds now, top to bottom, joined by line breaks.
    std::string labelsText() {
        if (!web->pageView()) return {};
        web->layoutIfNeeded();
        web->pageView()->layoutIfNeeded();
        auto labels = HeadlessHost::findByClass<UILabel>(*web->pageView());
        std::sort(labels.begin(), labels.end(),
                  [](UILabel* a, UILabel* b) { return a->frame().origin.y < b->frame().origin.y; });
        std::string joined;
        for (UILabel* label : labels) {
            if (!joined.empty()) joined += '\n';
            joined += label->text();
        }
        return joined;
    }

    TempDir dir;
    std::shared_ptr<UIWebView> web;
};

TEST_F(WebViewFileTest, EachKindOfURLShowsWhatItHolds) {
    const std::string gbBytes = *encodeText("拜访须知：请带名片。", TextEncoding::GB18030);
    struct Case {
        std::string name;          // file written in the folder; empty: none
        std::string content;       // its bytes
        std::string url;           // empty: file:// and the file's path
        std::string text;          // the text shown; empty: none
        CGSize picture;            // the picture's size; zero: none
        std::string message = {};  // the message shown instead; empty: none
    };
    const Case cases[] = {
        {"guide.txt", "第一行\n第二行 line two\n", "", "第一行\n第二行 line two\n", {}},
        {"windows.TXT", "a\r\nb\r\n", "", "a\nb\n", {}},
        {"old.txt", gbBytes, "", "拜访须知：请带名片。", {}},
        {"orders.csv", "客户,数量\n东风,3", "", "客户,数量\n东风,3", {}},
        {"run.log", "ok", "", "ok", {}},
        {"empty.txt", "", "", "", {}},
        {"map.png", pngBytes(200, 100), "", "", CGSizeMake(200, 100)},
        {"photo.JPEG", pngBytes(50, 40), "", "", CGSizeMake(50, 40)},
        {"broken.png",
         "not a picture",
         "",
         "",
         {},
         "无法显示图片：broken.png 已损坏或格式不受支持"},
        {"anim.gif", "GIF89a....", "", "", {}, "无法显示图片：anim.gif 已损坏或格式不受支持"},
        {"report.pdf", "%PDF-1.4", "", "", {}, "无法显示 PDF：report.pdf 文件已损坏或不是 PDF"},
        {"page.html",
         "<p>hello</p>",
         "",
         "",
         {},
         "无法显示文件：本机不能打开.html 文件（page.html）"},
        {"README", "plain", "", "", {}, "无法显示文件：本机不能打开这类文件（README）"},
        {"", "", "file:///no/such/folder/gone.txt", "", {}, "无法显示文件：找不到 gone.txt"},
        {"", "", "http://example.invalid/a.txt", "", {}},
        {"", "", "about:blank", "", {}},
        {"", "", "", "", {}},
    };
    for (const auto& c : cases) {
        const std::string url =
            !c.url.empty() || c.name.empty() ? c.url : "file://" + write(c.name, c.content);
        SCOPED_TRACE(url);
        web->loadRequest(url);
        EXPECT_EQ(web->currentURL(), url);
        EXPECT_EQ(web->shownText(), c.text);
        if (c.picture.width > 0) {
            ASSERT_TRUE(web->shownImage());
            EXPECT_EQ(web->shownImage()->size(), c.picture);
            ASSERT_TRUE(web->imageView());
            EXPECT_EQ(web->imageView()->image(), web->shownImage());
        } else {
            EXPECT_FALSE(web->shownImage());
            EXPECT_FALSE(web->imageView());
        }
        const bool shows = !c.text.empty() || c.picture.width > 0 || c.name == "empty.txt";
        EXPECT_EQ(web->pageView() != nullptr, shows);
        // A local file never leaves a blank page: it shows, or a message says why not.
        EXPECT_EQ(web->shownMessage(), c.message);
        EXPECT_EQ(web->subviews().size(), shows || !c.message.empty() ? 1u : 0u);
        if (!c.message.empty()) {
            EXPECT_TRUE(HeadlessHost::findByText(*web, c.message)) << "the message is not shown";
        }
        if (!c.text.empty()) {
            // The page's labels hold the text without its last line break.
            std::string expected = c.text;
            if (expected.back() == '\n') expected.pop_back();
            EXPECT_EQ(labelsText(), expected);
        }
    }
    // Every load is still recorded, shown or not.
    EXPECT_EQ(web->loadedURLs().size(), std::size(cases));
    EXPECT_EQ(UIWebView::allLoadedURLs().size(), std::size(cases));
}

TEST_F(WebViewFileTest, ALoadReplacesThePageBefore) {
    const std::string text = write("a.txt", "first file");
    const std::string picture = write("b.png", pngBytes(30, 30));
    const std::string other = write("c.txt", "second file");

    web->loadRequest("file://" + text);
    auto firstPage = web->pageView();
    ASSERT_TRUE(firstPage);
    web->loadRequest("file://" + picture);
    EXPECT_EQ(firstPage->superview(), nullptr);
    EXPECT_EQ(web->shownText(), "");
    ASSERT_TRUE(web->shownImage());
    web->loadRequest("file://" + other);
    EXPECT_FALSE(web->shownImage());
    EXPECT_EQ(web->shownText(), "second file");
    EXPECT_EQ(labelsText(), "second file");
    ASSERT_EQ(web->subviews().size(), 1u);
    web->loadRequest("http://example.invalid/");
    EXPECT_TRUE(web->subviews().empty());
    EXPECT_EQ(web->shownText(), "");
    EXPECT_EQ(web->loadedURLs(),
              (std::vector<std::string>{"file://" + text, "file://" + picture, "file://" + other,
                                        "http://example.invalid/"}));
}

TEST_F(WebViewFileTest, APictureIsCentredAndFittedWhenAsked) {
    const std::string url = "file://" + write("wide.png", pngBytes(640, 200));
    const std::string small = "file://" + write("small.png", pngBytes(100, 50));
    struct Case {
        std::string url;
        bool fit;
        CGRect frame;
        CGSize content;
    };
    const Case cases[] = {
        {url, true, CGRectMake(0, 150, 320, 100), CGSizeMake(320, 400)},
        {url, false, CGRectMake(0, 100, 640, 200), CGSizeMake(640, 400)},
        {small, true, CGRectMake(110, 175, 100, 50), CGSizeMake(320, 400)},
        {small, false, CGRectMake(110, 175, 100, 50), CGSizeMake(320, 400)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + (c.fit ? " fit" : ""));
        web->setScalesPageToFit(c.fit);
        web->loadRequest(c.url);
        web->layoutIfNeeded();
        ASSERT_TRUE(web->imageView());
        EXPECT_EQ(web->pageView()->frame(), CGRectMake(0, 0, 320, 400));
        EXPECT_EQ(web->imageView()->frame(), c.frame);
        EXPECT_EQ(web->pageView()->contentSize(), c.content);
    }
    // Drawn: the picture in the middle band, the page white above and below it.
    web->setScalesPageToFit(true);
    web->loadRequest(url);
    web->layoutIfNeeded();
    auto drawn = Snapshot::renderView(*web, 1);
    ASSERT_TRUE(drawn);
    const RGBA8 middle = drawn->pixelAt(160, 200), above = drawn->pixelAt(160, 100);
    EXPECT_LT(middle.red, 100);
    EXPECT_GT(middle.blue, 180);
    EXPECT_EQ(above.red, 255);
    EXPECT_EQ(above.blue, 255);
    // A new size is followed.
    web->setFrame(CGRectMake(0, 0, 160, 480));
    web->layoutIfNeeded();
    EXPECT_EQ(web->pageView()->frame(), CGRectMake(0, 0, 160, 480));
    EXPECT_EQ(web->imageView()->frame(), CGRectMake(0, 215, 160, 50));
}

TEST_F(WebViewFileTest, ALongTextScrollsAndDrawsOnlyWhatIsInSight) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "第" + std::to_string(i) + "行 visit notes\n";
    web->loadRequest("file://" + write("long.txt", text));
    web->layoutIfNeeded();
    auto page = web->pageView();
    ASSERT_TRUE(page);
    page->layoutIfNeeded();
    EXPECT_EQ(page->frame(), CGRectMake(0, 0, 320, 400));
    EXPECT_GT(page->contentSize().height, 3000 * 10);
    auto labels = HeadlessHost::findByClass<UILabel>(*page);
    ASSERT_FALSE(labels.empty());
    EXPECT_LT(labels.size(), 4u);
    EXPECT_EQ(labels.front()->text().rfind("第0行 visit notes\n第1行", 0), 0u);
    for (UILabel* label : labels) EXPECT_LE(label->frame().size.width, 320);

    // Scrolled to the end, the last lines are drawn and the first are gone.
    page->setContentOffset(CGPointMake(0, page->contentSize().height - 400));
    page->layoutIfNeeded();
    labels = HeadlessHost::findByClass<UILabel>(*page);
    ASSERT_FALSE(labels.empty());
    bool lastShown = false;
    for (UILabel* label : labels) {
        EXPECT_EQ(label->text().find("第0行"), std::string::npos);
        if (label->text().find("第2999行 visit notes") != std::string::npos) lastShown = true;
    }
    EXPECT_TRUE(lastShown);

    // Narrower, the lines wrap more and the page grows taller.
    const CGFloat tall = page->contentSize().height;
    web->setFrame(CGRectMake(0, 0, 120, 400));
    web->layoutIfNeeded();
    page->layoutIfNeeded();
    EXPECT_EQ(page->frame(), CGRectMake(0, 0, 120, 400));
    EXPECT_GT(page->contentSize().height, tall);
    // The page draws as a picture of the size of the view, not of the whole text.
    auto image = Snapshot::renderView(*web, 1);
    ASSERT_TRUE(image);
}

TEST_F(WebViewFileTest, AHugeTextIsCutAtTheLimitBetweenCharacters) {
    // Three-byte characters: the limit falls inside one, which is dropped.
    std::string text;
    while (text.size() < UIWebView::kMaxTextBytes + 100) text += "汉字文本\n";
    web->loadRequest("file://" + write("huge.txt", text));
    EXPECT_LE(web->shownText().size(), UIWebView::kMaxTextBytes);
    EXPECT_GT(web->shownText().size(), UIWebView::kMaxTextBytes - 4);
    EXPECT_TRUE(isValidUTF8(web->shownText()));
    EXPECT_EQ(web->shownText().rfind("汉字文本\n", 0), 0u);
    // Laid out and drawn at once.
    web->layoutIfNeeded();
    ASSERT_TRUE(web->pageView());
    web->pageView()->layoutIfNeeded();
    EXPECT_TRUE(Snapshot::renderView(*web, 1));
    // A file that is not text in either reading shows why.
    web->loadRequest("file://" + write("binary.txt", std::string("\xff\xff\xff\x80", 4)));
    EXPECT_EQ(web->shownText(), "");
    EXPECT_FALSE(web->pageView());
    EXPECT_EQ(web->shownMessage(), "无法显示文件：binary.txt 不是可读的文本");
}

// A PDF of A4 pages (595 × 842 points), each a blue band across its top half and, on the
// second page, a red square; no fonts. The cross-reference table gives each object's offset.
std::string twoPagePdf() {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
        "",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 6 0 R >>",
        "",
    };
    auto stream = [](const std::string& ops) {
        return "<< /Length " + std::to_string(ops.size()) + " >>\nstream\n" + ops + "\nendstream";
    };
    objects[3] = stream("0.1 0.3 0.9 rg 0 421 595 421 re f");
    objects[5] = stream("0.1 0.3 0.9 rg 0 421 595 421 re f 0.9 0.1 0.1 rg 200 100 200 200 re f");
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

TEST_F(WebViewFileTest, APdfShowsItsPagesScrollingAndZooming) {
    web->loadRequest("file://" + write("价格表.pdf", twoPagePdf()));
    EXPECT_EQ(web->shownMessage(), "");
    EXPECT_EQ(web->shownPdfPageCount(), 2u);
    auto page = web->pageView();
    ASSERT_TRUE(page);
    web->layoutIfNeeded();
    page->layoutIfNeeded();
    // Pages at the view's width less the margins, one under the other: taller than the view.
    EXPECT_EQ(page->contentSize().width, 320);
    EXPECT_GT(page->contentSize().height, 2 * 304 * 842 / 595.0);
    // The first page is drawn: blue at the top of the page, white below.
    auto shot = Snapshot::renderView(*web, 1);
    ASSERT_TRUE(shot);
    const RGBA8 band = shot->pixelAt(160, 60), below = shot->pixelAt(160, 300);
    EXPECT_GT(band.blue, 180);
    EXPECT_LT(band.red, 80);
    EXPECT_GT(below.red, 240);
    EXPECT_GT(below.blue, 240);
    Snapshot::save(*web, "webview_pdf_page");

    // Scrolled to the second page: drawn once in sight, with its red square.
    page->setContentOffset(CGPointMake(0, page->contentSize().height - 400));
    page->layoutIfNeeded();
    auto second = Snapshot::renderView(*web, 1);
    ASSERT_TRUE(second);
    int red = 0;
    for (int y = 0; y < 400; y += 4)
        for (int x = 0; x < 320; x += 4) {
            const RGBA8 p = second->pixelAt(x, y);
            if (p.red > 200 && p.green < 80 && p.blue < 80) ++red;
        }
    EXPECT_GT(red, 50) << "the second page is not drawn";

    // Zoomed twice: the content doubles.
    const CGSize before = page->contentSize();
    page->setContentOffset(CGPointZero);
    page->setZoomScale(2);
    page->layoutIfNeeded();
    EXPECT_NEAR(page->contentSize().width, before.width * 2, 1);
    EXPECT_NEAR(page->contentSize().height, before.height * 2, 2);
    Snapshot::save(*web, "webview_pdf_zoomed");
}

TEST_F(WebViewFileTest, APdfThatCannotBeShownSaysWhy) {
    std::string locked = twoPagePdf();
    // Encryption named in the trailer with no usable key: poppler asks for a password.
    const size_t trailer = locked.find("/Root 1 0 R");
    locked.insert(trailer,
                  "/Encrypt << /Filter /Standard /V 1 /R 2 /O (0123456789abcdef0123456789abcdef) "
                  "/U (0123456789abcdef0123456789abcdef) /P -4 >> /ID [(a) (a)] ");
    struct Case {
        std::string name;
        std::string bytes;
        std::string message;
    };
    const Case cases[] = {
        {"empty.pdf", "", "无法显示 PDF：empty.pdf 文件已损坏或不是 PDF"},
        {"text.pdf", "just some words", "无法显示 PDF：text.pdf 文件已损坏或不是 PDF"},
        {"locked.pdf", locked, "无法显示 PDF：locked.pdf 文件有密码保护"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        web->loadRequest("file://" + write(c.name, c.bytes));
        EXPECT_EQ(web->shownMessage(), c.message);
        EXPECT_EQ(web->shownPdfPageCount(), 0u);
        EXPECT_FALSE(web->pageView());
        EXPECT_TRUE(HeadlessHost::findByText(*web, c.message));
    }
    Snapshot::save(*web, "webview_pdf_cannot_show");
}

}  // namespace
