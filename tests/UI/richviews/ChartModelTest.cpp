// The chart model: axis defaults, grid-line styles, label settings, plot styles, shadows and
// gradient colours.

#include <gtest/gtest.h>

#include <cmath>

#include "CAuxiliaryLine.h"
#include "CBarPlotStyle.h"
#include "CColorFactory.h"
#include "CFontSet.h"
#include "CGradientColor.h"
#include "CLinePlotStyle.h"
#include "CLinePointStyle.h"
#include "CStackedLinePlotStyle.h"
#include "CXAxis.h"
#include "CYAxis.h"
#include "ChartTestSupport.h"
#include "KindOf.h"
#include "UILabel.h"

// A fresh x axis and y axis share the base defaults checked through CAxis. They differ in title
// type, tag direction and size, with height on x and width on y.
TEST(ChartModel, AFreshAxisHasEmptyRangesShowsItsLineAndTicksAndHasNoGridLine) {
    CXAxis x;
    CYAxis y;
    // The casts give the initializer list a single element type, CAxis*.
    for (CAxis* axis : {static_cast<CAxis*>(&x), static_cast<CAxis*>(&y)}) {
        EXPECT_EQ(axis->m_range(), CAxis::SAxisCoordRangeMakex1(0, 0));
        EXPECT_EQ(axis->m_globalrange(), CAxis::SAxisCoordRangeMakex1(0, 0));
        EXPECT_TRUE(axis->m_bShowaxisline());
        EXPECT_TRUE(axis->m_bShowaxisseqline());
        EXPECT_FALSE(axis->m_auxiliary());
        EXPECT_FALSE(axis->m_bFloat());
        EXPECT_EQ(axis->m_nSeqperlength(), 0);
        EXPECT_TRUE(axis->m_szTag().empty());
        ASSERT_TRUE(axis->m_mainseqfont());
        EXPECT_EQ(axis->m_mainseqfont()->m_font()->pointSize(), 12);
        EXPECT_EQ(axis->m_mainseqfont()->m_align(), 1);
    }
    EXPECT_EQ(x.m_coordpttitletype(), 0);
    EXPECT_EQ(x.m_tagdirection(), 1);
    EXPECT_EQ(x.m_nHeight(), 30);
    EXPECT_FALSE(x.m_bStartzeropoint());
    EXPECT_FALSE(x.m_bExtendendtag());
    EXPECT_FALSE(x.m_bFixendseq());
    EXPECT_EQ(y.m_coordpttitletype(), 1);
    EXPECT_EQ(y.m_tagdirection(), 2);
    EXPECT_EQ(y.m_nWidth(), 30);
}

// The single-end setters write into the range structs: setting R1 to -2 and R2 to 3 reads back as
// range (-2, 3). Setting the whole global range updates Gr1 and Gr2.
TEST(ChartModel, RangeEndsReadAndWriteTheirRanges) {
    CXAxis x;
    x.setM_nR1(-2);
    x.setM_nR2(3);
    x.setM_nGr1(-4);
    x.setM_nGr2(8);
    EXPECT_EQ(x.m_range(), CAxis::SAxisCoordRangeMakex1(-2, 3));
    EXPECT_EQ(x.m_globalrange(), CAxis::SAxisCoordRangeMakex1(-4, 8));
    x.setM_globalrange(CAxis::SAxisCoordRangeMakex1(0, 5));
    EXPECT_EQ(x.m_nGr1(), 0);
    EXPECT_EQ(x.m_nGr2(), 5);
}

TEST(ChartModel, AMarkerSizeIsHeldBetweenZeroAndOne) {
    struct Case {
        float given;
        float stored;
    };
    // The setter clamps into [0, 1] and stores 0 for NaN. Each case starts from a fresh style
    // whose default size is 0.2.
    const Case cases[] = {{1.5f, 1}, {-0.2f, 0}, {0.5f, 0.5f}, {1, 1}, {0, 0}, {NAN, 0}};
    for (const auto& c : cases) {
        CLinePointStyle style;
        EXPECT_FLOAT_EQ(style.m_size(), 0.2f);
        style.setM_size(c.given);
        EXPECT_FLOAT_EQ(style.m_size(), c.stored) << c.given;
    }
    // A fresh marker style has type 1.
    EXPECT_EQ(CLinePointStyle().m_type(), 1);
}

