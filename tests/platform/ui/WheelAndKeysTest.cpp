// Wheels and keys as a person uses them: a finger drags a list wheel or a date wheel to a new
// row (scripted drags on the window, under half the flick speed at the lift, so that the wheel
// is not flung and settles at once), taps rows; the keyboard's keys type into the editing
// field. Snapshots of the wheels and the keyboard's pages are written for people to look at.

#include <gtest/gtest.h>

#include "Calendar.h"
#include "EventTestSupport.h"
#include "HostScript.h"
#include "Keyboard.h"
#include "KeyboardKeys.h"
#include "Snapshot.h"
#include "UIDatePicker.h"
#include "UIPickerView.h"
#include "UITextField.h"

namespace {

class WheelTestSource : public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    WheelTestSource() {
        setResponds({UIPickerViewDelegateOp::TitleForRow, UIPickerViewDelegateOp::DidSelectRow});
    }
    std::vector<std::vector<std::string>> columns;
    std::vector<std::string> log;
    long numberOfComponentsInPickerView(UIPickerView&) override {
        return static_cast<long>(columns.size());
    }
    long pickerView(UIPickerView&, long component) override {
        return static_cast<long>(columns[static_cast<size_t>(component)].size());
    }
    std::string pickerViewTitleForRow(UIPickerView&, long row, long component) override {
        return columns[static_cast<size_t>(component)][static_cast<size_t>(row)];
    }
    void pickerViewDidSelectRow(UIPickerView&, long row, long component) override {
        log.push_back(std::to_string(component) + ":" + std::to_string(row));
    }
};

Date wheelTestDate(int year, int month, int day, int hour = 0, int minute = 0) {
    return *Calendar::dateFromComponents(year, month, day, hour, minute);
}

std::string wheelTestText(Date date) {
    const DateComponents c = Calendar::components(date);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d", c.year, c.month, c.day, c.hour,
                  c.minute);
    return buffer;
}

// The picker fills the bottom of the 320 × 480 window: its band is at y 372, each row 32 high.
constexpr CGFloat kWheelTestTop = 264;
constexpr CGFloat kWheelTestBand = kWheelTestTop + 108;

using WheelTest = EventTest;

