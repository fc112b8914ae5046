// The caret of a text field or text view being edited, as a person sees it: where it stands
// (found as the pixels that differ between its on and off phases), its colour, its blinking on
// the manual clock, a keystroke showing it again, and nothing drawn and no timer once it cannot
// be seen.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DisplayCycle.h"
#include "EventTestSupport.h"
#include "Keyboard.h"
#include "Snapshot.h"
#include "TextCaret.h"
#include "TextMeasure.h"
#include "UIAlertView.h"
#include "UIColor.h"
#include "UIFont.h"
#include "UITextField.h"
#include "UITextView.h"
#include "UIWindow.h"

namespace {

constexpr double kScale = 2;
// Half a blink: on for that long, then off as long.
constexpr double kHalfBlink = 0.5;
// The caret's width in points.
constexpr double kCaretWidth = 2;

// A picture of a view as it draws now, at twice its size.
struct Shot {
    int width = 0;
    int height = 0;
    std::vector<RGBA8> pixels;

    RGBA8 at(CGPoint point) const {
        const int x = std::clamp(int(point.x * kScale), 0, width - 1);
        const int y = std::clamp(int(point.y * kScale), 0, height - 1);
        return pixels[size_t(y) * size_t(width) + size_t(x)];
    }
    friend bool operator==(const Shot&, const Shot&) = default;
};

Shot shotOf(UIView& view) {
    Shot shot;
    auto image = Snapshot::renderView(view, kScale);
    if (!image) return shot;
    shot.width = image->width();
    shot.height = image->height();
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) shot.pixels.push_back(image->pixelAt(x, y));
    return shot;
}

// The box, in points, of the pixels that differ between two pictures; none when none do.
std::optional<CGRect> differenceBox(const Shot& a, const Shot& b) {
    if (a.width != b.width || a.height != b.height) return std::nullopt;
    int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (a.pixels[size_t(y) * size_t(a.width) + size_t(x)] ==
                b.pixels[size_t(y) * size_t(a.width) + size_t(x)])
                continue;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    if (x1 < 0) return std::nullopt;
    return CGRectMake(x0 / kScale, y0 / kScale, (x1 + 1 - x0) / kScale, (y1 + 1 - y0) / kScale);
}

bool isBlue(RGBA8 pixel) {
    return pixel.red < 10 && pixel.green < 10 && pixel.blue > 245 && pixel.alpha > 245;
}

class CaretTest : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        Keyboard::shared().reset();
        window->setBackgroundColor(UIColor::whiteColor());
    }
    void TearDown() override {
        EventTest::TearDown();
        Keyboard::shared().reset();
    }
    // Lets the keyboard come up or go away, and what is due be done.
    static void settle() {
        AnimationEngine::completeAll();
        pump();
    }
    Shot shot() {
        pump();
        return shotOf(*window);
    }
    // The caret as the pictures show it: what differs between now (on) and half a second
    // later (off); *on is the picture with it on.
    std::optional<CGRect> caretBox(Shot* on = nullptr) {
        const Shot lit = shot();
        Clock::advance(kHalfBlink);
        const Shot dark = shot();
        if (on) *on = lit;
        const auto box = differenceBox(lit, dark);
        if (box) {
            EXPECT_TRUE(isBlue(lit.at(CGPointMake(CGRectGetMidX(*box), CGRectGetMidY(*box)))));
        }
        return box;
    }
    // Whether nothing on the screen changes while time passes (after a second to settle).
    static bool quietFor(double seconds) {
        Clock::advance(1);
        pump();
        const uint64_t before = DisplayCycle::changeCount();
        Clock::advance(seconds);
        pump();
        return DisplayCycle::changeCount() == before;
    }
    // Whether any timer is left (none but the caret's runs once the keyboard is up).
    static bool timerLeft() { return Clock::nextDeadline() >= 0; }
};

