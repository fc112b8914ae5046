// The account registration: the area tree built from rows in any order, the title view, the
// field rules, the record and the photo's JPEG apart from the screen; then the form as a
// person fills it on the headless host, the gateway a loopback peer and the photo going to
// the demo enterprise's file server over real TCP.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

#include "CBitConvert.h"
#include "CGContext.h"
#include "CLoginViewController.h"
#include "CProtocolStream.h"
#include "CRegistViewController.h"
#include "DemoEnterprise.h"
#include "DemoWire.h"
#include "FileManager.h"
#include "GatewayPeer.h"
#include "HeadlessHost.h"
#include "HostScript.h"
#include "Keyboard.h"
#include "NetworkReachability.h"
#include "ObrinAppDelegate.h"
#include "ObrinViewController.h"
#include "PropertyList.h"
#include "ShellTestSupport.h"
#include "Snapshot.h"
#include "TempDir.h"
#include "TestPaths.h"
#include "Text.h"
#include "UIGraphics.h"

using namespace shelltest;
namespace fs = std::filesystem;

namespace {

using Area = CRegistViewController::AreaRow;
using AreaNode = std::shared_ptr<CCascadeSelectorCellData>;

// "title(child child ...)" of the node and its descendants, in order.
std::string registrationTreeText(const AreaNode& node) {
    // A null node prints as "-", so a missing tree shows up as a readable mismatch. A leaf prints
    // its bare title with no parentheses.
    if (!node) return "-";
    std::string out = node->title();
    if (node->children().empty()) return out;
    out += "(";
    // Children are joined by single spaces in their stored order, so each expected string also
    // checks the order that buildAreaTree gives to siblings.
    for (size_t i = 0; i < node->children().size(); ++i)
        out += (i ? " " : "") + registrationTreeText(node->children()[i]);
    return out + ")";
}

// Paints a solid picture of the requested size. The photo cases read back only its width and
// height, so the colour plays no part. Begin and End are paired so the image context is closed
// again after each call.
std::shared_ptr<UIImage> registrationPicture(CGFloat width, CGFloat height) {
    UIGraphicsBeginImageContext(CGSize{width, height});
    // With no current context the fill is skipped, and whatever the context yields is returned.
    if (CGContext* context = UIGraphicsGetCurrentContext()) {
        context->setFillColor(UIColor::colorWithRed(0.3, 0.6, 0.4, 1)->cgColor());
        context->fillRect(CGRectMake(0, 0, width, height));
    }
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// Lists the file names, not the full paths, of the .jpg files directly inside the temporary
// directory; subfolders are not searched. The sets taken before and after a run are compared to
// find photo copies left behind. std::filesystem::directory_iterator throws if the folder does not
// exist.
std::set<std::string> registrationTemporaryJpegs() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(FileManager::temporaryDirectory()))
        if (entry.path().extension() == ".jpg") names.insert(entry.path().filename());
    return names;
}