TEST_F(WheelTest, DraggingAListWheelSettlesOnARowAndTellsTheDelegate) {
    auto source = std::make_shared<WheelTestSource>();
    source->columns = {{"北京", "上海", "广州", "深圳", "杭州", "南京", "成都"},
                       {"一月", "二月", "三月"}};
    auto picker = std::make_shared<UIPickerView>(CGRectMake(0, kWheelTestTop, 320, 0));
    picker->setDataSource(source);
    picker->setDelegate(source);
    picker->setBackgroundColor(UIColor::whiteColor());
    picker->selectRow(1, 0, false);
    window->addSubview(picker);
    Snapshot::save(*window, "wheel_list_before", 2);

    struct Case {
        std::string script;
        long component;
        long selected;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        // Two rows up: the wheel turns on by two.
        {"drag 80 372 to 80 308 seconds 1", 0, 3, {"0:3"}},
        // A long pull down stops at the first row.
        {"drag 80 300 to 80 470 steps 30 seconds 3", 0, 0, {"0:0"}},
        // Less than half a row: the wheel settles back where it was, nobody is told.
        {"drag 80 372 to 80 360", 0, 0, {}},
        // A tap on the row under the band turns the wheel to it.
        {"tap 80 404", 0, 1, {"0:1"}},
        // A tap in the band changes nothing.
        {"tap 80 372", 0, 1, {}},
        // The other wheel turns alone; a push past its end stops at its last row.
        {"drag 240 400 to 240 250 steps 30 seconds 3", 1, 2, {"1:2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        source->log.clear();
        const auto result = HostScript::run(c.script, window.get());
        ASSERT_TRUE(result.ok) << result.message;
        EXPECT_EQ(picker->selectedRowInComponent(c.component), c.selected);
        EXPECT_EQ(source->log, c.told);
    }
    EXPECT_EQ(picker->selectedRowInComponent(0), 1);
    Snapshot::save(*window, "wheel_list_after", 2);

    // A picker that takes no touches does not turn.
    picker->setUserInteractionEnabled(false);
    source->log.clear();
    ASSERT_TRUE(HostScript::run("drag 80 372 to 80 308 seconds 1", window.get()).ok);
    EXPECT_EQ(picker->selectedRowInComponent(0), 1);
    EXPECT_TRUE(source->log.empty());
}

TEST_F(WheelTest, AListWheelFollowsTheFingerUntilItLifts) {
    auto source = std::make_shared<WheelTestSource>();
    source->columns = {{"a", "b", "c", "d"}};
    auto picker = std::make_shared<UIPickerView>(CGRectMake(0, kWheelTestTop, 320, 0));
    picker->setDataSource(source);
    picker->setDelegate(source);
    window->addSubview(picker);
    HeadlessHost::touchDown({100, kWheelTestBand});
    HeadlessHost::touchMove({100, kWheelTestBand - 40});
    // Held: nothing is chosen yet, the wheel is drawn moved.
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    EXPECT_TRUE(source->log.empty());
    Snapshot::save(*picker, "wheel_list_dragging", 2);
    // A cancelled touch leaves the wheel as it was.
    HeadlessHost::touchCancel();
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    EXPECT_TRUE(source->log.empty());
    // 40 points up is a row and a quarter: the wheel settles one row on.
    HeadlessHost::touchDown({100, kWheelTestBand});
    HeadlessHost::touchMove({100, kWheelTestBand - 40});
    HeadlessHost::touchUp();
    EXPECT_EQ(picker->selectedRowInComponent(0), 1);
    EXPECT_EQ(source->log, std::vector<std::string>{"0:1"});
}

TEST_F(WheelTest, DateWheelsShowThePresentValueAndTurnOnePartOfIt) {
    auto picker = std::make_shared<UIDatePicker>(CGRectMake(0, kWheelTestTop, 320, 0));
    picker->setBackgroundColor(UIColor::whiteColor());
    window->addSubview(picker);
    int changes = 0;
    picker->addTarget(this, {"changed", [&](UIControl&, UIEvent*) { ++changes; }},
                      UIControlEventValueChanged);
    // Wheels of a date: year (wider) from x 0 to about 128, month to about 220, day the rest.
    // Of date and time: day to about 167, hour to about 240, minute the rest. Of a time:
    // hour and minute, half the width each.
    struct Case {
        UIDatePickerMode mode;
        Date start;
        std::string script;
        std::vector<std::string> titles;  // the wheels' rows in the band, before the drag
        std::string expected;
        int changes;
    };
    const Case cases[] = {
        // The 31st turned to April is its last day.
        {UIDatePickerMode::Date,
         wheelTestDate(2026, 3, 31, 9, 5),
         "drag 170 372 to 170 340 seconds 0.6",
         {"2026年", "3月", "31日"},
         "2026-04-30 09:05",
         1},
        {UIDatePickerMode::Date,
         wheelTestDate(2026, 12, 12),
         "drag 60 372 to 60 436 seconds 1",
         {"2026年", "12月", "12日"},
         "2024-12-12 00:00",
         1},
        {UIDatePickerMode::Date,
         wheelTestDate(2026, 12, 12),
         "tap 280 340",
         {"2026年", "12月", "12日"},
         "2026-12-11 00:00",
         1},
        // Date and time: day (wide), hour, minute.
        {UIDatePickerMode::DateAndTime,
         wheelTestDate(2026, 12, 31, 23, 50),
         "drag 80 372 to 80 340 seconds 0.6",
         {"12月31日 周四", "23", "50"},
         "2027-01-01 23:50",
         1},
        {UIDatePickerMode::DateAndTime,
         wheelTestDate(2026, 12, 31, 23, 50),
         "drag 280 372 to 280 308 seconds 1",
         {"12月31日 周四", "23", "50"},
         "2026-12-31 23:52",
         1},
        {UIDatePickerMode::Time,
         wheelTestDate(2026, 5, 1, 8, 0),
         "drag 80 372 to 80 276 steps 16 seconds 1.6",
         {"08", "00"},
         "2026-05-01 11:00",
         1},
        // A drag that comes back where it began changes nothing and sends nothing.
        {UIDatePickerMode::Time,
         wheelTestDate(2026, 5, 1, 8, 0),
         "drag 80 372 to 80 366",
         {"08", "00"},
         "2026-05-01 08:00",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        picker->setDatePickerMode(c.mode);
        picker->setDate(c.start);
        std::vector<std::string> titles;
        for (const auto& wheel : picker->wheels()) titles.push_back(wheel.title(wheel.selected));
        EXPECT_EQ(titles, c.titles);
        changes = 0;
        const auto result = HostScript::run(c.script, window.get());
        ASSERT_TRUE(result.ok) << result.message;
        EXPECT_EQ(wheelTestText(picker->date()), c.expected);
        EXPECT_EQ(changes, c.changes);
    }

    // The limits hold a turned date as any user's date.
    picker->setDatePickerMode(UIDatePickerMode::Date);
    picker->setDate(wheelTestDate(2026, 6, 15));
    picker->setMaximumDate(wheelTestDate(2026, 6, 20));
    ASSERT_TRUE(HostScript::run("drag 170 372 to 170 340 seconds 0.6", window.get()).ok);
    EXPECT_EQ(wheelTestText(picker->date()), "2026-06-20 00:00");
    picker->setMaximumDate(std::nullopt);

    // Today is named on the day wheel.
    picker->setDatePickerMode(UIDatePickerMode::DateAndTime);
    picker->setDate(Date{Clock::now()});
    const auto wheels = picker->wheels();
    EXPECT_EQ(wheels[0].title(wheels[0].selected), "今天");
}

TEST_F(WheelTest, CountDownWheelsTurnHoursAndMinutes) {
    auto picker = std::make_shared<UIDatePicker>(CGRectMake(0, kWheelTestTop, 320, 0));
    window->addSubview(picker);
    picker->setDatePickerMode(UIDatePickerMode::CountDownTimer);
    picker->setCountDownDuration(3600 + 15 * 60);
    const auto wheels = picker->wheels();
    ASSERT_EQ(wheels.size(), 2u);
    EXPECT_EQ(wheels[0].title(wheels[0].selected), "1 小时");
    EXPECT_EQ(wheels[1].title(wheels[1].selected), "15 分钟");
    int changes = 0;
    picker->addTarget(this, {"changed", [&](UIControl&, UIEvent*) { ++changes; }},
                      UIControlEventValueChanged);
    ASSERT_TRUE(HostScript::run("drag 80 372 to 80 308 seconds 1", window.get()).ok);
    EXPECT_EQ(picker->countDownDuration(), 3 * 3600 + 15 * 60);
    // Down to no hours and no minutes: the shortest count-down is a minute.
    ASSERT_TRUE(HostScript::run("drag 80 300 to 80 470 steps 30 seconds 3", window.get()).ok);
    EXPECT_EQ(picker->countDownDuration(), 15 * 60);
    picker->setCountDownDuration(2 * 60);
    ASSERT_TRUE(HostScript::run("drag 240 300 to 240 470 steps 30 seconds 3", window.get()).ok);
    EXPECT_EQ(picker->countDownDuration(), 60);
    EXPECT_EQ(changes, 3);
}

TEST_F(WheelTest, DateWheelSnapshots) {
    auto picker = std::make_shared<UIDatePicker>(CGRectMake(0, kWheelTestTop, 320, 0));
    picker->setBackgroundColor(UIColor::whiteColor());
    window->addSubview(picker);
    picker->setDate(wheelTestDate(2026, 12, 12, 17, 37));
    struct Shot {
        UIDatePickerMode mode;
        const char* name;
    };
    for (const Shot& shot :
         {Shot{UIDatePickerMode::Date, "wheel_date"}, Shot{UIDatePickerMode::Time, "wheel_time"},
          Shot{UIDatePickerMode::DateAndTime, "wheel_date_and_time"},
          Shot{UIDatePickerMode::CountDownTimer, "wheel_count_down"}}) {
        picker->setDatePickerMode(shot.mode);
        picker->setCountDownDuration(2 * 3600 + 30 * 60);
        EXPECT_FALSE(Snapshot::save(*picker, shot.name, 2).empty()) << shot.name;
    }
}

// --- Keys ------------------------------------------------------------------------------

class KeysTest : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        Keyboard::shared().reset();
        field = std::make_shared<UITextField>(CGRectMake(10, 40, 300, 31));
        field->setAccessibilityLabel("note");
        window->addSubview(field);
        field->addTarget(this, {"exit", [this](UIControl&, UIEvent*) { ++exits; }},
                         UIControlEventEditingDidEndOnExit);
    }
    void TearDown() override {
        if (field->isFirstResponder()) field->resignFirstResponder();
        EventTest::TearDown();
        field.reset();
        Keyboard::shared().reset();
    }
    // Taps the keys of the script on the keyboard's window, as a person's finger does.
    HostScriptResult tapKeys(const std::string& script) {
        return HostScript::run(script, &Keyboard::shared().window());
    }
    KeyboardKeysView* keys() {
        auto found = HeadlessHost::findByClass<KeyboardKeysView>(Keyboard::shared().window());
        return found.empty() ? nullptr : found.front();
    }
    std::shared_ptr<UITextField> field;
    int exits = 0;
};

TEST_F(KeysTest, TappedKeysTypeIntoTheEditingField) {
    field->setReturnKeyType(UIReturnKeyDone);
    ASSERT_TRUE(HostScript::run("tap label \"note\"", window.get()).ok);
    ASSERT_TRUE(Keyboard::shared().isVisible());
    ASSERT_NE(keys(), nullptr);
    EXPECT_EQ(keys()->page(), KeyboardKeysView::Page::Letters);
    EXPECT_EQ(KeyboardKeysView::returnKeyTitle(UIReturnKeyDone), "完成");
    Snapshot::save(Keyboard::shared().window(), "keyboard_letters", 2);

    // Shift makes the next letter a capital only.
    auto result = tapKeys(
        "tap label \"shift\"\ntap label \"H\"\ntap label \"i\"\ntap label \"space\"\n"
        "tap label \"123\"\ntap label \"4\"\ntap label \"2\"\ntap label \"?\"");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(field->text(), "Hi 42?");
    EXPECT_EQ(keys()->page(), KeyboardKeysView::Page::Numbers);
    Snapshot::save(Keyboard::shared().window(), "keyboard_numbers", 2);
    result = tapKeys("tap label \"delete\"\ntap label \"ABC\"\ntap label \"shift\"");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(field->text(), "Hi 42");
    EXPECT_TRUE(keys()->isShifted());
    Snapshot::save(Keyboard::shared().window(), "keyboard_shifted", 2);
    // Shift again takes it back; letters are small again.
    result = tapKeys("tap label \"shift\"\ntap label \"k\"");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(field->text(), "Hi 42k");

    // Typing from scripts and the desktop still reaches the field beside the keys.
    ASSERT_TRUE(Keyboard::type("中文"));
    EXPECT_EQ(field->text(), "Hi 42k中文");

    // The return key ends editing as the field's return does; the keyboard goes.
    result = tapKeys("tap label \"return\"");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());
}

