// The link label as a person sees and touches it: measured and drawn line by line, an
// overflowing text ending in "……", pressed link sections and taps on plain text.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CStaticTextLabel.h"
#include "CTParagraphStyle.h"
#include "Snapshot.h"
#include "TextMeasure.h"
#include "UIFont.h"
#include "UIGraphics.h"
#include "UIImage.h"
#include "ViewsTestSupport.h"

namespace {

// The fixture supplies the `window` that labels are added to for snapshots and touches.
class StaticTextLabelTest : public ViewsTest {};

// The delegate records each call it receives as a line of text. `setResponds` declares which
// optional calls it answers. A base delegate that declares none hears nothing, as the bad-input
// test shows.
class RecordingStaticTextDelegate : public CStaticTextLabelDelegate {
public:
    RecordingStaticTextDelegate() {
        setResponds(
            {CStaticTextLabelDelegateOp::Click, CStaticTextLabelDelegateOp::LinkSectionClick});
    }
    void staticTextLabelClick(CStaticTextLabel&) override { calls.push_back("click"); }
    void staticTextLabelLinkSectionClick(CStaticTextLabel&, NSRange range,
                                         const std::string& text) override {
        // Records a link tap as "link location,length text", for example "link 4,2 官网".
        calls.push_back("link " + std::to_string(range.location) + "," +
                        std::to_string(range.length) + " " + text);
    }
    std::vector<std::string> calls;
};

// Sets the whole string in the system font at the given size.
std::shared_ptr<NSMutableAttributedString> inFont(const std::string& text, CGFloat size) {
    return NSMutableAttributedString::initWithString(
        text, Dictionary{{NSFontAttributeName, Value(UIFont::systemFontOfSize(size))}});
}

std::shared_ptr<CTParagraphStyle> styleWith(CTParagraphStyleSpecifier specifier, CGFloat value) {
    return CTParagraphStyle::create({{specifier, value}});
}

// Scans the half-open box [x0,x1) by [y0,y1). It returns true at the first pixel whose alpha is
// above 60, which counts as drawn ink. It returns false for an empty box.
bool inkIn(const UIImage& image, int x0, int x1, int y0, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (image.pixelAt(x, y).alpha > 60) return true;
    return false;
}

// The function-local static returns the same colour object on every call. It serves as the
// link-section value, and it is the fill the pressed-link snapshot checks (red above 200, green
// above 150, blue below 80).
const std::shared_ptr<UIColor>& pressedFill() {
    static const auto fill = UIColor::colorWithRed(1, 0.8, 0, 1);
    return fill;
}

// "请访问 官网 了解详情" with "官网" as a link section, in 20-point text.
std::shared_ptr<NSMutableAttributedString> linkText() {
    // Ranges count characters, not bytes. "请访问" and the space take indices 0 to 3, so "官网" is {4,
    // 2}.
    auto text = inFont("请访问 官网 了解详情", 20);
    text->addAttribute(CustomAttributeStringKeyLinkSection, Value(pressedFill()), {4, 2});
    text->addAttribute(NSForegroundColorAttributeName, Value(UIColor::blueColor()), {4, 2});
    return text;
}

TEST_F(StaticTextLabelTest, MeasuresLinesWithTheFirstParagraphsSpacing) {
    const auto f20 = UIFont::systemFontOfSize(20), f16 = UIFont::systemFontOfSize(16);
    // The widest line in every case is a single 20-point character, so this one width is the
    // expected width of each case.
    const CGFloat width20 = measureTextLine("甲", *f20).width;
    struct Case {
        const char* name;
        std::shared_ptr<NSAttributedString> text;
        CGSize expected;
    };
    // Builds two lines of length 3: "甲" and a newline in 20 points, then "乙" in 16 points.
    auto twoFonts = [] {
        auto text = inFont("甲\n", 20);
        text->appendAttributedString(*inFont("乙", 16));
        return text;
    };
    auto spaced = twoFonts();
    spaced->addAttribute(kCTParagraphStyleAttributeName,
                         Value(styleWith(CTParagraphStyleSpecifier::LineSpacingAdjustment, 4)),
                         {0, spaced->length()});
    // Only the style at the first character counts.
    auto laterStyle = twoFonts();
    // This style covers only index 2, the "乙" on the second line. The expected height is the same
    // as with no spacing at all.
    laterStyle->addAttribute(kCTParagraphStyleAttributeName,
                             Value(styleWith(CTParagraphStyleSpecifier::LineSpacingAdjustment, 10)),
                             {2, 1});
    // A style without the setting adds nothing.
    auto otherSetting = twoFonts();
    otherSetting->addAttribute(kCTParagraphStyleAttributeName,
                               Value(styleWith(CTParagraphStyleSpecifier::Alignment, 2)),
                               {0, otherSetting->length()});
    // The height of two lines with no spacing added: one 20-point line plus one 16-point line.
    const CGFloat both = f20->lineHeight() + f16->lineHeight();
    for (const Case& c : {
             // Every measured height is the ceiling of the line heights plus 1. Even the empty
             // string gets that extra point, so it measures 0 by 1.
             Case{"empty", NSAttributedString::initWithString(""), CGSizeMake(0, 1)},
             Case{"one line", inFont("甲", 20),
                  CGSizeMake(std::ceil(width20), std::ceil(f20->lineHeight()) + 1)},
             Case{"two lines spaced 4", spaced,
                  CGSizeMake(std::ceil(width20), std::ceil(both + 4) + 1)},
             Case{"a later style", laterStyle, CGSizeMake(std::ceil(width20), std::ceil(both) + 1)},
             Case{"no spacing setting", otherSetting,
                  CGSizeMake(std::ceil(width20), std::ceil(both) + 1)},
         }) {
        SCOPED_TRACE(c.name);
        // The width of 300 is wider than any line, and the height is unbounded, so nothing wraps
        // or is cut.
        const CGSize size =
            NSAttributedStringCaleSize::attributedStringSize(*c.text, CGSizeMake(300, CGFLOAT_MAX));
        EXPECT_EQ(size.width, c.expected.width);
        EXPECT_EQ(size.height, c.expected.height);
    }
    // The label measures its string at its own width, whatever it is asked.
    auto label = std::make_shared<CStaticTextLabel>(CGRectMake(0, 0, 300, 20));
    // With no string set, the label measures 0 tall, not the 1 that the empty string measures.
    EXPECT_EQ(label->attributedStringSize().height, 0);
    label->setAttributedString(spaced);
    EXPECT_EQ(label->attributedStringSize().height, std::ceil(both + 4) + 1);
    // The 10 by 10 size passed in is ignored: the height still matches the spaced text measured at
    // the label's width.
    EXPECT_EQ(label->sizeThatFits(CGSizeMake(10, 10)).height, std::ceil(both + 4) + 1);
    // With the attributed string cleared, plain text is measured in the 17-point system font, with
    // no extra point added.
    label->setAttributedString(nullptr);
    label->setText("国");
    EXPECT_EQ(label->sizeThatFits(CGSizeMake(300, 100)).height,
              std::ceil(UIFont::systemFontOfSize(17)->lineHeight()));
}

TEST_F(StaticTextLabelTest, AnOverflowingTextEndsItsLastVisibleLineWithDots) {
    // The text has 29 characters. The cases use the first 25 (three lines) and the first 20 (two
    // lines).
    const std::string chars = "客户拜访记录门店照片订货单价数量确认离店前拍摄顺序填写说明";
    const auto font = UIFont::systemFontOfSize(20);
    const CGFloat L = font->lineHeight();
    // Each Chinese character is three bytes: ten of them fill a line.
    const CGFloat w = std::ceil(measureTextLine(chars.substr(0, 30), *font).width) + 2;
    const CGFloat h = std::ceil(1.5 * L);
    struct Case {
        const char* name;
        size_t characters;
        bool cutShort;  // line 2 stops short of the last ten points
    };
    for (const Case c : {Case{"three lines: the second is cut", 25, true},
                         Case{"two lines: the last is never cut", 20, false}}) {
        SCOPED_TRACE(c.name);
        auto label = std::make_shared<CStaticTextLabel>(CGRectMake(10, 10, w, h));
        label->setAttributedString(inFont(chars.substr(0, 3 * c.characters), 20));
        window->addSubview(label);
        auto image = Snapshot::imageOfView(*label, 1);
        const int right = static_cast<int>(w);
        const int line2Top = static_cast<int>(std::ceil(L)) + 1;
        // Line 1 is drawn in full, to its last character.
        EXPECT_TRUE(inkIn(*image, right - 9, right, 2, static_cast<int>(L) - 2));
        EXPECT_TRUE(inkIn(*image, 0, 20, line2Top, static_cast<int>(h)));
        EXPECT_EQ(inkIn(*image, right - 8, right, line2Top, static_cast<int>(h)), !c.cutShort);
        Snapshot::save(*label, std::string("static_text_label_") + std::to_string(c.characters), 2);

        // Drawn into a bitmap three times as tall, nothing shows past the cut line.
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(w, 3 * h), false, 1);
        label->drawRect(label->bounds());
        auto tall = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        ASSERT_TRUE(tall);
        EXPECT_FALSE(inkIn(*tall, 0, right, static_cast<int>(2 * L) + 2, static_cast<int>(3 * h)));
        // The label is removed so that the next case's label is the only one in the window.
        label->removeFromSuperview();
    }
}