std::shared_ptr<UIFont> font() {
    return UIFont::systemFontOfSize(15);
}

}  // namespace

// A focused field shows a caret of the text colour where typing goes: after the text (the dots
// of a secure field), or at the text's start by the alignment, after a left view or the
// border's inset, while it is empty. It blinks: off half a second later, on again after another.
// Once the field resigns it draws nothing, as before it was focused.
TEST_F(CaretTest, AFocusedFieldShowsABlinkingCaretWhereTypingGoes) {
    struct Case {
        const char* what;
        std::function<void(UITextField&)> set;
        // Where the caret's left edge, centre or right edge stands, by the field's rectangles.
        std::function<double(UITextField&)> expected;
        enum { Left, Centre, Right } edge = Left;
    };
    const auto textRect = [](UITextField& f) { return f.editingRectForBounds(f.bounds()); };
    const Case cases[] = {
        {"after the text", [](UITextField& f) { f.setText("Abc 客户"); },
         [&](UITextField& f) {
             return textRect(f).origin.x + measureTextLine("Abc 客户", *font()).width;
         }},
        {"empty, at the start within the border",
         [](UITextField& f) { f.setBorderStyle(UITextBorderStyle::RoundedRect); },
         [&](UITextField& f) { return textRect(f).origin.x; }},
        {"empty, after the left view",
         [](UITextField& f) {
             f.setLeftView(std::make_shared<UIView>(CGRectMake(0, 0, 30, 20)));
             f.setLeftViewMode(UITextFieldViewMode::Always);
         },
         [](UITextField&) { return 30.0; }},
        {"empty, centred", [](UITextField& f) { f.setTextAlignment(NSTextAlignment::Center); },
         [&](UITextField& f) { return CGRectGetMidX(textRect(f)); }, Case::Centre},
        {"empty, at the right", [](UITextField& f) { f.setTextAlignment(NSTextAlignment::Right); },
         [&](UITextField& f) { return CGRectGetMaxX(textRect(f)); }, Case::Right},
        {"after the dots of a secure field",
         [](UITextField& f) {
             f.setSecureTextEntry(true);
             f.setText("pw12");
         },
         [&](UITextField& f) {
             return textRect(f).origin.x + measureTextLine("●●●●", *font()).width;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto field = std::make_shared<UITextField>(CGRectMake(10, 40, 220, 31));
        field->setFont(font());
        field->setTextColor(UIColor::blueColor());
        field->setPlaceholder("请输入");
        c.set(*field);
        window->addSubview(field);
        const Shot unfocused = shot();

        ASSERT_TRUE(field->becomeFirstResponder());
        settle();
        Shot on;
        const auto box = caretBox(&on);
        ASSERT_TRUE(box);
        const double edge = c.edge == Case::Left     ? box->origin.x
                            : c.edge == Case::Centre ? CGRectGetMidX(*box)
                                                     : CGRectGetMaxX(*box);
        EXPECT_NEAR(edge, field->frame().origin.x + c.expected(*field), 1.5);
        EXPECT_NEAR(box->size.width, kCaretWidth, 0.5);
        EXPECT_NEAR(box->size.height, font()->lineHeight(), 1.5);
        EXPECT_NEAR(CGRectGetMidY(*box), CGRectGetMidY(field->frame()), 1.5);
        // Back on after another half second, and the same again.
        Clock::advance(kHalfBlink);
        EXPECT_TRUE(shot() == on);
        EXPECT_EQ(caretBox(), box);

        field->resignFirstResponder();
        settle();
        EXPECT_TRUE(shot() == unfocused);
        field->removeFromSuperview();
    }
}

// The caret stands clear of the last character by the same gap whatever the field's alignment:
// at the right edge of a right-aligned field the text makes room for it rather than the caret
// standing on the last character.
TEST_F(CaretTest, ARightAlignedFieldsCaretStandsClearOfItsTextAsALeftAlignedOnes) {
    // The right edge of the ink in the field's row of a picture, in points; -1 without ink.
    const auto inkRight = [](const Shot& shot, CGRect row) {
        for (int x = int(CGRectGetMaxX(row) * kScale) - 1; x >= int(row.origin.x * kScale); --x)
            for (int y = int(row.origin.y * kScale); y < int(CGRectGetMaxY(row) * kScale); ++y)
                if (!(shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)] ==
                      RGBA8{255, 255, 255, 255}))
                    return (x + 1) / kScale;
        return -1.0;
    };
    for (const char* text : {"门店", "Abc 12"}) {
        SCOPED_TRACE(text);
        // The gap between the text's ink and the caret, for each alignment.
        std::vector<double> gaps;
        for (const NSTextAlignment alignment :
             {NSTextAlignment::Left, NSTextAlignment::Center, NSTextAlignment::Right}) {
            SCOPED_TRACE(int(alignment));
            auto field = std::make_shared<UITextField>(CGRectMake(10, 40, 220, 31));
            field->setFont(font());
            field->setTextColor(UIColor::blueColor());
            field->setTextAlignment(alignment);
            field->setText(text);
            window->addSubview(field);
            ASSERT_TRUE(field->becomeFirstResponder());
            settle();
            const auto box = caretBox();  // now off
            ASSERT_TRUE(box);
            const double ink = inkRight(shot(), field->frame());
            ASSERT_GT(ink, 10);
            gaps.push_back(box->origin.x - ink);
            // Within the field.
            EXPECT_LE(CGRectGetMaxX(*box), CGRectGetMaxX(field->frame()));
            field->resignFirstResponder();
            settle();
            field->removeFromSuperview();
        }
        ASSERT_EQ(gaps.size(), 3u);
        EXPECT_GE(gaps[0], 0);
        EXPECT_NEAR(gaps[1], gaps[0], 0.5) << "centred";
        EXPECT_NEAR(gaps[2], gaps[0], 0.5) << "right-aligned";
    }
}

