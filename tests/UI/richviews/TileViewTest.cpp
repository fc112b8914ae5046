// Tiles as the wall shows them: the white strip or the panel of two pairs, the flip of the
// first values, the cross-fade of later ones, the badge and its sizes; and bad input.

#include <gtest/gtest.h>

#include <cmath>

#include "CTileView.h"
#include "NSStringExtend.h"
#include "TileTestSupport.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImage.h"

namespace {

// Side of the square tile used throughout. The expected frames below are worked from it: the
// 34-point strip starts at 142 − 34 = 108, and the upper part is 108 high.
constexpr CGFloat kTileW = 142;
constexpr CGFloat kTileH = 142;

// Builds the four-key dictionary the tile reads its two title/value pairs from. An empty string
// for any of them counts as no text in the layout checks.
Dictionary tileViewPairs(const std::string& t1, const std::string& v1, const std::string& t2,
                         const std::string& v2) {
    return Dictionary{{"title1", t1}, {"value1", v1}, {"title2", t2}, {"value2", v2}};
}

// Measures text in the 10-point system font. These sizes are what the panel's layout rule compares
// against half the panel width.
CGSize tileViewMeasured10(const std::string& text) {
    return NSStringExtend::stringSizeWithFont(text, UIFont::systemFontOfSize(10));
}

// Compares colours by their CG colour, so two separately made whites match. Two nulls are equal,
// and a null against a colour is not.
bool tileViewSameColor(const std::shared_ptr<UIColor>& a, const std::shared_ptr<UIColor>& b) {
    if (!a || !b) return a == b;
    return a->cgColor() == b->cgColor();
}

// The transitions and opacity animations logged for a view.
int tileViewLogged(const UIView* view, AnimationLogEntry::Kind kind, const std::string& keyPath) {
    // Counts matching entries in the animation engine's log. Callers clear the log first, so only
    // the step under test is counted.
    int count = 0;
    for (const auto& entry : AnimationEngine::log()) {
        if (entry.view == view && entry.kind == kind && entry.keyPath == keyPath) ++count;
    }
    return count;
}

}  // namespace

// Tiles go into the fixture's 320 × 480 key window, so layout and animations run against the
// manual clock as they would on screen.
class TileViewTest : public TileTest {
protected:
    // Every tile sits at (12, 12). The size defaults to the 142 square; the bad-input test passes
    // a zero size.
    std::shared_ptr<CTileView> tileInWindow(CGSize size = CGSizeMake(kTileW, kTileH)) {
        auto tile = std::make_shared<CTileView>(CGRectMake(12, 12, size.width, size.height));
        window->addSubview(tile);
        return tile;
    }
};

// A bare tile: the strip holds only the white empty view, there is no panel, upper part or badge
// yet, and the shadow is flat (radius 0), 1.5 points down at half opacity.
TEST_F(TileViewTest, ANewTileHasAWhiteStripAndAShadow) {
    auto tile = tileInWindow();
    EXPECT_EQ(tile->downBgView()->frame(), CGRectMake(0, 108, 142, 34));
    EXPECT_EQ(tile->emptyDownView()->superview(), tile->downBgView().get());
    EXPECT_EQ(tile->emptyDownView()->frame(), CGRectMake(0, 0, 142, 34));
    EXPECT_TRUE(tileViewSameColor(tile->emptyDownView()->backgroundColor(), UIColor::whiteColor()));
    EXPECT_FALSE(tile->downView());
    EXPECT_FALSE(tile->hasUpView());
    EXPECT_FALSE(tile->badgeView());
    const auto& layer = *tile->layer();
    ASSERT_TRUE(layer.shadowColor());
    EXPECT_EQ(*layer.shadowColor(), UIColorExtend::colorWithHex(0xCACDD1)->cgColor());
    EXPECT_EQ(layer.shadowOffset(), CGSizeMake(0, 1.5));
    EXPECT_DOUBLE_EQ(layer.shadowOpacity(), 0.5);
    EXPECT_DOUBLE_EQ(layer.shadowRadius(), 0);
}

