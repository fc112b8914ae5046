// The photo records and the take-photo attribute: what the definition sets, the text forms of
// photos and of the value in the old and the new form, reading values back (stored images
// looked up by name), remarks and addresses holding separators, dates, and the watermark text.

#include <gtest/gtest.h>

#include <fstream>

#include "CContext.h"
#include "CFileHelper.h"
#include "CRichTextParse.h"
#include "CTakePhotoRTAtt.h"
#include "Calendar.h"
#include "Clock.h"
#include "FileManager.h"
#include "TestSupport.h"

namespace {

// 2013-09-03 09:05:07 in Shanghai.
constexpr double kTakePhotoAttMorning = 1378170307;

// Parses one cp element with the fixed i, k and vi. The enumeration does not stop early, so the
// last take-photo attribute found wins; null if there is none.
std::shared_ptr<CTakePhotoRTAtt> takePhotoAttParsed(const std::string& attributes) {
    CRichTextParse parser;
    auto page = parser.Parse("<f><cp i=\"p\" k=\"p\" vi=\"1\" " + attributes + "/></f>", {});
    std::shared_ptr<CTakePhotoRTAtt> found;
    page->EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& a, bool&) {
        if (auto p = std::dynamic_pointer_cast<CTakePhotoRTAtt>(a)) found = p;
    });
    return found;
}

class TakePhotoRTAttTest : public ::testing::Test {
protected:
    // The manual clock fixes "now", so dates and the watermark are predictable. The context's user
    // path and enterprise number set where imageFolder() points, and that folder must exist before
    // storeImage writes into it.
    TakePhotoRTAttTest() : clock(kTakePhotoAttMorning) {
        CContext::clearContext();
        CContext::GetContext()->update([&](CContextFields& f) {
            f.m_szUserpath = documents.str() + "/1001";
            f.m_nEnterprisenumber = 10;
        });
        FileManager::createDirectory(imageFolder(), true);
    }
    ~TakePhotoRTAttTest() override { CContext::releaseContext(); }
    std::string imageFolder() const { return documents.str() + "/1001/ent/10/dsmultimedia/Image"; }
    // Writes that many 'j' bytes, so the size a photo record reports can be checked, as with 1234
    // below.
    std::string storeImage(const std::string& name, size_t bytes = 100) {
        const std::string path = imageFolder() + "/" + name;
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'j');
        return path;
    }
    static std::shared_ptr<CPhotoInfo> photo(const std::string& path, const std::string& remark,
                                             CLLocationCoordinate2D coord, const std::string& addr,
                                             std::optional<Date> when) {
        auto p = std::make_shared<CPhotoInfo>();
        p->setM_szPath(path);
        p->setM_szRemark(remark);
        p->setM_coordinate(coord);
        p->setM_szAddr(addr);
        p->setM_date(when);
        return p;
    }

    ManualClockScope clock;
    TempDir documents;
};

TEST_F(TakePhotoRTAttTest, TheDefinitionSetsFormLimitAndFlags) {
    struct Case {
        const char* attributes;
        bool old;
        int limit, mode;
        bool positioning, autoEdit;
    };
    // Without num the old form holds one photo, with mode 1 and cg and ae ignored. A num of 0,
    // above 20 or negative gives 20. Only tm="1" lets cg and ae turn positioning and auto edit on,
    // and a tm that is not a number gives mode 3.
    const Case cases[] = {
        {"", true, 1, 1, false, false},
        {"cg=\"1\" ae=\"1\"", true, 1, 1, false, false},
        {"num=\"0\"", false, 20, 1, false, false},
        {"num=\"25\"", false, 20, 1, false, false},
        {"num=\"-3\"", false, 20, 1, false, false},
        {"num=\"5\" tm=\"2\" cg=\"1\" ae=\"1\"", false, 5, 2, false, false},
        {"num=\"5\" tm=\"3\" cg=\"1\" ae=\"1\"", false, 5, 3, false, false},
        {"num=\"5\" tm=\"1\" cg=\"1\" ae=\"1\"", false, 5, 1, true, true},
        {"num=\"5\" tm=\"x\"", false, 5, 3, false, false},
    };
    for (const auto& c : cases) {
        auto att = takePhotoAttParsed(c.attributes);
        ASSERT_TRUE(att) << c.attributes;
        EXPECT_EQ(att->m_bOldVersion(), c.old) << c.attributes;
        EXPECT_EQ(att->m_nPhotoNumLimit(), c.limit) << c.attributes;
        EXPECT_EQ(att->takeMode(), c.mode) << c.attributes;
        EXPECT_EQ(att->m_bPositioningEnable(), c.positioning) << c.attributes;
        EXPECT_EQ(att->m_bAutoEdit(), c.autoEdit) << c.attributes;
    }
    // The resolution is read from "width|height". A missing, non-numeric or zero part gives a zero
    // size.
    for (const char* m : {"480|0", "480", "a|b", "0|640"}) {
        auto att = takePhotoAttParsed(std::string("num=\"2\" m=\"") + m + "\"");
        EXPECT_EQ(att->resolution(), CGSizeZero) << m;
    }
    EXPECT_EQ(takePhotoAttParsed("m=\"480|640\"")->resolution(), CGSizeMake(480, 640));
}

