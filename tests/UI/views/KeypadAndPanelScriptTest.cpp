// A person fills a small form: taps decimal, integer and signed fields, types on the number
// keypad in the keyboard's window, and opens the list, date and date-and-time panels,
// choosing and cancelling. Everything goes through host scripts; snapshots are written.

#include <memory>
#include <string>
#include <vector>

#include "CCustomNumberKeyBoard.h"
#include "CNumberTextField.h"
#include "CPickerPanelViewController.h"
#include "HostScript.h"
#include "Keyboard.h"
#include "NSDateExtend.h"
#include "TimeZone.h"
#include "UIButton.h"
#include "UILabel.h"
#include "ViewsTestSupport.h"

namespace {

// Unwraps the parse result with value(), so each literal passed here must match the pattern
// exactly.
Date scriptTestDate(const char* text) {
    return NSDateExtend::formatNSStringDate(text, "yyyy-MM-dd HH:mm:ss").value();
}

// The form's screen: three number fields, three buttons that open panels, and a log of what
// the panels reported.
class FormScreen : public CViewBaseViewController,
                   public CNumberTextFieldDelete,
                   public CPickerPanelViewDataSource,
                   public CPickerPanelViewDelegate {
public:
    // Each setResponds call names the optional callbacks this screen answers for one delegate
    // role: editing start and text changes for the number fields, cancel and finish for the
    // panels.
    FormScreen() : CViewBaseViewController(CGRectMake(0, 0, 320, 480)) {
        CNumberTextFieldDelete::setResponds({UITextFieldDelegateOp::DidBeginEditing});
        CNumberTextFieldDelete::setResponds({CNumberTextFieldDeleteOp::TextWillChange});
        CPickerPanelViewDelegate::setResponds(
            {CPickerPanelViewDelegateOp::DidCancel, CPickerPanelViewDelegateOp::DidFinish});
    }

    // Rows are laid out 44 points apart starting at y = 20, so the label and field pairs sit at
    // 20, 64 and 108 and the three buttons at 152, 196 and 240. This must run once the screen is
    // held by a shared_ptr, because self() is cast to FormScreen to hand out weak delegates.
    void build() {
        auto me = std::static_pointer_cast<FormScreen>(self());
        const std::vector<std::pair<std::string, int>> fields = {
            {"decimal", kNumberKeyBoardTypeDecimal},
            {"integer", kNumberKeyBoardTypeInteger},
            {"signed", kNumberKeyBoardTypeSigned}};
        CGFloat y = 20;
        for (const auto& [name, type] : fields) {
            auto label = std::make_shared<UILabel>(CGRectMake(10, y, 80, 34));
            label->setText(name);
            view()->addSubview(label);
            auto field = std::make_shared<CNumberTextField>(CGRectMake(100, y, 200, 34));
            field->setBorderStyle(UITextBorderStyle::RoundedRect);
            field->setAccessibilityLabel(name + " field");
            field->setNumberKeyBoardType(type);
            // The field holds its delegate weakly, so the field does not keep the screen alive.
            field->setDelegate(std::weak_ptr<UITextFieldDelegate>(me));
            view()->addSubview(field);
            // Kept in decimal, integer, signed order; the test reads the fields back by index 0, 1
            // and 2.
            this->fields.push_back(field);
            y += 44;
        }
        const std::vector<std::pair<std::string, int>> buttons = {
            {"城市", PickerPanelTypeList},
            {"日期", PickerPanelTypeDate},
            {"日期时间", PickerPanelTypeDateAndTime}};
        for (const auto& [title, type] : buttons) {
            auto button = UIButton::buttonWithType(UIButtonType::Custom);
            button->setFrame(CGRectMake(20, y, 280, 34));
            button->setTitle(title, UIControlStateNormal);
            button->setTitleColor(UIColor::blueColor(), UIControlStateNormal);
            // The panel type is copied into a plain int so the lambda captures it by value.
            const int panelType = type;
            button->addTarget(
                this, {"open", [this, panelType](UIControl&, UIEvent*) { open(panelType); }},
                UIControlEventTouchUpInside);
            view()->addSubview(button);
            y += 44;
        }
    }

    // Each tap builds a fresh panel whose data source and delegate are this screen, held weakly;
    // only the list panel gets a toolbar title.
    void open(int type) {
        auto me = std::static_pointer_cast<FormScreen>(self());
        auto panel = std::make_shared<CPickerPanelViewController>(type);
        panel->setDataSource(std::weak_ptr<CPickerPanelViewDataSource>(me));
        panel->setDelegate(std::weak_ptr<CPickerPanelViewDelegate>(me));
        if (type == PickerPanelTypeList) panel->setToolBarTitle("选择城市");
        panel->show();
    }

    // The form page binds the keypad when a field begins editing.
    void textFieldDidBeginEditing(UITextField& field) override {
        // Binds the custom keypad to the field that began editing, passing the field as a shared
        // UITextField obtained through shared_from_this.
        CCustomNumberKeyBoard::handleTextFieldKeyBoard(
            std::dynamic_pointer_cast<UITextField>(field.shared_from_this()));
    }
    std::string numberTextFieldTextWillChange(CNumberTextField& field,
                                              const std::string& text) override {
        // Returns the field's own normalisation of the proposed text; the test relies on it
        // turning the keys 0, 5, ., 2, . into 5.2.
        return field.mathNumberText(text);
    }

    int numberOfRowInPickerPanelViewController(CPickerPanelViewController&) override {
        // Four cities, so the list panel shows four rows.
        return static_cast<int>(cities.size());
    }
    std::string pickerPanelViewControllerTitleForRow(CPickerPanelViewController&, int row,
                                                     int) override {
        // at() throws on a row outside the list instead of reading past the vector.
        return cities.at(static_cast<size_t>(row));
    }
    // Row 1 is preselected, so finishing the list without moving the wheel reports 上海, the first
    // entry in the log.
    int defaultRowInPickerPanelViewController(CPickerPanelViewController&) override { return 1; }
    void pickerPanelViewControllerSelectedRowAtIndex(CPickerPanelViewController&,
                                                     int row) override {
        log.push_back("city:" + cities.at(static_cast<size_t>(row)));
    }
    Date currentDateInPickerPanelViewController(CPickerPanelViewController&) override {
        // Both date panels start at this fixed moment; the selected date is logged to the minute,
        // so an untouched wheel logs the seconds-free form of it.
        return scriptTestDate("2014-05-20 10:30:00");
    }
    void pickerPanelViewControllerSelectedDate(CPickerPanelViewController&, Date date) override {
        log.push_back("date:" + NSDateExtend::formatNSDate(date, "yyyy-MM-dd HH:mm"));
    }
    void pickerPanelViewControllerDidCancel(CPickerPanelViewController&) override {
        log.push_back("cancel");
    }
    void pickerPanelViewControllerDidFinish(CPickerPanelViewController&) override {
        log.push_back("finish");
    }

    std::vector<std::string> cities = {"北京", "上海", "广州", "深圳"};
    std::vector<std::shared_ptr<CNumberTextField>> fields;
    std::vector<std::string> log;
};

class KeypadAndPanelScriptTest : public ViewsTest {
protected:
    // The device time zone is fixed before anything else so dates parse and format the same on any
    // machine; the keyboard is reset before the keypad is initialised, and the screen is made root
    // before build adds its subviews.
    void SetUp() override {
        ViewsTest::SetUp();
        TimeZone::setDeviceTimeZone("Asia/Shanghai");
        Keyboard::shared().reset();
        CCustomNumberKeyBoard::initCustomNumberKeyBoard();
        screen = std::make_shared<FormScreen>();
        window->setRootViewController(screen);
        screen->build();
    }
    // TearDown undoes SetUp in roughly reverse order: the editing field resigns, pending run-loop
    // work is drained, then the keypad, keyboard, screens and time zone are released or reset.
    void TearDown() override {
        if (UIResponder* responder = UIResponder::currentFirstResponder())
            responder->resignFirstResponder();
        RunLoop::main().runPending();
        CCustomNumberKeyBoard::releaseCustomNumberKeyBoard();
        Keyboard::shared().reset();
        screen->deallocAllViewController();
        window->setRootViewController(nullptr);
        screen.reset();
        TimeZone::resetDeviceTimeZone();
        ViewsTest::TearDown();
    }
    // Runs steps in the application's window.
    void inForm(const std::string& script) {
        // Steps run against the application's window, so labels and titles are looked up there; a
        // failure reports the script's message.
        const HostScriptResult result = HostScript::run(script, window.get());
        ASSERT_TRUE(result.ok) << result.message;
    }
    // Runs steps in the keyboard's window (the keypad's keys).
    void onKeypad(const std::string& script) {
        // The keypad's keys live in the keyboard's own window, so key taps must target that window
        // rather than the form's.
        const HostScriptResult result = HostScript::run(script, &Keyboard::shared().window());
        ASSERT_TRUE(result.ok) << result.message;
    }

