// A visit form with every input control filled as a person would on the headless host:
// typing, a combo item, check boxes, a date, a scan and a call. The sheet carries what was
// entered; snapshots of the filled form and of the open pickers are written.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CBarCodeRT.h"
#include "CComboBoxRT.h"
#include "CCustomNumberKeyBoard.h"
#include "CDateTimerRT.h"
#include "CDialRT.h"
#include "CEditAreaRT.h"
#include "CEditRT.h"
#include "CGContext.h"
#include "CPickerPanelViewController.h"
#include "CSelectGroupRT.h"
#include "CViewBaseViewController.h"
#include "DateFormat.h"
#include "Ean13.h"
#include "FormControlsTestSupport.h"
#include "HostScript.h"
#include "ImageCodec.h"
#include "Keyboard.h"
#include "Snapshot.h"
#include "UIWebView.h"
#include "ZBarReaderViewController.h"

namespace {

using namespace formctrl;

const char* kInputFormXml = R"(<f t="门店拜访">
  <e i="name" k="name" c="联系人" vi="1" m="10" onchange="1:name"/>
  <e i="qty" k="qty" c="数量" vi="1" l="n" focus="1"/>
  <s i="shop" k="shop" c="门店" vi="1" onchange="1:shop"><o v="s1">一号店</o><o v="s2">二号店</o><o v="s3">三号店</o></s>
  <g i="goal" k="goal" c="拜访目的" vi="1" onchange="1:goal"><c c="巡店" ch="0"/><c c="补货" ch="0"/><c c="收款" ch="0"/></g>
  <g i="result" k="result" c="结果" vi="1"><r c="成功" ch="1"/><r c="失败" ch="0"/></g>
  <date i="day" k="day" c="拜访日期" vi="1" m="1" l="yyyy年MM月dd日" onchange="1:day"/>
  <d i="tel" k="tel" c="店长电话" vi="1" v="13800138000"/>
  <ce i="code" k="code" c="商品条码" vi="1" onl="1:code"/>
  <t i="remark" k="remark" c="备注" vi="1"/>
</f>)";

class InputFormScriptTest : public FormControlsTest {
protected:
    void SetUp() override {
        FormControlsTest::SetUp();
        root = std::make_shared<CViewBaseViewController>(CGRectMake(0, 0, 320, 480));
        window->setRootViewController(root);
        camera = formctrl::cameraFolderWithCode("form_camera", "6901234567892");
        ZBarReaderViewController::setCameraFolder(camera.string());
    }
    void TearDown() override {
        if (auto* first = UIResponder::currentFirstResponder()) first->resignFirstResponder();
        Clock::advance(1);
        RunLoop::main().runPending();
        ZBarReaderViewController::setCameraFolder("");
        std::filesystem::remove_all(camera);
        root->deallocAllViewController();
        window->setRootViewController(nullptr);
        root.reset();
        FormControlsTest::TearDown();
    }
    CPickerPanelViewController* panel() {
        for (UIView* view : HeadlessHost::findViews(*window, [](UIView& v) {
                 return dynamic_cast<CPickerPanelViewController*>(v.viewController()) != nullptr;
             })) {
            auto* found = dynamic_cast<CPickerPanelViewController*>(view->viewController());
            if (!found->isClosing()) return found;
        }
        return nullptr;
    }

    std::shared_ptr<CViewBaseViewController> root;
    std::filesystem::path camera;
};