TEST_F(TakePhotoRTAttTest, TheOldFormHoldsOnePhotoByName) {
    auto att = takePhotoAttParsed("");
    const std::string path = storeImage("a.jpg", 1234);
    EXPECT_EQ(att->GetText(0), "");
    att->SetText(path, 2);
    EXPECT_EQ(att->GetText(0), "img://a.jpg");
    EXPECT_EQ(att->GetText(2), path);
    EXPECT_EQ(att->photoAtIndex(0)->m_llSize(), 1234);
    att->SetText("img://a.jpg", 0);
    EXPECT_EQ(att->photoAtIndex(0)->m_szPath(), path) << "found among the stored images";
    // The record stays but has no file, so it reads as empty.
    att->SetText("img://missing.jpg", 0);
    EXPECT_EQ(att->photoCount(), 1u);
    EXPECT_EQ(att->GetText(0), "") << "a photo without a file reads as nothing";
    att->SetText("", 0);
    EXPECT_EQ(att->photoCount(), 0u);
}

TEST_F(TakePhotoRTAttTest, TheNewFormJoinsThePhotosBehindOnePrefix) {
    auto att = takePhotoAttParsed("num=\"5\" cg=\"1\"");
    const std::string a = storeImage("a.jpg");
    const std::string b = storeImage("b.jpg");
    const Date morning{kTakePhotoAttMorning};
    const Date later{kTakePhotoAttMorning + 53};
    att->setM_arPhotoInfo({photo(a, "", {23.13, 113.26}, "A", morning),
                           photo(b, "remark", {23.13, 113.26}, "A", later)});
    EXPECT_EQ(att->GetText(0),
              "img://a.jpg,,23.13;113.26;3;2013-9-3 9:5:7;64;A|b.jpg,remark,23.13;113.26;3;"
              "2013-9-3 9:6:0;64;A");
    EXPECT_EQ(att->GetText(2), a + ",,23.13;113.26;3;2013-9-3 9:5:7;64;A|" + b +
                                   ",remark,23.13;113.26;3;2013-9-3 9:6:0;64;A");
    EXPECT_EQ(att->allPhotoPath(), (std::vector<std::string>{a, b}));
    EXPECT_EQ(att->allPhotoRemark(), (std::vector<std::string>{"", "remark"}));

    // Read back: the same photos.
    auto back = takePhotoAttParsed("num=\"5\" cg=\"1\"");
    back->SetText(att->GetText(0), 0);
    ASSERT_EQ(back->photoCount(), 2u);
    EXPECT_EQ(back->photoAtIndex(1)->m_szPath(), b);
    EXPECT_EQ(back->photoAtIndex(1)->m_szRemark(), "remark");
    EXPECT_EQ(back->photoAtIndex(1)->m_date(), later);
    EXPECT_EQ(back->GetText(0), att->GetText(0));

    // With positioning off every photo ends in a comma.
    att->setM_bPositioningEnable(false);
    // Without positioning each photo is just name, remark and a trailing comma.
    EXPECT_EQ(att->GetText(0), "img://a.jpg,,|b.jpg,remark,");
    // Type 2 keeps the prefix in the text: it names no stored photo then.
    back->SetText("img://" + a + ",,", 2);
    EXPECT_EQ(back->photoAtIndex(0)->m_szPath(), "img://" + a);
}