    std::shared_ptr<FormScreen> screen;
};

// Walks the form top to bottom, then opens each panel type once, checking field text after each
// keypad session and the panel log at the end.
TEST_F(KeypadAndPanelScriptTest, APersonFillsTheFormWithTheKeypadAndThePanels) {
    inForm("tap label \"decimal field\"\n");
    onKeypad(
        "tap text \"0\"\n"
        "tap text \"5\"\n"
        "tap text \".\"\n"
        "tap text \"2\"\n"
        "tap text \".\"\n"
        "snapshot \"keypad_script_decimal.png\"\n");
    // The leading zero and the second decimal point are dropped, leaving 5.2.
    EXPECT_EQ(screen->fields[0]->text(), "5.2");

    inForm("tap label \"integer field\"\n");
    // Keys 0, 0, 7, delete (tag 130), 4: the zeros do not stick as leading digits and delete
    // removes the 7, so only 4 remains.
    onKeypad(
        "tap text \"0\"\n"
        "tap text \"0\"\n"
        "tap text \"7\"\n"
        "tap tag 130\n"  // delete
        "tap text \"4\"\n"
        "snapshot \"keypad_script_integer.png\"\n");
    EXPECT_EQ(screen->fields[1]->text(), "4");

    inForm("tap label \"signed field\"\n");
    // The second minus is ignored after a digit, so -, 3, -, 0 gives -30; tag 140 then hides the
    // keypad.
    onKeypad(
        "tap text \"-\"\n"
        "tap text \"3\"\n"
        "tap text \"-\"\n"
        "tap text \"0\"\n"
        "snapshot \"keypad_script_signed.png\"\n"
        "tap tag 140\n");  // hide
    EXPECT_EQ(screen->fields[2]->text(), "-30");
    EXPECT_FALSE(Keyboard::shared().isVisible());
    inForm("snapshot \"keypad_script_form.png\"\n");

    // The list: the default row is chosen.
    inForm(
        "tap text \"城市\"\n"
        "wait 0.4\n"
        "snapshot \"panel_script_list.png\"\n"
        "tap text \"完成\"\n"
        "wait 0.4\n");
    // The date: cancelled by a tap above the toolbar.
    inForm(
        "tap text \"日期\"\n"
        "wait 0.4\n"
        "snapshot \"panel_script_date.png\"\n"
        "tap 160 100\n"
        "wait 0.4\n");
    // Date and time: over to the time wheels (the switch's right half) and done.
    inForm(
        "tap text \"日期时间\"\n"
        "wait 0.4\n"
        "tap 185 242\n"
        "snapshot \"panel_script_date_and_time.png\"\n"
        "tap text \"完成\"\n"
        "wait 0.4\n");
    // The list reports its row then finish; the backdrop tap on the date panel reports only
    // cancel; the date-and-time panel reports its date then finish.
    EXPECT_EQ(screen->log, (std::vector<std::string>{"city:上海", "finish", "cancel",
                                                     "date:2014-05-20 10:30", "finish"}));
    // arVclmaintain is expected to be empty once every panel has closed.
    EXPECT_TRUE(screen->arVclmaintain().empty());
}

}  // namespace