TEST_F(StaticTextLabelTest, TouchesReportLinkSectionsAndPlainTaps) {
    const auto font = UIFont::systemFontOfSize(20);
    const CGFloat L = font->lineHeight();
    // The link starts after the prefix and its space. Its middle is at linkX + linkW / 2.
    const CGFloat linkX = measureTextLine("请访问 ", *font).width;
    const CGFloat linkW = measureTextLine("官网", *font).width;
    // The end of "了解" lies inside plain text, past the link and on the same line.
    const CGFloat plainX = measureTextLine("请访问 官网 了解", *font).width;
    auto label = std::make_shared<CStaticTextLabel>(CGRectMake(20, 100, 280, 40));
    label->setAttributedString(linkText());
    window->addSubview(label);
    auto delegate = std::make_shared<RecordingStaticTextDelegate>();
    label->setDelegate(delegate);
    // Converts a point in the label's own coordinates to window coordinates, which the headless
    // touches use.
    auto at = [&](CGFloat x, CGFloat y) {
        return label->convertPointToView(CGPointMake(x, y), nullptr);
    };
    const CGPoint link = at(linkX + linkW / 2, L / 2);
    const CGPoint plain = at(plainX, L / 2);
    const CGPoint outside = at(140, 200);
    EXPECT_EQ(label->characterIndexAtPoint(CGPointMake(linkX + linkW / 2, L / 2)), 4u);
    // Any index inside the link returns the whole section {4, 2}. An index outside it returns a
    // range whose location is NSNotFound.
    EXPECT_EQ(label->linkAtCharacterIndex(5), NSMakeRange(4, 2));
    EXPECT_EQ(label->linkAtCharacterIndex(1).location, static_cast<size_t>(NSNotFound));

    struct Case {
        const char* name;
        CGPoint down;
        bool moves;
        CGPoint up;
        std::vector<std::string> expected;
    };
    // A link or click is reported only when the touch ends where it began. Sliding off the link or
    // lifting outside the label reports nothing.
    for (const Case& c : {
             Case{"tap on the link", link, false, link, {"link 4,2 官网"}},
             Case{"press the link and slide", link, true, plain, {}},
             Case{"tap on plain text", plain, false, plain, {"click"}},
             Case{"press plain text, lift outside", plain, true, outside, {}},
             Case{"press the link, lift outside", link, true, outside, {}},
         }) {
        SCOPED_TRACE(c.name);
        delegate->calls.clear();
        HeadlessHost::touchDown(c.down);
        if (c.moves) HeadlessHost::touchMove(c.up);
        HeadlessHost::touchUp();
        EXPECT_EQ(delegate->calls, c.expected);
        // After every sequence no section stays marked as touched, so no fill lingers.
        EXPECT_FALSE(label->touchedSection().found());
    }

    // While the link is held it shows its fill.
    HeadlessHost::touchDown(link);
    EXPECT_EQ(label->touchPhase(), UITouchPhase::Began);
    EXPECT_EQ(label->touchedSection(), NSMakeRange(4, 2));
    auto pressed = Snapshot::imageOfView(*label, 1);
    Snapshot::save(*label, "static_text_label_pressed_link", 2);
    // This pixel is just inside the link's lower-left corner, where the fill shows and glyph ink
    // does not. Once the touch is lifted, the same pixel is transparent.
    const auto corner = pressed->pixelAt(static_cast<int>(linkX) + 1, static_cast<int>(L) - 2);
    EXPECT_GT(corner.red, 200);
    EXPECT_GT(corner.green, 150);
    EXPECT_LT(corner.blue, 80);
    HeadlessHost::touchUp();
    auto released = Snapshot::imageOfView(*label, 1);
    EXPECT_LT(released->pixelAt(static_cast<int>(linkX) + 1, static_cast<int>(L) - 2).alpha, 60);
}