TEST_F(KeysTest, AKeyTypesOnlyWhenTheFingerLiftsOnIt) {
    ASSERT_TRUE(field->becomeFirstResponder());
    UIView* q = HeadlessHost::findByAccessibilityLabel(Keyboard::shared().window(), "q");
    ASSERT_NE(q, nullptr);
    UIWindow* keyboardWindow = &Keyboard::shared().window();
    const CGPoint centre = HeadlessHost::centerInWindow(*q);
    HeadlessHost::touchDown(centre, 0, keyboardWindow);
    EXPECT_EQ(field->text(), "");
    // Slid off the key before lifting: nothing is typed.
    HeadlessHost::touchMove({centre.x, centre.y + 60});
    HeadlessHost::touchUp();
    EXPECT_EQ(field->text(), "");
    ASSERT_TRUE(HeadlessHost::tapView(*q));
    EXPECT_EQ(field->text(), "q");
}

TEST_F(KeysTest, NumberKeyboardsShowAPad) {
    struct Case {
        UIKeyboardType type;
        KeyboardKeysView::Page page;
        bool point;
    };
    const Case cases[] = {
        {UIKeyboardTypeNumberPad, KeyboardKeysView::Page::Pad, false},
        {8, KeyboardKeysView::Page::Pad, true},
        {2, KeyboardKeysView::Page::Numbers, true},
        {UIKeyboardTypeDefault, KeyboardKeysView::Page::Letters, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        field->setKeyboardType(c.type);
        field->setText("");
        ASSERT_TRUE(field->becomeFirstResponder());
        ASSERT_NE(keys(), nullptr);
        EXPECT_EQ(keys()->page(), c.page);
        UIWindow& keyboardWindow = Keyboard::shared().window();
        EXPECT_EQ(HeadlessHost::findByAccessibilityLabel(keyboardWindow, ".") != nullptr, c.point);
        EXPECT_EQ(HeadlessHost::findByAccessibilityLabel(keyboardWindow, "q") != nullptr,
                  c.page == KeyboardKeysView::Page::Letters);
        if (c.page == KeyboardKeysView::Page::Pad) {
            // The pad has no return key: a number is ended elsewhere.
            EXPECT_EQ(HeadlessHost::findByAccessibilityLabel(keyboardWindow, "return"), nullptr);
            const auto result =
                tapKeys(std::string("tap label \"3\"\n") + (c.point ? "tap label \".\"\n" : "") +
                        "tap label \"5\"\ntap label \"0\"\ntap label \"delete\"");
            ASSERT_TRUE(result.ok) << result.message;
            EXPECT_EQ(field->text(), c.point ? "3.5" : "35");
            Snapshot::save(keyboardWindow, c.point ? "keyboard_decimal_pad" : "keyboard_pad", 2);
        }
        field->resignFirstResponder();
    }
}

TEST_F(KeysTest, TypingAndPastingOnANumberKeyboardGiveOnlyWhatItsKeysType) {
    // From a desktop keyboard or a script: a character the pad has no key for types nothing,
    // and a paste goes in whole only when the pad's keys could type all of it.
    struct Case {
        UIKeyboardType type;
        const char* start;
        const char* typed;  // typed (one key at a time) or pasted
        bool paste;
        const char* holds;
    };
    const Case cases[] = {
        {UIKeyboardTypeNumberPad, "", "2x", false, "2"},
        {UIKeyboardTypeNumberPad, "", "5a", false, "5"},
        {UIKeyboardTypeNumberPad, "", "-3+4", false, "34"},
        {UIKeyboardTypeNumberPad, "", "1.5", false, "15"},
        {UIKeyboardTypeNumberPad, "", "１２", false, ""},  // full-width digits have no key
        {UIKeyboardTypeNumberPad, "", "数量 ", false, ""},
        {UIKeyboardTypeNumberPad, "7", "12", true, "712"},
        {UIKeyboardTypeNumberPad, "7", "2x", true, "7"},
        {UIKeyboardTypeNumberPad, "7", "1.5", true, "7"},
        {UIKeyboardTypeNumberPad, "7", "１２", true, "7"},
        {5, "", "138a0*#", false, "1380"},  // the phone pad
        {11, "", "4e2", false, "42"},       // the ASCII number pad
        {8, "", "3.5", false, "3.5"},       // the decimal pad: one "."
        {8, "", "3.5.1", false, "3.51"},    // a second "." types nothing
        {8, "", ".5", false, ".5"},
        {8, "", "-2,5e3", false, "253"},
        {8, "1.", "5", true, "1.5"},
        {8, "1.", ".5", true, "1."},  // the paste would make a second "."
        {8, "", "0.25", true, "0.25"},
        {8, "", "0.2.5", true, ""},
        {8, "", "12 ", true, ""},
        {2, "", "2x.-", false, "2x.-"},  // numbers and punctuation: every key
        {UIKeyboardTypeDefault, "", "Ab1.", false, "Ab1."},
        {UIKeyboardTypeDefault, "x", "５a", true, "x５a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.paste ? " paste " : " type ") + c.typed);
        field->setKeyboardType(c.type);
        field->setText(c.start);
        ASSERT_TRUE(field->becomeFirstResponder());
        EXPECT_TRUE(c.paste ? Keyboard::paste(c.typed) : Keyboard::type(c.typed));
        EXPECT_EQ(field->text(), c.holds);
        // Typed from a script as well.
        field->setText(c.start);
        const auto result = HostScript::run(
            std::string(c.paste ? "paste" : "type") + " \"" + c.typed + "\"", window.get());
        ASSERT_TRUE(result.ok) << result.message;
        EXPECT_EQ(field->text(), c.holds);
        field->resignFirstResponder();
    }
    // Without an editing field nothing takes a paste.
    EXPECT_FALSE(Keyboard::paste("12"));
    EXPECT_FALSE(HostScript::run("paste \"12\"", window.get()).ok);
}

// A screen's own pad over the keys: it takes what is typed while it serves the field.
class KeysTestPad : public UIView, public KeyboardPad {
public:
    using UIView::UIView;
    bool padServes(const UIResponder& input) const override { return &input == served; }
    bool padPressKey(const std::string& character) override {
        log.push_back("key " + character);
        return character == "1";
    }
    bool padPressDelete() override {
        log.push_back("delete");
        return true;
    }
    bool padPressClear() override {
        log.push_back("clear");
        return true;
    }
    bool padPaste(const std::string& text) override {
        log.push_back("paste " + text);
        return true;
    }
    const UIResponder* served = nullptr;
    std::vector<std::string> log;
};

TEST_F(KeysTest, AScreensPadThatServesTheFieldTakesTheTyping) {
    field->setKeyboardType(UIKeyboardTypeNumberPad);
    ASSERT_TRUE(field->becomeFirstResponder());
    UIView& host = Keyboard::shared().hostView();
    auto pad = std::make_shared<KeysTestPad>(host.bounds());
    host.addSubview(pad);
    // Serving another input: the platform pad's keys type.
    Keyboard::type("1a");
    EXPECT_EQ(field->text(), "1");
    EXPECT_TRUE(pad->log.empty());
    pad->served = field.get();
    Keyboard::type("2a");
    Keyboard::deleteBackward();
    Keyboard::clear();
    Keyboard::paste("3.5");
    EXPECT_EQ(pad->log,
              (std::vector<std::string>{"key 2", "key a", "delete", "clear", "paste 3.5"}));
    EXPECT_EQ(field->text(), "1") << "the pad types, not the keyboard";
    // A hidden pad takes nothing.
    pad->setHidden(true);
    Keyboard::type("4");
    EXPECT_EQ(field->text(), "14");
    pad->removeFromSuperview();
}

TEST_F(KeysTest, AScreensPadCoversTheKeys) {
    ASSERT_TRUE(field->becomeFirstResponder());
    UIView& host = Keyboard::shared().hostView();
    auto pad = std::make_shared<UIView>(host.bounds());
    pad->setBackgroundColor(UIColor::whiteColor());
    host.addSubview(pad);
    UIView* q = HeadlessHost::findByAccessibilityLabel(Keyboard::shared().window(), "q");
    ASSERT_NE(q, nullptr);
    ASSERT_TRUE(HeadlessHost::tapView(*q));
    EXPECT_EQ(field->text(), "");
    pad->removeFromSuperview();
}

}  // namespace