TEST_F(TakePhotoRTAttTest, PhotoTextsOfTooFewPartsGiveRecordsWithoutPath) {
    auto att = takePhotoAttParsed("num=\"5\"");
    storeImage("a.jpg");
    // "a.jpg" has one part and "b.jpg,x" two, so both give records without a path. Only "a.jpg,,"
    // is looked up in the image folder.
    att->SetText("img://a.jpg|b.jpg,x|a.jpg,,", 0);
    ASSERT_EQ(att->photoCount(), 3u);
    EXPECT_FALSE(att->photoAtIndex(0)->m_szPath());
    EXPECT_FALSE(att->photoAtIndex(1)->m_szPath());
    EXPECT_EQ(att->photoAtIndex(2)->m_szPath(), imageFolder() + "/a.jpg");
    EXPECT_EQ(att->GetText(0), "img://a.jpg,,") << "records without a path read as nothing";
    // A photo read without a location writes none, even with locations on.
    att->setM_bPositioningEnable(true);
    // The record read without a location writes none even when asked for one.
    EXPECT_EQ(att->photoAtIndex(2)->getText(0, true), "a.jpg,,");
}

TEST_F(TakePhotoRTAttTest, SeparatorsInRemarksAndAddressesReadBackIntoTheSamePhotos) {
    auto att = takePhotoAttParsed("num=\"5\" cg=\"1\"");
    const std::string a = storeImage("a.jpg");
    att->setM_arPhotoInfo({photo(a, "货架,冰柜|收银", {22.5, 114.05}, "深圳;福田,车公庙|A座",
                                 Date{kTakePhotoAttMorning})});
    // Commas, bars and semicolons are turned into their full-width forms when the photos are set,
    // so they cannot split the text; they read back the same.
    EXPECT_EQ(att->photoAtIndex(0)->m_szRemark(), "货架，冰柜｜收银");
    EXPECT_EQ(att->photoAtIndex(0)->m_szAddr(), "深圳；福田，车公庙｜A座");
    auto back = takePhotoAttParsed("num=\"5\" cg=\"1\"");
    back->SetText(att->GetText(0), 0);
    ASSERT_EQ(back->photoCount(), 1u);
    EXPECT_EQ(back->photoAtIndex(0)->m_szRemark(), "货架，冰柜｜收银");
    EXPECT_EQ(back->photoAtIndex(0)->m_szAddr(), "深圳；福田，车公庙｜A座");
    EXPECT_DOUBLE_EQ(back->photoAtIndex(0)->m_coordinate().latitude, 22.5);
}

TEST_F(TakePhotoRTAttTest, DatesReadFromTheirTextForm) {
    const auto date = CPhotoInfo::stringToData("2013-9-3 9:5:7");
    ASSERT_TRUE(date);
    EXPECT_EQ(date->seconds, kTakePhotoAttMorning);
    // A date with no time part gives nothing, while a date lacking its day still parses.
    EXPECT_FALSE(CPhotoInfo::stringToData("2013-9-3"));
    const auto partial = CPhotoInfo::stringToData("2013-9 9:5:7");
    ASSERT_TRUE(partial);
    EXPECT_EQ(Calendar::components(*partial).hour, 9);
}

TEST_F(TakePhotoRTAttTest, TheWatermarkText) {
    struct Case {
        const char* format;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"", "2013-09-03 09:05:07"},
        {"0", std::nullopt},
        {"巡店 GetDate()", "巡店 2013-09-03 09:05:07"},
        {"getdate() / GETDATE()", "2013-09-03 09:05:07 / 2013-09-03 09:05:07"},
        {"门店检查", "门店检查"},
    };
    for (const auto& c : cases) {
        // A plain attribute without a definition is enough for the watermark.
        CTakePhotoRTAtt att;
        att.setM_szWatermarkFormat(std::string(c.format));
        EXPECT_EQ(att.packageWatermark(), c.text) << c.format;
    }
}

TEST_F(TakePhotoRTAttTest, ACopyCarriesTheSettingsAndThePhotos) {
    auto att = takePhotoAttParsed("num=\"3\" tm=\"1\" cg=\"1\" wm=\"x\" m=\"480|640\"");
    att->setM_arPhotoInfo({photo(storeImage("a.jpg"), "r", {1, 2}, "", std::nullopt)});
    auto copy = std::dynamic_pointer_cast<CTakePhotoRTAtt>(att->copyWithZone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->m_nPhotoNumLimit(), 3);
    EXPECT_TRUE(copy->m_bPositioningEnable());
    EXPECT_EQ(copy->m_szWatermarkFormat(), "x");
    EXPECT_EQ(copy->resolution(), CGSizeMake(480, 640));
    // The copy shares the photo record objects, so a change to a record through one attribute
    // shows in the other.
    EXPECT_EQ(copy->photoAtIndex(0), att->photoAtIndex(0)) << "the same records";
}

}  // namespace