// The system's temporary folder of this process moved to a folder of its own for a while, so
// that the check for left-behind photos does not see what other processes put in /tmp.
class RegistrationTemporaryFolder {
public:
    // m_dir is declared first, so its folder exists before TMPDIR is pointed at it. An object of
    // this class must be created before the first snapshot of the temporary JPEGs is taken.
    RegistrationTemporaryFolder() {
        if (const char* old = std::getenv("TMPDIR")) m_old = old;
        setenv("TMPDIR", m_dir.str().c_str(), 1);
    }
    // Puts back the earlier value, or removes TMPDIR if it had not been set. m_dir is destroyed
    // after this body runs, so its folder is removed only once TMPDIR no longer names it.
    ~RegistrationTemporaryFolder() {
        if (m_old)
            setenv("TMPDIR", m_old->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    TempDir m_dir;
    // Stays empty when TMPDIR was unset, which makes the destructor unset the variable instead of
    // writing a value back.
    std::optional<std::string> m_old;
};

// Builds the body that, scripted as an ok reply, ends the registration in success. Each field is
// written in sequence inside the demo envelope, so adding or reordering one write shifts every
// field after it.
Data registrationAccountReply() {
    CProtocolStream out;
    demo::wire::envelope(out, [&] {
        out.writeInt(5209001);
        out.writeString("13900139001");
        out.writeString("pw");
        out.writeInt(0);
        out.writeListMarker(0, CBitConvert::kMissingMarker);
        out.writeString("acc");
        out.writeLongLong(0);
        out.writeLongLong(0);
        out.writeInt(1007607);
        out.writeGUID(_GUID{});
        out.writeInt(0);
        out.writeInt(0);
    });
    return out.data();
}

TEST(RegistrationRules, TheAreaTreeLinksRowsWhoseParentComesLater) {
    const std::vector<Area> rows = {
        {"1", "", "全国"},        {"11", "1", "江川省"},
        {"1102", "11", "青岚市"}, {"110201", "1103", "北岸区"},  // its city comes later
        {"1103", "11", "临河市"}, {"12", "1", "平原省"},
    };
    // Row "110201" names "1103" as its parent, and that row comes two rows later. The builder
    // therefore has to resolve parents after reading all the rows, not while it scans them.
    auto root = CRegistViewController::buildAreaTree(rows);
    ASSERT_TRUE(root);
    EXPECT_EQ(registrationTreeText(root), "全国(江川省(青岚市 临河市(北岸区)) 平原省)");
    // A node with children is a branch. The second province has no rows below it, so it is a
    // single choice.
    EXPECT_EQ(root->children()[0]->type(), CascadeNodeTypeBranch);
    EXPECT_EQ(root->children()[1]->type(), CascadeNodeTypeSingleChoice);
    // The district's parent pointer leads back to its city, even though the city's row came after
    // it.
    EXPECT_EQ(root->children()[0]->children()[1]->children()[0]->parent()->title(), "临河市");
}

TEST(RegistrationRules, TheAreaTreeSurvivesCyclesSelfParentsAndMissingValues) {
    struct Case {
        const char* name;
        std::vector<Area> rows;
        const char* tree;
    };
    // In the "self parent" case, a row that names itself as parent becomes the top and does not
    // loop. In "missing id and name", the row without an id is dropped, and row "1" has no title,
    // so the root prints empty before "(乙)". In "repeated id", the first row with that id is kept
    // and the later one is ignored.
    const Case cases[] = {
        // The first row's chain is followed up to its top, whichever row that is.
        {"root later", {{"3", "2", "区"}, {"2", "1", "市"}, {"1", "", "省"}}, "省(市(区))"},
        {"self parent", {{"1", "1", "甲"}, {"2", "1", "乙"}}, "甲(乙)"},
        // A cycle is broken where it would close: the row that would close it stays at
        // the top, and the tree is the top of the first row's chain.
        {"cycle", {{"1", "3", "甲"}, {"2", "1", "乙"}, {"3", "2", "丙"}}, "丙(甲(乙))"},
        {"missing id and name",
         {{std::nullopt, "1", "无号"}, {"1", std::nullopt, std::nullopt}, {"2", "1", "乙"}},
         "(乙)"},
        {"repeated id", {{"1", "", "甲"}, {"1", "", "重复"}, {"2", "1", "乙"}}, "甲(乙)"},
    };
    // The case name is streamed into any failure message, so a failing case can be identified in
    // the loop.
    for (const auto& c : cases)
        EXPECT_EQ(registrationTreeText(CRegistViewController::buildAreaTree(c.rows)), c.tree)
            << c.name;
    // With no rows, or with only a row that lacks an id, there is no tree at all rather than an
    // empty root.
    EXPECT_FALSE(CRegistViewController::buildAreaTree({}));
    EXPECT_FALSE(CRegistViewController::buildAreaTree({{std::nullopt, "", "x"}}));
}

// The bundled database is copied and made readable only by its owner. readAreaRows passes only if
// it can open the file without write access.
TEST(RegistrationRules, TheBundlesAreaTableIsReadReadOnly) {
    TempDir dir;
    const std::string copy = dir.str() + "/obrinlocaldata.db";
    // Needs OBRIN_BUNDLE set in the environment to find the bundled database.
    fs::copy_file(std::string(std::getenv("OBRIN_BUNDLE")) + "/obrinlocaldata.db", copy);
    fs::permissions(copy, fs::perms::owner_read, fs::perm_options::replace);
    auto rows = CRegistViewController::readAreaRows(copy);
    ASSERT_GE(rows.size(), 10u);
    auto root = CRegistViewController::buildAreaTree(rows);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->title(), "全国");
    // The district listed before its city still hangs under it.
    bool found = false;
    // The stop flag is never set, so every node of the tree is visited.
    root->enumerateDataUsingBlock([&](const AreaNode& node, bool*) {
        if (node->title() == "北岸区") {
            found = true;
            EXPECT_EQ(node->parent()->title(), "青岚市");
        }
    });
    EXPECT_TRUE(found);
    // A database file that does not exist gives no rows instead of an error.
    EXPECT_TRUE(CRegistViewController::readAreaRows(dir.str() + "/missing.db").empty());
    // Full owner permissions are restored before TempDir removes the folder.
    fs::permissions(copy, fs::perms::owner_all, fs::perm_options::replace);
}

TEST(RegistrationRules, FieldsRecordTitlesAndThePhotoFollowTheirRules) {
    using R = CRegistViewController;
    struct Case {
        int row;
        const char* text;
        const char* message;
    };
    // An empty required field gives its "please enter" message. A name of one character fails the
    // length rule. An identity number must have 15 or 18 characters, so 17 and 16 fail, and a
    // final X is accepted. A mobile number of 10 digits fails on length, and 11 characters that
    // include a letter fail on format. The school is optional, so an empty value is valid, shown
    // as the empty string.
    const Case cases[] = {
        {R::kName, "", "请输入您的姓名"},
        {R::kName, "林", "请输入至少两个字"},
        {R::kName, "林晓", ""},
        {R::kMobile, "", "请输入手机号码"},
        {R::kMobile, "1390013900", "请输入11位手机号码"},
        {R::kMobile, "1390013900a", "请输入正确的手机号码"},
        {R::kIdCard, "", "请输入您的身份证号码"},
        {R::kIdCard, "11010119900101123", "请输入15位或18位号码"},
        {R::kIdCard, "1101011990010112", "请输入15位或18位号码"},
        {R::kIdCard, "110101900101123", ""},
        {R::kIdCard, "11010119900101123X", ""},
        {R::kSchool, "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(R::errorForRow(c.row, c.text), c.message) << c.text;
    EXPECT_EQ(R::maxLength(R::kIdCard), 18u);
    // With the cap at 18, inserting one character at position 18 of an 18-character text is
    // refused, so a 19th character never gets in.
    EXPECT_FALSE(AccountForm::acceptsEdit("11010119900101123X", NSMakeRange(18, 0), "1", 18));

    auto record = R::registrationRecord("林晓", "13900139001", "110101900101123", 1, "110101", "",
                                        "http://files/demo-abc.jpg");
    EXPECT_EQ(record->gender(), 2);
    EXPECT_EQ(record->postcode().value_or(""), "110101");
    EXPECT_EQ(record->companey().value_or("?"), "");
    EXPECT_EQ(record->remark().value_or(""), "img://demo-abc.jpg");

    // The star of a required title sits 5 points to the right of its label, and the view's width
    // adds the star's width plus that gap. An optional title has no star and is exactly as wide as
    // its label.
    auto required = CRegistTitleView::viewWithTitle("姓名", true);
    auto optional = CRegistTitleView::viewWithTitle("学校", false);
    ASSERT_TRUE(required->starLabel());
    EXPECT_FALSE(optional->starLabel());
    const CGFloat titleWidth = required->titleLabel()->frame().size.width;
    EXPECT_EQ(required->starLabel()->frame().origin.x, titleWidth + 5);
    EXPECT_EQ(required->frame().size.width,
              titleWidth + required->starLabel()->frame().size.width + 5);
    EXPECT_EQ(optional->frame().size.width, optional->titleLabel()->frame().size.width);
    EXPECT_EQ(required->frame().size.height, 44);

    TempDir dir;
    struct Photo {
        CGFloat w, h, fittedW, fittedH;
    };
    // The longer side is fitted to 640 and the aspect ratio is kept. 2000x1000 becomes 640x320.
    // 1000x3000 becomes 213x640, from 1000·640/3000 = 213.3. 1x5000 keeps a width of 1 instead of
    // falling to 0. 300x200 is already within 640 and is not enlarged.
    const Photo photos[] = {
        {2000, 1000, 640, 320}, {1000, 3000, 213, 640}, {1, 5000, 1, 640}, {300, 200, 300, 200}};
    for (const auto& p : photos) {
        // The same path is used on every pass, so each write replaces the last file.
        const std::string path = dir.str() + "/p.jpg";
        ASSERT_TRUE(R::writePhoto(registrationPicture(p.w, p.h), path));
        auto back = UIImage::imageWithContentsOfFile(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->size().width, p.fittedW) << p.w << "x" << p.h;
        EXPECT_EQ(back->size().height, p.fittedH) << p.w << "x" << p.h;
    }
    // A null image writes no file and reports failure.
    EXPECT_FALSE(R::writePhoto(nullptr, dir.str() + "/none.jpg"));
}

// Launches the whole app on the headless host. A loopback GatewayPeer answers gateway messages,
// and a demo::Server provides the file port that photos are uploaded to over TCP.
class RegistrationScreenTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        demo::Options options;
        options.dataDir = OBRIN_DEMO_DATA;
        options.syscfgPath = OBRIN_DEMO_SYSCFG;
        // The file port is read back from the server, not fixed. Push is off and pushAfter is set
        // far out, so no push traffic arrives during a test.
        options.portBase = 0;
        options.push = false;
        options.pushAfter = 100000;
        files = std::make_unique<demo::Server>(options);
        // Forces the host to report that the network is reachable so that requests are attempted.
        // TearDown restores the real flags with nullopt.
        NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
        // Starts from the bundled syscfg, or from an empty dictionary. It points vip/vport at the
        // gateway peer and pip/pport at the file server, and turns off loadbalance and bglocation.
        auto cfg = CContext::getMainBundleSysCfgDictionary().value_or(Dictionary{});
        cfg.set("vip", Value(gateway.host()));
        cfg.set("vport", Value(gateway.port()));
        cfg.set("pip", Value("127.0.0.1"));
        cfg.set("pport", Value(files->filePort()));
        cfg.set("loadbalance", Value(false));
        cfg.set("bglocation", Value(false));
        // Written into documents before launch so that the app starts with these addresses.
        ASSERT_TRUE(PropertyList::writeDictionary(cfg, documents() + "/syscfg.plist", true));
        // A fixed 320x568 screen at scale 2 keeps snapshots and tap positions stable.
        UIScreen::configureMainScreen(CGSize{320, 568}, 2);
        delegate = std::make_shared<ObrinAppDelegate>();
        UIApplication::sharedApplication()->launch(delegate);
        // Half a second of virtual time plus a pump lets the launch finish, so the login screen
        // can be found by its view tag.
        Clock::advance(0.5);
        pump();
        login = std::dynamic_pointer_cast<CLoginViewController>(
            delegate->obrinViewController()->findViewControllerWithViewTag(
                CLoginViewController::kViewId));
        ASSERT_TRUE(login);
        // The album holds one 2000x1000 picture, which addAlbumPhoto picks as index 0.
        AlbumPickerController::setAlbumImages({registrationPicture(2000, 1000)});
    }
    // The app and its controllers are released before the file server stops, and reachability is
    // restored last.
    void TearDown() override {
        AlbumPickerController::setAlbumImages({});
        Keyboard::shared().reset();
        login.reset();
        delegate.reset();
        UIApplication::sharedApplication()->reset();
        ShellTest::TearDown();
        files.reset();
        NetworkReachability::overrideAllFlags(std::nullopt);
    }
    HostScriptResult play(const std::string& script) {
        return HostScript::run(script, delegate->window().get(), Snapshot::directory());
    }
    // Moves the virtual clock forward and then pumps, so timers due within that span fire.
    void settle(double seconds = 1) {
        Clock::advance(seconds);
        pump();
    }
    // Unlike settle, this runs the real main loop until the condition holds, with a limit of 60,
    // because replies come over real sockets. It returns false if the limit is reached.
    static bool untilAnswered(const std::function<bool()>& condition) {
        ExternalWork peerAnswers;
        return RunLoop::main().runUntil(condition, 60);
    }
    // The album's picture chosen through the add tile and the action sheet.
    void addAlbumPhoto(CRegistViewController& regist) {
        // Opens the action sheet, chooses the album entry, and then checks that the picker allows
        // only one picture.
        regist.takePhoto();
        settle(0.5);
        ASSERT_TRUE(play("tap text \"从手机相册选择\"\nwait 0.5\n").ok);
        auto picker =
            std::dynamic_pointer_cast<AlbumPickerController>(regist.presentedViewController());
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->maximumCount(), 1);
        picker->choose({0});
        settle(1);
    }
    std::string sentBytes(size_t index) {
        // at() throws if fewer requests than index+1 have reached the gateway for code 14102.
        auto request = gateway.requestsFor(14102).at(index);
        return std::string(request.body.begin(), request.body.end());
    }
    // The remark "img://..." in the record sent.
    std::string sentRemark(size_t index) {
        const std::string bytes = sentBytes(index);
        const size_t at = bytes.find("img://");
        if (at == std::string::npos) return {};
        size_t end = at;
        while (end < bytes.size() &&
               (std::isalnum(static_cast<unsigned char>(bytes[end])) ||
                std::string_view("-_./:").find(bytes[end]) != std::string_view::npos))
            ++end;
        return bytes.substr(at, end - at);
    }