TEST(ChartModel, GridLineTypesDrawSolidDashedOrNothing) {
    struct Case {
        int32_t type;
        size_t strokes;
        const char* dash;
    };
    // Type 1 strokes a dash of 10 on and 10 off, and type 2 a solid line. Types 0, 3 and -1 draw
    // nothing. Every stroke is 1 point wide whatever the type.
    const Case cases[] = {{0, 0, ""}, {1, 1, "10 10"}, {2, 1, ""}, {3, 0, ""}, {-1, 0, ""}};
    for (const auto& c : cases) {
        CAuxiliaryLine line;
        line.setM_type(c.type);
        line.setM_color(UIColor::redColor());
        PathRecorder recorder(CGSizeMake(100, 100));
        line.DrawLine(recorder.context(), CGPointMake(10.5, 0), CGPointMake(10.5, 80));
        const auto painted = recorder.paths();
        ASSERT_EQ(painted.size(), c.strokes) << c.type;
        if (!c.strokes) continue;
        EXPECT_EQ(painted[0].op, "stroke");
        EXPECT_EQ(painted[0].path, "M 10.5 0 L 10.5 80");
        EXPECT_EQ(painted[0].width, "1");
        EXPECT_EQ(painted[0].dash, c.dash) << c.type;
    }
}

// Drawing must restore the context. A preset width of 3 and the default black stroke survive a
// dashed line.
TEST(ChartModel, AGridLineLeavesTheContextAsItWas) {
    CAuxiliaryLine line;
    line.setM_type(CAuxiliaryLine::kDashed);
    PathRecorder recorder(CGSizeMake(50, 50));
    recorder.context().setLineWidth(3);
    line.DrawLine(recorder.context(), CGPointMake(0, 0.5), CGPointMake(50, 0.5));
    EXPECT_EQ(recorder.context().lineWidth(), 3);
    EXPECT_EQ(recorder.context().strokeColor(), (CGColor{0, 0, 0, 1}));
}

TEST(ChartModel, AFontSetMakesClearLabelsInItsFontColourAndAlignment) {
    CFontSet font;
    font.setM_color(UIColor::blueColor());
    font.setM_font(UIFont::boldSystemFontOfSize(9));
    struct Case {
        int32_t align;
        NSTextAlignment expected;
    };
    // Alignments 0, 1 and 2 map to left, centre and right. Any other value, such as 7 or -1, falls
    // back to left.
    const Case cases[] = {{0, NSTextAlignment::Left},
                          {1, NSTextAlignment::Center},
                          {2, NSTextAlignment::Right},
                          {7, NSTextAlignment::Left},
                          {-1, NSTextAlignment::Left}};
    for (const auto& c : cases) {
        font.setM_align(c.align);
        auto label = font.CreateLabel(CGRectMake(1, 2, 30, 12), "42");
        EXPECT_EQ(label->frame(), CGRectMake(1, 2, 30, 12));
        EXPECT_EQ(label->text(), "42");
        EXPECT_EQ(label->textAlignment(), c.expected) << c.align;
        EXPECT_EQ(label->textColor()->cgColor(), UIColor::blueColor()->cgColor());
        EXPECT_EQ(label->font()->pointSize(), 9);
        // Labels get a fully transparent background whatever the alignment.
        EXPECT_EQ(label->backgroundColor()->cgColor().alpha, 0);
    }
}

// A bar style starts opaque black with no shadow, title font, animation or rounded corners. A line
// shadow starts with a 5 by 5 offset, half-alpha black, blur 5 and type 0.
TEST(ChartModel, StyleAndShadowDefaults) {
    CBarPlotStyle bar;
    EXPECT_EQ(bar.m_color()->cgColor(), (CGColor{0, 0, 0, 1}));
    EXPECT_FALSE(bar.m_shadow());
    EXPECT_FALSE(bar.m_plottitlefont());
    EXPECT_FALSE(bar.m_bAnimation());
    EXPECT_FALSE(bar.m_bRoundcorner());
    CLinePlotStyle line;
    EXPECT_FALSE(line.m_style());
    EXPECT_FALSE(line.m_shadow());
    CLinePlotShadow shadow;
    EXPECT_EQ(shadow.m_offset(), CGSizeMake(5, 5));
    EXPECT_EQ(shadow.m_color()->cgColor(), (CGColor{0, 0, 0, 0.5}));
    EXPECT_EQ(shadow.m_nBlur(), 5);
    EXPECT_EQ(shadow.m_shadowtype(), 0);
}

// Setting a stacked-line colour also makes a stacked-band shadow in the same RGB at half the given
// alpha: alpha 0.6 gives 0.3, and 0 stays 0.
TEST(ChartModel, AStackedLineColourAlsoColoursItsBandAtHalfAlpha) {
    struct Case {
        CGColor given;
        CGFloat bandAlpha;
    };
    const Case cases[] = {{{1, 0, 0, 1}, 0.5}, {{0, 0.5, 1, 0.6}, 0.3}, {{0, 0, 0, 0}, 0}};
    for (const auto& c : cases) {
        CStackedLinePlotStyle style;
        style.setM_color(UIColor::colorWithCGColor(c.given));
        EXPECT_EQ(style.m_color()->cgColor(), c.given);
        const auto band = style.m_shadow();
        ASSERT_TRUE(band);
        EXPECT_EQ(band->m_shadowtype(), CLinePlotShadow::kStackedBand);
        const CGColor expected{c.given.red, c.given.green, c.given.blue, c.bandAlpha};
        EXPECT_EQ(band->m_color()->cgColor(), expected);
    }
    // Through the base class the same happens.
    CStackedLinePlotStyle style;
    // The band is still made when the colour is set through a CPlotStyle reference, so the call
    // reaches the stacked style's own setter.
    static_cast<CPlotStyle&>(style).setM_color(UIColor::redColor());
    ASSERT_TRUE(style.m_shadow());
    EXPECT_EQ(style.m_shadow()->m_color()->cgColor(), (CGColor{1, 0, 0, 0.5}));
    // No colour keeps the band it had.
    style.setM_color(nullptr);
    EXPECT_FALSE(style.m_color());
    EXPECT_EQ(style.m_shadow()->m_color()->cgColor(), (CGColor{1, 0, 0, 0.5}));
}