// With no sub items the grey title sits on the strip at y 117 (108 + 9). The icon is centred in
// the 108-high upper part: (142 − 50) / 2 = 46 across and (108 − 50) / 2 = 29 down.
TEST_F(TileViewTest, WithoutSubItemsTheGreyTitleStaysOnTheWhiteStrip) {
    auto tile = tileInWindow();
    const auto colour = UIColorExtend::colorWithHex(0x55c6ae);
    tile->setTitle("Visits", UIImage::imageNamed("mothemeiconman"), colour, nullptr);
    ASSERT_TRUE(tile->hasUpView());
    EXPECT_EQ(tile->upView()->frame(), CGRectMake(0, 0, 142, 108));
    EXPECT_TRUE(tileViewSameColor(tile->upView()->backgroundColor(), colour));
    EXPECT_EQ(tile->upView()->iconView()->frame(), CGRectMake(46, 29, 50, 50));
    EXPECT_TRUE(tile->upView()->iconView()->image());
    const auto& title = *tile->titleLabel();
    EXPECT_EQ(title.text(), "Visits");
    EXPECT_EQ(title.frame(), CGRectMake(0, 117, 142, 16));
    EXPECT_TRUE(tileViewSameColor(title.textColor(), UIColorExtend::colorWithHex(0x72767D)));
    EXPECT_EQ(title.textAlignment(), NSTextAlignment::Center);
    EXPECT_EQ(tile->emptyDownView()->superview(), tile->downBgView().get());
    EXPECT_FALSE(tile->downView());
}

// Sub items given at setTitle put the white title at y 82, inside the colour. The panel replaces
// the empty strip, and the values take the tile colour while the pair titles stay grey.
TEST_F(TileViewTest, WithSubItemsTheWhiteTitleSitsInTheColourAndThePairsShow) {
    auto tile = tileInWindow();
    const auto colour = UIColorExtend::colorWithHex(0xf28779);
    const Dictionary items = tileViewPairs("Due", "3", "Done", "12");
    tile->setTitle("Orders", nullptr, colour, &items);
    const auto& title = *tile->titleLabel();
    EXPECT_EQ(title.frame().origin.y, 142 - 60);
    EXPECT_TRUE(tileViewSameColor(title.textColor(), UIColor::whiteColor()));
    ASSERT_TRUE(tile->downView());
    EXPECT_EQ(tile->downView()->superview(), tile->downBgView().get());
    EXPECT_FALSE(tile->emptyDownView()->superview());
    EXPECT_EQ(tile->downView()->valueLabel1()->text(), "3");
    EXPECT_EQ(tile->downView()->titleLabel2()->text(), "Done");
    EXPECT_TRUE(tileViewSameColor(tile->downView()->valueLabel2()->textColor(), colour));
    EXPECT_TRUE(tileViewSameColor(tile->downView()->titleLabel1()->textColor(),
                                  UIColorExtend::colorWithHex(0xA2A7AD)));
    // The icon rises 8 points over half a second.
    Clock::advance(0.5);
    // From the centred y of 29 the icon ends at 29 − 8 = 21.
    EXPECT_EQ(tile->upView()->iconView()->frame(), CGRectMake(46, 21, 50, 50));
}