    std::unique_ptr<demo::Server> files;
    GatewayPeer gateway;
    std::shared_ptr<ObrinAppDelegate> delegate;
    std::shared_ptr<CLoginViewController> login;
};

TEST_F(RegistrationScreenTest, APersonRegistersWithAnAlbumPhotoAndAnArea) {
    // Created first so that the snapshot of temporary JPEGs sees only this folder.
    RegistrationTemporaryFolder temporaryFolder;
    const auto jpegsBefore = registrationTemporaryJpegs();
    auto result = play("tap text \"免费注册\"\nwait 0.5\n");
    ASSERT_TRUE(result.ok) << result.message;
    auto regist =
        std::dynamic_pointer_cast<CRegistViewController>(login->presentedViewController());
    ASSERT_TRUE(regist);
    // The area tree is already loaded when the screen opens.
    ASSERT_TRUE(regist->regionRootData());
    // Enters a one-character name and a 16-digit identity number, then moves focus to the school
    // field. Leaving a field records its error.
    result = play(
        "tap label \"请输入您的姓名\"\ntype \"林\"\n"
        "tap label \"请输入您的手机号码\"\ntype \"13900139001\"\n"
        "tap label \"请输入您的身份证号码\"\ntype \"1101011990010112\"\n"
        "tap label \"请输入您的学校\"\nwait 0.5\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(regist->dicErrorMessage().at(CRegistViewController::kName), "请输入至少两个字");
    EXPECT_EQ(regist->dicErrorMessage().at(CRegistViewController::kIdCard), "请输入15位或18位号码");
    Snapshot::save(*delegate->window(), "regist_errors");
    // The 19th character of the identity number cannot be typed.
    auto idCard = regist->textField(CRegistViewController::kIdCard);
    // "12" brings the number to 18 characters, and the "X" after it is refused by the cap.
    result = play("tap label \"请输入您的身份证号码\"\ntype \"12\"\ntype \"X\"\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(idCard->text(), "110101199001011212");
    // Two more characters give the name three, which clears all errors. Submitting stays disabled
    // because gender, area and photo are still missing.
    result = play("tap label \"请输入您的姓名\"\ntype \"晓峰\"\ntap label \"请输入您的学校\"\n");
    ASSERT_TRUE(result.ok) << result.message;
    settle(0.5);
    EXPECT_TRUE(regist->dicErrorMessage().empty());
    EXPECT_FALSE(regist->canSubmit());

    // Taps the first gender choice.
    ASSERT_TRUE(HeadlessHost::tapView(*regist->genderSelector()->selectors()[0]));
    settle(0.5);
    // The area list, then a city and a district: a leaf chooses and confirms at once.
    regist->showRegionList();
    settle(1);
    Snapshot::save(*delegate->window(), "regist_area_picker");
    result = play(
        "tap text \"江川省\"\nwait 1\ntap text \"青岚市\"\nwait 1\ntap text \"北岸区\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(regist->selectedAreaId(), "110201");
    EXPECT_EQ(regist->regionSelector()->textLabel()->text(), "北岸区");
    // Still disabled: only the photo is missing now.
    EXPECT_FALSE(regist->canSubmit());
    addAlbumPhoto(*regist);
    EXPECT_EQ(regist->images().size(), 1u);
    EXPECT_TRUE(regist->canSubmit());
    Snapshot::save(*delegate->window(), "regist_filled");

    // A refusal keeps the uploaded photo's address: the second submission sends again
    // without a new upload.
    gateway.script(14102, GatewayReply::error(-3, "身份证号码已注册"));
    regist->submit();
    ASSERT_TRUE(untilAnswered([] { return !alertMessages().empty(); }));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"身份证号码已注册"});
    dismissAlerts();
    // The upload address survives the refusal, and its last path component is the one that appears
    // in the remark.
    ASSERT_TRUE(regist->photoURL());
    const std::string firstRemark = sentRemark(0);
    EXPECT_EQ(firstRemark, "img://" + text::lastPathComponent(*regist->photoURL()));
    EXPECT_EQ(firstRemark.rfind("img://demo-", 0), 0u) << firstRemark;
    // The second submission reuses the stored address instead of uploading the photo again.
    regist->submit();
    ASSERT_TRUE(untilAnswered([] { return !alertMessages().empty(); }));
    dismissAlerts();
    EXPECT_EQ(sentRemark(1), firstRemark);
    // The resent record also carries the name, mobile number, identity number and area id.
    for (const char* sent : {"林晓峰", "13900139001", "110101199001011212", "110201"})
        EXPECT_NE(sentBytes(1).find(sent), std::string::npos) << sent;
    // Removing the photo and adding it again uploads again.
    ASSERT_TRUE(regist->imagePreviewWillDeleteImageAtIndex(*regist->imagePicker(), 0));
    regist->imagePicker()->deleteImageAtIndex(0);
    settle(0.5);
    EXPECT_FALSE(regist->photoURL());
    EXPECT_FALSE(regist->canSubmit());
    addAlbumPhoto(*regist);
    // This time the reply is a success, and the submission goes through a tap on the button.
    gateway.script(14102, GatewayReply::ok(registrationAccountReply()));
    ASSERT_TRUE(play("tap text \"提交\"\n").ok);
    ASSERT_TRUE(untilAnswered([] { return !alertMessages().empty(); }));
    // A different remark shows that the re-added photo was uploaded afresh.
    EXPECT_NE(sentRemark(2), firstRemark);
    EXPECT_EQ(UIAlertView::visibleAlerts().front()->title(), "注册成功");
    dismissAlerts();
    settle(1);
    // After the success alert is dismissed, the registration screen is no longer presented over
    // the login screen.
    EXPECT_FALSE(login->presentedViewController());
    // The scaled copies were removed once uploaded.
    EXPECT_EQ(registrationTemporaryJpegs(), jpegsBefore);
}

// The three required fields get their messages, while the optional school field does not. The
// first invalid field, the name, takes focus, and no registration request reaches the gateway.
TEST_F(RegistrationScreenTest, SubmittingAnEmptyFormMarksEveryInvalidField) {
    auto result = play("tap text \"免费注册\"\nwait 0.5\n");
    ASSERT_TRUE(result.ok) << result.message;
    auto regist =
        std::dynamic_pointer_cast<CRegistViewController>(login->presentedViewController());
    ASSERT_TRUE(regist);
    regist->submit();
    settle(0.5);
    using R = CRegistViewController;
    const std::map<int, std::string> expected = {{R::kName, "请输入您的姓名"},
                                                 {R::kMobile, "请输入手机号码"},
                                                 {R::kIdCard, "请输入您的身份证号码"}};
    EXPECT_EQ(regist->dicErrorMessage(), expected);
    EXPECT_TRUE(regist->textField(R::kName)->isFirstResponder());
    EXPECT_TRUE(gateway.requestsFor(14102).empty());
}

}  // namespace