// Stops pair colours with locations up to the shorter list, so 3 colours and 2 locations make 2
// stops. The stored lists stay whole. The plain colour is the first colour, or transparent black
// when there is none. No colours or no locations make no gradient.
TEST(ChartModel, AGradientHasOneStopPerLocationThatHasAColour) {
    using Colors = CGradientColor::Colors;
    const auto red = UIColor::redColor();
    const auto green = UIColor::greenColor();
    const auto blue = UIColor::blueColor();
    struct Case {
        const char* name;
        Colors colors;
        std::vector<float> locations;
        size_t stops;  // 0: no gradient
        CGColor plain;
    };
    const Case cases[] = {
        {"as many", {red, green, blue}, {0, 0.5f, 1}, 3, {1, 0, 0, 1}},
        {"more colours", {red, green, blue}, {0, 1}, 2, {1, 0, 0, 1}},
        {"more locations", {red, green}, {0, 0.3f, 0.6f, 1}, 2, {1, 0, 0, 1}},
        {"one colour", {blue}, {0, 1}, 1, {0, 0, 1, 1}},
        {"no colour", {}, {0, 1}, 0, {0, 0, 0, 0}},
        {"no location", {red, green}, {}, 0, {1, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        auto color = CColorFactory::InitGradientColorWithColorComponents(c.colors, c.locations);
        EXPECT_TRUE(isMemberOf<CGradientColor>(color));
        EXPECT_EQ(color->m_arComponent().size(), c.colors.size()) << c.name;
        EXPECT_EQ(color->m_arLocation().size(), c.locations.size()) << c.name;
        EXPECT_EQ(color->cgColor(), c.plain) << c.name;
        if (!c.stops) {
            EXPECT_FALSE(color->m_gradientref()) << c.name;
            continue;
        }
        ASSERT_TRUE(color->m_gradientref()) << c.name;
        const auto& stops = color->m_gradientref()->stops();
        ASSERT_EQ(stops.size(), c.stops) << c.name;
        for (size_t i = 0; i < stops.size(); ++i) {
            EXPECT_FLOAT_EQ(stops[i].location, c.locations[i]) << c.name;
            EXPECT_EQ(stops[i].color, c.colors[i]->cgColor()) << c.name;
        }
    }
}

// SetGradientWithColorComponents stores the lists only. GradientCreateWithColorComponents builds
// the gradient, and the plain colour becomes its first colour, green.
TEST(ChartModel, StoringAGradientsColoursMakesNoGradient) {
    auto color = CColorFactory::SetGradientColorWithColorComponents(
        {UIColor::redColor(), UIColor::blueColor()}, {0, 1});
    EXPECT_EQ(color->m_arComponent().size(), 2u);
    EXPECT_FALSE(color->m_gradientref());
    color->GradientCreateWithColorComponents({UIColor::greenColor(), UIColor::blueColor()}, {0, 1});
    ASSERT_TRUE(color->m_gradientref());
    EXPECT_EQ(color->cgColor(), (CGColor{0, 1, 0, 1}));
    // Storing again replaces the lists and keeps the gradient made before.
    color->SetGradientWithColorComponents({UIColor::blueColor()}, {0});
    EXPECT_EQ(color->m_arComponent().size(), 1u);
    EXPECT_TRUE(color->m_gradientref());
}

// InitColorWithColor turns a gradient into a plain UIColor of its first colour, red, and returns
// null for null.
TEST(ChartModel, TheColourFactoryMakesPlainColours) {
    auto made = CColorFactory::InitColorWithR(0.2, 0.4, 0.6, 0.8);
    EXPECT_TRUE(isMemberOf<UIColor>(made));
    EXPECT_EQ(made->cgColor(), (CGColor{0.2, 0.4, 0.6, 0.8}));
    auto gradient = CColorFactory::InitGradientColorWithColorComponents(
        {UIColor::redColor(), UIColor::blueColor()}, {0, 1});
    auto copy = CColorFactory::InitColorWithColor(gradient);
    EXPECT_TRUE(isMemberOf<UIColor>(copy));
    EXPECT_EQ(copy->cgColor(), (CGColor{1, 0, 0, 1}));
    EXPECT_FALSE(CColorFactory::InitColorWithColor(nullptr));
}