// A keystroke (or text set while editing) shows the caret on at once, where typing goes now,
// and the blink starts anew: it stays on for a whole half second from the keystroke.
TEST_F(CaretTest, AKeystrokeShowsTheCaretAgainAndRestartsItsBlink) {
    auto field = std::make_shared<UITextField>(CGRectMake(10, 40, 220, 31));
    field->setFont(font());
    field->setTextColor(UIColor::blueColor());
    field->setText("12");
    window->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    settle();
    const Shot typed = shot();
    const auto before = caretBox();  // now off
    ASSERT_TRUE(before);
    Clock::advance(kHalfBlink / 2);

    struct Key {
        const char* what;
        std::function<void()> press;
        double moves;  // how far right of where it began the caret stands
    };
    const Key keys[] = {
        {"a character typed", [] { Keyboard::type("3"); }, measureTextLine("3", *font()).width},
        {"a character deleted", [] { Keyboard::deleteBackward(); }, 0},
        // As a keyboard of the application's own types.
        {"the text set while editing", [&] { field->setText("123"); },
         measureTextLine("3", *font()).width},
        {"and set back", [&] { field->setText("12"); }, 0},
    };
    for (const Key& key : keys) {
        SCOPED_TRACE(key.what);
        key.press();
        // In the off phase, it shows at once at the text's new end.
        const Shot lit = shot();
        EXPECT_TRUE(
            isBlue(lit.at(CGPointMake(before->origin.x + key.moves + 1, CGRectGetMidY(*before)))));
        // Still on just before a half second from the keystroke, off at it.
        Clock::advance(kHalfBlink - 0.01);
        EXPECT_TRUE(shot() == lit);
        Clock::advance(0.01);
        const auto caret = differenceBox(lit, shot());
        ASSERT_TRUE(caret);
        EXPECT_NEAR(caret->origin.x, before->origin.x + key.moves, 1);
        EXPECT_NEAR(caret->size.width, kCaretWidth, 0.5);
    }
    // Back where it began, the picture as it was.
    Clock::advance(kHalfBlink);
    EXPECT_TRUE(shot() == typed);
}