TEST_F(StaticTextLabelTest, ACentredLinkIsHitWhereItIsDrawn) {
    const auto font = UIFont::systemFontOfSize(20);
    auto text = linkText();
    text->addAttribute(kCTParagraphStyleAttributeName,
                       Value(styleWith(CTParagraphStyleSpecifier::Alignment,
                                       static_cast<CGFloat>(CTTextAlignment::Center))),
                       {0, text->length()});
    // The two widths give two different centring offsets, so a hit test that ignored alignment
    // would miss at least one of them.
    for (const CGFloat width : {280.0, 200.0}) {
        SCOPED_TRACE(width);
        auto label = std::make_shared<CStaticTextLabel>(CGRectMake(20, 100, width, 40));
        label->setAttributedString(text);
        window->addSubview(label);
        auto delegate = std::make_shared<RecordingStaticTextDelegate>();
        label->setDelegate(delegate);
        // A centred line starts half of the spare width in from the left.
        const CGFloat lineX = (width - measureTextLine(text->string(), *font).width) / 2;
        const CGFloat x = lineX + measureTextLine("请访问 ", *font).width +
                          measureTextLine("官网", *font).width / 2;
        // The tap point is given in the label's own coordinates, at the middle of the first line.
        ASSERT_TRUE(HeadlessHost::tapView(*label, CGPointMake(x, font->lineHeight() / 2)));
        EXPECT_EQ(delegate->calls, std::vector<std::string>{"link 4,2 官网"});
        label->removeFromSuperview();
    }
}