TEST_F(InputFormScriptTest, APersonFillsEveryInputControlAndTheSheetCarriesIt) {
    UIWebView::clearLoadedURLs();
    Clock::advance(10 * 3600);  // 2024-01-01 10:00 in Shanghai
    CCustomNumberKeyBoard::initCustomNumberKeyBoard();
    // The page on the root screen, under which the pickers and the reader are presented.
    auto page = show(kInputFormXml);
    page->removeFromSuperview();
    root->view()->addSubview(page);
    auto name = ctrl<CEditRT>(*page, "name");
    auto qty = ctrl<CEditRT>(*page, "qty");
    auto shop = ctrl<CComboBoxRT>(*page, "shop");
    auto goal = ctrl<CSelectGroupRT>(*page, "goal");
    auto day = ctrl<CDateTimerRT>(*page, "day");
    auto tel = ctrl<CDialRT>(*page, "tel");
    auto code = ctrl<CBarCodeRT>(*page, "code");
    auto remark = ctrl<CEditAreaRT>(*page, "remark");
    ASSERT_TRUE(name && qty && shop && goal && day && tel && code && remark);
    run("snapshot \"input_form_empty.png\"\n");

    // Typing into the contact and the quantity (Done ends each).
    run("tap " + at(*name->m_edit()) + "\ntype \"王小明\\n\"\n");
    // The quantity on the number keypad that replaces the keyboard for number fields.
    run("tap " + at(*qty->m_edit()) + "\nwait 1\n");
    const auto keypad = CCustomNumberKeyBoard::sharedKeyBoard();
    ASSERT_TRUE(keypad && keypad->textField() == qty->m_edit());
    // The pad lives in the keyboard's own window: its keys are tapped there.
    const auto typed =
        HostScript::run("tap text \"1\"\ntap text \"2\"\nsnapshot \"input_form_keypad.png\"\n",
                        &Keyboard::shared().window());
    ASSERT_TRUE(typed.ok) << typed.message;
    qty->ResignFirstResponder();
    run("wait 1\n");
    // The combo's list panel, answered by its third row.
    run("tap text \"--请选择--\"\nwait 1\nsnapshot \"input_form_combo_picker.png\"\n");
    auto* list = panel();
    ASSERT_TRUE(list);
    list->pickerView()->selectRow(2, 0, false);
    list->done();
    run("wait 1\n");
    // Two check boxes.
    run("tap text \"补货\"\ntap text \"收款\"\n");
    // The date panel, answered with a date.
    run("tap " + at(*day->m_dropdownbtn()) + "\nwait 1\nsnapshot \"input_form_date_picker.png\"\n");
    auto* dates = panel();
    ASSERT_TRUE(dates);
    EXPECT_EQ(dates->pickerPanelType(), PickerPanelTypeDate);
    dates->datePicker()->setDate(*parseDate("2024-01-05 10:00:00", "yyyy-MM-dd HH:mm:ss"));
    dates->done();
    run("wait 1\n");
    // The scan: the reader reads the code picture of its camera folder.
    run("tap text \"扫一扫\"\nwait 1\n");
    auto reader =
        std::dynamic_pointer_cast<ZBarReaderViewController>(root->presentedViewController());
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->scanCameraFolder());
    run("wait 1\n");
    // The call.
    run("tap text \"13800138000\"\n");
    // The remark, then the finish button.
    page->setContentOffset(CGPointMake(0, std::max<CGFloat>(0, page->contentSize().height - 480)));
    run("tap " + at(*remark->m_edit()) + "\ntype \"货架整洁\"\n");
    run("tap text \"确定\"\n");
    run("snapshot \"input_form_filled.png\"\n");
    page->setContentOffset(CGPointZero);
    run("snapshot \"input_form_filled_top.png\"\n");

    const auto sheet = page->m_attribute()->GetAllKeyValueForSheet(false, false);
    const auto value = [&](const char* key) {
        const auto pair = sheet->kvPairAtKey(Value(key));
        return pair ? pair->idValue().stringValue() : std::string("<none>");
    };
    EXPECT_EQ(value("name"), "王小明");
    EXPECT_EQ(value("qty"), "12");
    EXPECT_EQ(value("shop"), "s2");
    EXPECT_EQ(value("goal"), "补货,收款");
    EXPECT_EQ(value("result"), "成功");
    EXPECT_EQ(value("day"), "2024-01-05");
    EXPECT_EQ(value("tel"), "dial://13800138000|0");
    EXPECT_EQ(value("code"), "6901234567892");
    EXPECT_EQ(value("remark"), "货架整洁");
    EXPECT_EQ(UIWebView::allLoadedURLs(), std::vector<std::string>{"tel://13800138000"});
    EXPECT_EQ(shop->m_ddbtn()->title(), "二号店");
    EXPECT_EQ(day->m_dropdownbtn()->title(), "2024年01月05日");
    for (const char* event :
         {"OnChange name", "OnChange shop", "OnChange goal", "OnChange day", "OnSpecial1 code"}) {
        const auto heard = screen->whats();
        EXPECT_NE(std::find(heard.begin(), heard.end(), event), heard.end()) << event;
    }
}

}  // namespace