// A caret that cannot be seen draws nothing while time passes, so that the window draws no
// frame for it; resigned, hidden, off its window or gone, it has no timer either. Under a hidden
// view or in a window that is not the key window the timer stays (the caret cannot hear those
// change back) but blinks draw nothing; each way back, it blinks again.
TEST_F(CaretTest, ACaretThatCannotBeSeenDrawsNothingAndResignedHasNoTimer) {
    auto panel = std::make_shared<UIView>(CGRectMake(0, 0, 320, 200));
    window->addSubview(panel);
    auto field = std::make_shared<UITextField>(CGRectMake(10, 40, 220, 31));
    field->setTextColor(UIColor::blueColor());
    panel->addSubview(field);
    auto other = std::make_shared<UIWindow>(CGRectMake(0, 300, 320, 100));
    ASSERT_TRUE(field->becomeFirstResponder());
    settle();
    ASSERT_FALSE(quietFor(kHalfBlink));
    ASSERT_TRUE(timerLeft());

    struct Case {
        const char* name;
        std::function<void()> quiet;
        std::function<void()> again;
        bool timerStays = false;
    } cases[] = {
        {"resigned", [&] { field->resignFirstResponder(); },
         [&] { field->becomeFirstResponder(); }},
        {"hidden", [&] { field->setHidden(true); }, [&] { field->setHidden(false); }},
        {"under a hidden view", [&] { panel->setHidden(true); }, [&] { panel->setHidden(false); },
         true},
        {"another window key", [&] { other->makeKeyAndVisible(); },
         [&] { window->makeKeyWindow(); }, true},
        {"off its window", [&] { field->removeFromSuperview(); },
         [&] {
             // Taken off its window, it resigned.
             panel->addSubview(field);
             field->becomeFirstResponder();
         }},
        {"gone with its window",
         [&] {
             field.reset();
             panel.reset();
             window.reset();
         },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.quiet();
        settle();
        EXPECT_TRUE(quietFor(2 * kHalfBlink));
        EXPECT_EQ(timerLeft(), c.timerStays);
        if (!c.again) continue;
        c.again();
        settle();
        EXPECT_FALSE(quietFor(kHalfBlink));
        EXPECT_TRUE(timerLeft());
    }
}

// A lit caret goes dark at once, not at its next blink, when it can no longer be typed into:
// another window becomes key, or an alert comes up over its window (in a window of its own,
// never made key). When the window is key again or the alert goes, it lights again at once in
// its phase. The window draws just its box for it when nothing else changed.
TEST_F(CaretTest, ALitCaretGoesDarkAtOnceWhenAnotherWindowIsKeyOrAnAlertComesUp) {
    auto field = std::make_shared<UITextField>(CGRectMake(10, 40, 220, 31));
    field->setFont(font());
    field->setTextColor(UIColor::blueColor());
    field->setText("门店");
    window->addSubview(field);
    auto other = std::make_shared<UIWindow>(CGRectMake(0, 300, 320, 100));
    other->setHidden(false);
    ASSERT_TRUE(field->becomeFirstResponder());
    settle();
    Shot lit;
    ASSERT_TRUE(caretBox(&lit));  // now off
    const Shot dark = shot();
    std::shared_ptr<UIAlertView> alert;

    struct Case {
        const char* name;
        std::function<void()> cover;
        std::function<void()> uncover;
    } cases[] = {
        {"another window key", [&] { other->makeKeyWindow(); }, [&] { window->makeKeyWindow(); }},
        {"an alert",
         [&] {
             alert = std::make_shared<UIAlertView>("", "上传失败！",
                                                   std::weak_ptr<UIAlertViewDelegate>(), "确定",
                                                   std::vector<std::string>{});
             alert->show();
         },
         [&] { alert->dismissWithClickedButtonIndex(0, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A keystroke lights it; a quarter of a blink later it is still on.
        ASSERT_TRUE(Keyboard::type("1"));
        ASSERT_TRUE(Keyboard::deleteBackward());
        Clock::advance(kHalfBlink / 4);
        EXPECT_TRUE(shot() == lit);
        ASSERT_TRUE(field->caret()->isLit());

        c.cover();
        EXPECT_FALSE(field->caret()->isLit());
        EXPECT_TRUE(shot() == dark);
        // Dark through its blinks while covered.
        Clock::advance(2 * kHalfBlink);
        EXPECT_TRUE(shot() == dark);
        EXPECT_TRUE(field->isFirstResponder());

        // A blink and a quarter after the keystroke the phase is on: lit again at once.
        c.uncover();
        EXPECT_TRUE(field->caret()->isLit());
        EXPECT_TRUE(shot() == lit);
        // On until the end of the phase, a blink and a half after the keystroke.
        Clock::advance(3 * kHalfBlink / 4 - 0.01);
        EXPECT_TRUE(shot() == lit);
        Clock::advance(0.01);
        EXPECT_TRUE(shot() == dark);
    }
    alert.reset();
    UIAlertView::resetRecord();
}

// A text view's caret stands where typing goes, on its line as the text wraps: at the end of
// the last line, on the new line after a line break, at the start when the selection is there;
// it blinks, and draws nothing once the view resigns.
TEST_F(CaretTest, ATextViewsCaretStandsOnTheInsertionPointsWrappedLine) {
    auto view = std::make_shared<UITextView>(CGRectMake(10, 40, 200, 300));
    view->setFont(font());
    view->setTextColor(UIColor::blueColor());
    window->addSubview(view);
    const CGFloat lineWidth = 200 - 2 * UITextView::kLineFragmentPadding;
    const CGFloat textLeft = 10 + UITextView::kLineFragmentPadding;
    const CGFloat textTop = 40 + UITextView::kDefaultTextContainerInset.top;
    const std::string paragraph =
        "拜访门店时记录陈列情况、库存数量与竞品价格，并在离开前拍照上传给主管审核 "
        "then note the order.";
    const int wrapped = int(std::lround(
        measureText(paragraph, *font(), CGSizeMake(lineWidth, 1e6)).height / font()->lineHeight()));
    ASSERT_GE(wrapped, 3);

    struct Case {
        const char* what;
        std::string text;
        std::optional<NSRange> selection;
        int line;
        std::string before;  // the text of the line before the caret
    } cases[] = {
        {"the end of the last wrapped line", paragraph + "\nend", {}, wrapped, "end"},
        {"after a line break", paragraph + "\n", {}, wrapped, ""},
        {"the selection at the start", paragraph, NSMakeRange(0, 0), 0, ""},
        {"an empty view", "", {}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->setText(c.text);
        ASSERT_TRUE(view->becomeFirstResponder());
        if (c.selection) view->setSelectedRange(*c.selection);
        settle();
        Shot on;
        const auto box = caretBox(&on);
        ASSERT_TRUE(box);
        EXPECT_NEAR(box->origin.x, textLeft + measureTextLine(c.before, *font()).width, 1.5);
        EXPECT_NEAR(box->origin.y, textTop + c.line * font()->lineHeight(), 1.5);
        EXPECT_NEAR(box->size.width, kCaretWidth, 0.5);
        EXPECT_NEAR(box->size.height, font()->lineHeight(), 1.5);
        Clock::advance(kHalfBlink);
        EXPECT_TRUE(shot() == on);

        view->resignFirstResponder();
        settle();
        EXPECT_TRUE(quietFor(2 * kHalfBlink));
        EXPECT_FALSE(timerLeft());
    }
}