TEST_F(StaticTextLabelTest, ClickTypeOnePlaysThePressBeforeReportingAndIgnoresTouchesMeanwhile) {
    auto label = std::make_shared<CStaticTextLabel>(CGRectMake(20, 100, 200, 30));
    label->setText("门店详情");
    label->setTextColor(UIColor::blueColor());
    window->addSubview(label);
    auto delegate = std::make_shared<RecordingStaticTextDelegate>();
    label->setDelegate(delegate);
    // With this click type a tap plays a press before reporting. The label adds a copy of itself
    // as a subview and turns off interaction. The copy shows red by 0.2 seconds. By 0.65 seconds
    // the click has been reported, the copy is removed and interaction is back on.
    label->setClicktype(CStaticTextLabel::kClickTypeLink);
    ASSERT_TRUE(HeadlessHost::tapView(*label));
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_FALSE(label->isUserInteractionEnabled());
    ASSERT_EQ(label->subviews().size(), 1u);
    auto copy = std::dynamic_pointer_cast<UILabel>(label->subviews().front());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->text(), "门店详情");
    // A second tap during the press is not taken.
    HeadlessHost::tapView(*label);
    Clock::advance(0.2);
    EXPECT_TRUE(copy->textColor()->isEqual(*UIColor::redColor()));
    EXPECT_TRUE(delegate->calls.empty());
    Clock::advance(0.45);
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"click"});
    EXPECT_TRUE(label->isUserInteractionEnabled());
    EXPECT_TRUE(label->subviews().empty());
    // After the press the label's colour is dark grey, not the blue set above.
    EXPECT_TRUE(label->textColor()->isEqual(*UIColor::colorWithRed(0.2, 0.2, 0.2, 1)));

    // Other click types ignore taps outside link sections.
    delegate->calls.clear();
    // Click type 5 reports nothing for a plain-text tap, even a second after it.
    label->setClicktype(5);
    ASSERT_TRUE(HeadlessHost::tapView(*label));
    Clock::advance(1);
    EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(StaticTextLabelTest, BadInputDoesNotBreakIt) {
    auto label = std::make_shared<CStaticTextLabel>(CGRectMake(20, 100, 200, 40));
    window->addSubview(label);
    // No delegate and no string.
    EXPECT_TRUE(HeadlessHost::tapView(*label));
    // With no string, no point maps to a character, and a link lookup at NSNotFound returns
    // {NSNotFound, 0}.
    EXPECT_EQ(label->characterIndexAtPoint(CGPointMake(5, 5)), static_cast<size_t>(NSNotFound));
    EXPECT_EQ(label->linkAtCharacterIndex(NSNotFound), NSMakeRange(NSNotFound, 0));
    for (const auto& text :
         {NSAttributedString::initWithString(""),
          NSAttributedString::initWithString("plain words without attributes")}) {
        label->setAttributedString(text);
        EXPECT_EQ(label->linkAtCharacterIndex(NSNotFound), NSMakeRange(NSNotFound, 0));
        EXPECT_FALSE(label->linkAtCharacterIndex(0).found());
        EXPECT_TRUE(Snapshot::imageOfView(*label, 1));
        // A touch that is cancelled must leave no pressed state behind, so the next tap still goes
        // through.
        HeadlessHost::touchDown(HeadlessHost::centerInWindow(*label));
        HeadlessHost::touchCancel();
        EXPECT_TRUE(HeadlessHost::tapView(*label));
    }
    // A delegate that answers nothing hears nothing.
    auto silent = std::make_shared<CStaticTextLabelDelegate>();
    label->setDelegate(silent);
    label->setAttributedString(linkText());
    EXPECT_TRUE(HeadlessHost::tapView(*label, CGPointMake(5, 10)));
    // The tag is stored and returned as given.
    label->setSzTag("status");
    EXPECT_EQ(label->szTag(), "status");
}

}  // namespace