// Style 0 puts each pair on one line within its half; style 1 stacks title over value in each
// half. The empty dictionary measures all four texts as zero, so it stays in style 0.
TEST_F(TileViewTest, PairsThatFitTheirHalfStandSideBySideElseBothTakeTwoLines) {
    struct Case {
        const char* name;
        Dictionary items;
        int style;
    };
    const Case cases[] = {
        {"short pairs", tileViewPairs("Due", "3", "Done", "12"), 0},
        {"no texts", Dictionary{}, 0},
        {"long first pair", tileViewPairs("Outstanding amount", "12,345.67", "Done", "1"), 1},
        {"long second pair", tileViewPairs("Due", "3", "Visits this month", "1234567"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tile = tileInWindow();
        // Only the panel's own layout is read here, straight after the call, without advancing the
        // clock.
        tile->setSubItems(c.items, false);
        const auto& panel = *tile->downView();
        const CGFloat w = 142, h = 34;
        EXPECT_EQ(panel.frame(), CGRectMake(0, 0, w, h));
        EXPECT_EQ(panel.style(), c.style);
        // A missing key reads as empty text and measures as zero size.
        const auto text = [&](const char* key) {
            const Value* v = c.items.find(key);
            return v ? v->stringValue() : std::string();
        };
        const auto size = [&](const char* key) {
            const std::string t = text(key);
            return t.empty() ? CGSizeZero : tileViewMeasured10(t);
        };
        const CGSize a1 = size("title1"), c1 = size("value1"), a2 = size("title2"),
                     c2 = size("value2");
        // The rule itself: both pairs below (w - 25) / 2.
        EXPECT_EQ(c.style == 0,
                  a1.width + c1.width < (w - 25) / 2 && a2.width + c2.width < (w - 25) / 2);
        // The threshold is (142 − 25) / 2 = 58.5 per pair. "Due" plus "3" stays under it, while
        // one long pair on either side sends both halves to style 1.
        if (c.style == 0) {
            // Style 0 keeps 5-point gaps everywhere. Title1 starts at x 5, value1 starts 5 after
            // it and ends at 68.5, title2 starts at 73.5, and value2 ends at 137 = 142 − 5. Each
            // label is centred in the 34-point height.
            EXPECT_EQ(panel.titleLabel1()->frame(),
                      CGRectMake(5, (h - a1.height) / 2, a1.width, a1.height));
            EXPECT_EQ(panel.valueLabel1()->frame(), CGRectMake(a1.width + 10, (h - c1.height) / 2,
                                                               w / 2 - 12.5 - a1.width, c1.height));
            EXPECT_EQ(panel.titleLabel2()->frame(),
                      CGRectMake(73.5, (h - a2.height) / 2, a2.width, a2.height));
            EXPECT_EQ(panel.valueLabel2()->frame(),
                      CGRectMake(w / 2 + 7.5 + a2.width, (h - c2.height) / 2,
                                 w / 2 - 12.5 - a2.width, c2.height));
        } else {
            // Style 1 makes each half 63.5 wide, since (142 − 15) / 2 = 63.5. The two-line block
            // is centred vertically, and the second half's value row also uses the first title's
            // height.
            const CGFloat y0 = (h - a1.height - c1.height) / 2;
            EXPECT_EQ(panel.titleLabel1()->frame(), CGRectMake(5, y0, 63.5, a1.height));
            EXPECT_EQ(panel.valueLabel1()->frame(), CGRectMake(5, y0 + a1.height, 63.5, c1.height));
            EXPECT_EQ(panel.titleLabel2()->frame(), CGRectMake(73.5, y0, 63.5, a2.height));
            EXPECT_EQ(panel.valueLabel2()->frame(),
                      CGRectMake(73.5, y0 + a1.height, 63.5, c2.height));
        }
        EXPECT_EQ(panel.titleLabel1()->text(), text("title1"));
        EXPECT_EQ(panel.valueLabel2()->text(), text("value2"));
        // The panel is made but not shown by this alone.
        EXPECT_FALSE(panel.superview());
    }
}

// Sub items arriving on a tile that had none flip the panel in over the strip exactly once.
TEST_F(TileViewTest, TheFirstSubItemsFlipThePanelInAndRaiseIconAndTitle) {
    auto tile = tileInWindow();
    tile->setTitle("Stock", nullptr, UIColorExtend::colorWithHex(0x5fa5d4), nullptr);
    AnimationEngine::clearLog();
    tile->updateSubItems(tileViewPairs("In", "40", "Out", "7"));
    ASSERT_TRUE(tile->downView());
    // The panel stands in the empty strip's place at once, flipping from the top.
    EXPECT_EQ(tile->downView()->superview(), tile->downBgView().get());
    EXPECT_FALSE(tile->emptyDownView()->superview());
    EXPECT_EQ(tileViewLogged(tile->downBgView().get(), AnimationLogEntry::Kind::Transition,
                             "flipFromTop"),
              1);
    // The values took their texts at once (nothing to fade from).
    EXPECT_EQ(tile->downView()->valueLabel1()->text(), "40");
    EXPECT_EQ(tile->downView()->subviews().size(), 4u);

    // Straight after the update the title is at y 100 (142 − 42), hidden and still grey. A quarter
    // second later it is at 82 and shown; by half a second the icon is at 21 and nothing runs.
    const auto& title = *tile->titleLabel();
    EXPECT_EQ(title.frame().origin.y, 142 - 42);
    EXPECT_DOUBLE_EQ(title.alpha(), 0);
    EXPECT_TRUE(tileViewSameColor(title.textColor(), UIColorExtend::colorWithHex(0x72767D)));
    Clock::advance(0.25);
    // Out of sight it turns white and rises into the colour.
    EXPECT_TRUE(tileViewSameColor(title.textColor(), UIColor::whiteColor()));
    EXPECT_EQ(title.frame().origin.y, 142 - 60);
    EXPECT_DOUBLE_EQ(title.alpha(), 1);
    Clock::advance(0.25);
    EXPECT_EQ(tile->upView()->iconView()->frame(), CGRectMake(46, 21, 50, 50));
    EXPECT_EQ(AnimationEngine::runningCount(), 0u);
}

// Once the panel is shown, an update fades only the value labels whose text changed. Each fade
// adds a copy label that is gone after a quarter second.
TEST_F(TileViewTest, LaterSubItemsCrossFadeOnlyTheValuesThatChanged) {
    auto tile = tileInWindow();
    tile->setTitle("Stock", nullptr, UIColorExtend::colorWithHex(0x5fa5d4), nullptr);
    // Value2 starts empty, so the first step can check that a value with no earlier text takes its
    // new one without a fade.
    tile->updateSubItems(tileViewPairs("In", "40", "Out", ""));
    // One second lets the first flip and the title's rise finish, so each step sees only its own
    // animations.
    Clock::advance(1);
    auto& panel = *tile->downView();
    // The panel keeps these same label objects across updates, so their texts and alphas can be
    // checked after each step.
    const auto value1 = panel.valueLabel1();
    const auto value2 = panel.valueLabel2();
    AnimationEngine::clearLog();

    struct Step {
        const char* name;
        Dictionary items;
        // Labels that cross-fade (copies added for the fade).
        size_t copies;
        const char* value1;
        const char* value2;
    };
    const Step steps[] = {
        // The second value had no text: it takes its text and frame at once.
        {"a value without text before", tileViewPairs("In", "40", "Out", "7"), 0, "40", "7"},
        {"one value changes", tileViewPairs("In", "41", "Out", "7"), 1, "41", "7"},
        {"both values change", tileViewPairs("In", "42", "Out", "8"), 2, "42", "8"},
        {"nothing changes", tileViewPairs("In", "42", "Out", "8"), 0, "42", "8"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        AnimationEngine::clearLog();
        tile->updateSubItems(step.items);
        // The count is the four labels plus one copy per changed value; repeating the same texts
        // adds none.
        EXPECT_EQ(panel.subviews().size(), 4 + step.copies);
        EXPECT_EQ(value1->text(), step.value1);
        EXPECT_EQ(value2->text(), step.value2);
        const int fades = tileViewLogged(value1.get(), AnimationLogEntry::Kind::View, "opacity") +
                          tileViewLogged(value2.get(), AnimationLogEntry::Kind::View, "opacity");
        EXPECT_EQ(static_cast<size_t>(fades), step.copies);
        // No second flip: the panel is already there.
        EXPECT_EQ(tileViewLogged(tile->downBgView().get(), AnimationLogEntry::Kind::Transition,
                                 "flipFromTop"),
                  0);
        // A quarter second removes every copy and leaves both labels fully shown, ready for the
        // next step.
        Clock::advance(0.25);
        EXPECT_EQ(panel.subviews().size(), 4u);
        EXPECT_DOUBLE_EQ(value1->alpha(), 1);
        EXPECT_DOUBLE_EQ(value2->alpha(), 1);
    }
}

TEST_F(TileViewTest, ACrossFadeShowsBothTextsHalfway) {
    auto tile = tileInWindow();
    tile->updateSubItems(tileViewPairs("In", "40", "Out", "7"));
    Clock::advance(1);
    auto& panel = *tile->downView();
    tile->updateSubItems(tileViewPairs("In", "99", "Out", "7"));
    // The one changed value adds one copy, the last subview. It carries the old text "40" in the
    // label's colour and frame, with a model alpha of 0 against the label's 1.
    ASSERT_EQ(panel.subviews().size(), 5u);
    auto copy = std::dynamic_pointer_cast<UILabel>(panel.subviews().back());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->text(), "40");
    EXPECT_TRUE(tileViewSameColor(copy->textColor(), panel.valueLabel1()->textColor()));
    EXPECT_EQ(copy->frame(), panel.valueLabel1()->frame());
    EXPECT_DOUBLE_EQ(copy->alpha(), 0);
    EXPECT_DOUBLE_EQ(panel.valueLabel1()->alpha(), 1);
    // At 0.125 seconds, half the fade, the copy's presentation opacity lies strictly between the
    // ends. At 0.25 seconds it has left the panel.
    Clock::advance(0.125);
    EXPECT_GT(copy->layer()->presentationLayer()->opacity(), 0.05);
    EXPECT_LT(copy->layer()->presentationLayer()->opacity(), 0.95);
    Clock::advance(0.125);
    EXPECT_FALSE(copy->superview());
}

// Badge width is the text width in the 12-point font, clamped to 20–36, plus 4 for the ring. So
// "7" gives 20 + 4 = 24, and the long text gives 36 + 4 = 40.
TEST_F(TileViewTest, BadgeSizesAndPlaces) {
    const Dictionary attributes{{NSFontAttributeName, Value(UIFont::systemFontOfSize(12))}};
    const auto widthOf = [&](const std::string& text) {
        return NSAttributedString(text, attributes).size().width;
    };
    struct Case {
        const char* text;
        CGFloat width;
    };
    const Case cases[] = {
        {"7", 24},
        {"12345678901234567890", 40},
        {"888", std::clamp(widthOf("888"), 20.0, 36.0) + 4},
        // Measured widths are used as they are, fractions and all.
        {"8888", widthOf("8888") + 4},
    };
    // These asserts give the "8888" case its meaning: its width lies inside the clamp range and
    // has a fraction, so any rounding would change the frame.
    ASSERT_GT(widthOf("8888"), 20);
    ASSERT_LT(widthOf("8888"), 36);
    ASSERT_NE(widthOf("8888"), std::floor(widthOf("8888")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto tile = tileInWindow();
        tile->setBadgeText(c.text);
        ASSERT_TRUE(tile->badgeView());
        const auto& badge = *tile->badgeView();
        EXPECT_EQ(badge.superview(), tile.get());
        EXPECT_EQ(badge.parentView(), tile.get());
        // The badge ends 35 points in from the tile's right edge, at x 107, 20 points down and 24
        // high.
        EXPECT_EQ(badge.frame(), CGRectMake(142 - 35 - c.width, 20, c.width, 24));
        // A white ring of 2 points around the red pill.
        EXPECT_EQ(badge.textLabel()->frame(), CGRectMake(2, 2, c.width - 4, 20));
        // Radii of half the heights (24 / 2 and 20 / 2) make both pills fully round-ended.
        EXPECT_DOUBLE_EQ(badge.layer()->cornerRadius(), 12);
        EXPECT_DOUBLE_EQ(badge.textLabel()->layer()->cornerRadius(), 10);
        EXPECT_TRUE(badge.clipsToBounds());
        EXPECT_TRUE(tileViewSameColor(badge.backgroundColor(), UIColor::whiteColor()));
        EXPECT_TRUE(tileViewSameColor(badge.textLabel()->backgroundColor(),
                                      UIColorExtend::colorWithHex(0xE74C3C)));
        EXPECT_TRUE(tileViewSameColor(badge.textLabel()->textColor(), UIColor::whiteColor()));
        EXPECT_EQ(badge.textLabel()->text(), c.text);
        EXPECT_EQ(tile->badgeText(), c.text);
    }
}

TEST_F(TileViewTest, EmptyBadgeTexts) {
    // Never a badge: an empty text makes none.
    auto plain = tileInWindow();
    plain->setBadgeText("");
    EXPECT_FALSE(plain->badgeView());
    EXPECT_TRUE(HeadlessHost::findByClass<CTileBadgeView>(*plain).empty());

    // After a text: hidden and shrunk to nothing at its corner, still on the tile.
    auto tile = tileInWindow();
    tile->setBadgeText("5");
    tile->setBadgeText("");
    const auto& badge = *tile->badgeView();
    EXPECT_EQ(badge.superview(), tile.get());
    // The collapsed frame keeps x 107, the right edge every badge ends at.
    EXPECT_EQ(badge.frame(), CGRectMake(142 - 35, 20, 0, 0));
    EXPECT_DOUBLE_EQ(badge.textLabel()->alpha(), 0);
    EXPECT_EQ(badge.textLabel()->text(), "");
    // The shrinking animates over a quarter of a second.
    bool animated = false;
    // Every view animation logged for the badge must last 0.25, and at least one must be found.
    for (const auto& entry : AnimationEngine::log()) {
        if (entry.view == &badge && entry.kind == AnimationLogEntry::Kind::View) {
            animated = true;
            EXPECT_DOUBLE_EQ(entry.duration, 0.25);
        }
    }
    EXPECT_TRUE(animated);
    // A text again shows it.
    tile->setBadgeText("42");
    // Showing it again restores full alpha and the 24 height, and keeps the right edge at 107
    // whatever the new width.
    EXPECT_DOUBLE_EQ(badge.textLabel()->alpha(), 1);
    EXPECT_EQ(badge.frame().size.height, 24);
    EXPECT_EQ(CGRectGetMaxX(badge.frame()), 142 - 35);
}

TEST_F(TileViewTest, BadInputDoesNoHarm) {
    // A zero-size tile with no icon, no colour and sub items that are not texts.
    auto tile = tileInWindow(CGSizeZero);
    // Title1 as a number and value2 as an array both come out as empty text, and the panel is
    // still built.
    const Dictionary odd{{"title1", Value(5)}, {"value2", Value(Array{})}, {"other", "x"}};
    tile->setTitle("", nullptr, nullptr, &odd);
    tile->updateSubItems(Dictionary{});
    tile->setBadgeText("1");
    tile->setBadgeText("");
    Clock::advance(1);
    ASSERT_TRUE(tile->downView());
    EXPECT_EQ(tile->downView()->titleLabel1()->text(), "");
    EXPECT_EQ(tile->downView()->valueLabel2()->text(), "");
    // With no colour given, the upper part has no background colour at all.
    EXPECT_FALSE(tile->upView()->backgroundColor());

    // On a normal-size tile the same odd dictionary measures as empty texts, which gives style 0.
    auto other = tileInWindow();
    other->updateSubItems(odd);
    Clock::advance(1);
    EXPECT_EQ(other->downView()->style(), 0);
    EXPECT_EQ(other->downView()->titleLabel1()->text(), "");
}

// A 200 × 100 upper part centres the icon at (75, 25). Moving it up without animation takes y from
// 25 to 17 at once, the same 8 points as on a tile.
TEST_F(TileViewTest, TheIconRisesFromTheMiddleOfTheUpperPart) {
    CTileUpView part(CGRectMake(0, 0, 200, 100));
    EXPECT_EQ(part.iconView()->frame(), CGRectMake(75, 25, 50, 50));
    part.moveIconUpAnimated(false);
    EXPECT_EQ(part.iconView()->frame(), CGRectMake(75, 17, 50, 50));
}
