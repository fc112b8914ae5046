// The topic package expander on real packages (written with the demo enterprise's package
// writer) in a real topic folder: what each package writes, what a malformed or hostile one
// leaves untouched, and the version check against the loopback enterprise server.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CContext.h"
#include "CEntDSDataExpand.h"
#include "CEntTopicDataExpand.h"
#include "CEnterpriseTopicUpdate.h"
#include "CTransferQueueServices.h"
#include "FileManager.h"
#include "SendQueueTestSupport.h"
#include "TempDir.h"
#include "TopicPackage.h"

namespace fs = std::filesystem;

namespace {

// Enterprise number for every package here. Both the context and each message instance carry it,
// so the expander and topicFolder resolve the same folder.
constexpr int32_t kTopicEnt = 1007607;

// Reads the whole file as bytes. A file that cannot be opened reads as an empty string.
std::string topicRead(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sorted file names of a folder.
std::vector<std::string> topicNames(const fs::path& folder) {
    // A missing folder gives an empty list instead of letting directory_iterator throw. Sorting
    // makes the comparisons independent of directory order.
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Seven-byte tile whose last three bytes repeat n, so each tile file can be told apart by content.
// For example, n = 1 ends in 01 01 01, as checked for workflowBackgroud1.png.
Data topicTile(uint8_t n) {
    return Data{0x89, 'P', 'N', 'G', n, n, n};
}

// Demo-writer contents: build 42 and a month/day/year publish time, which the expander stores as
// "2026-03-05 14:07:09". It also has two logos, two backgrounds and up to six tiles; asking for
// more than six still yields six.
demo::TopicPackageContents topicContents(int tiles) {
    demo::TopicPackageContents c;
    c.build = 42;
    c.published = "03/05/2026 14:07:09";
    c.logos = {{"f1", "icon1"}, {"f2", "图标"}};
    c.loginBackground = Data{1, 2, 3};
    c.aboutBackground = Data{4, 5};
    for (int i = 0; i < std::min(tiles, 6); ++i) c.tiles.push_back(topicTile(uint8_t(i)));
    return c;
}

// An item list of one raw item, then blocks.
class TopicBytes {
public:
    TopicBytes& i32(int32_t v) {
        w.i32(v);
        return *this;
    }
    TopicBytes& i8(int8_t v) {
        w.i8(v);
        return *this;
    }
    TopicBytes& raw(const Data& d) {
        w.raw(d);
        return *this;
    }
    TopicBytes& block(const Data& d) {
        w.data(d);
        return *this;
    }
    // A string in GB18030 bytes given raw.
    TopicBytes& rawString(const Data& bytes) {
        w.i32(int32_t(bytes.size())).raw(bytes);
        return *this;
    }
    // Appends one list entry: an i8 1, an i32 1, the body length, then the body. The body is an
    // i32 0, the code as a string, and the name as a raw length-prefixed byte run, followed by
    // fixed trailing fields. Because the name is written raw, bytes that are not valid text reach
    // the package unchanged.
    TopicBytes& item(const std::string& code, const Data& nameBytes) {
        FrameWriter body;
        body.i32(0).string(code).i32(int32_t(nameBytes.size())).raw(nameBytes);
        body.i32(0).string("").string("").i32(0).i8(0);
        w.i8(1).i32(1).i32(int32_t(body.bytes().size())).raw(body.bytes());
        return *this;
    }
    // The bytes written so far; the builder can keep appending after this.
    Data bytes() const { return w.bytes(); }

private:
    FrameWriter w;
};

// Package with an item count of 0, a byte 1, then blocks each holding the single byte i + 1. With
// five blocks, block 1 becomes the login background and block 5 becomes workflowBackgroud0.png.
// With four blocks, the package ends before the fifth block.
Data topicNoListPackage(int blocks) {
    TopicBytes b;
    b.i32(0).i8(1);
    for (int i = 0; i < blocks; ++i) b.block(Data{uint8_t(i + 1)});
    return b.bytes();
}

class TopicPackageExpandTest : public ::testing::Test {
protected:
    // The context is cleared and then given the temporary user path and the enterprise before
    // topicFolder is asked for. This way the folder is resolved from this test's settings, not an
    // earlier test's.
    TopicPackageExpandTest() {
        CContext::clearContext();
        CContext::GetContext()->update([&](CContextFields& f) {
            f.m_szUserpath = home.str() + "/5201001";
            f.m_nEnterprisenumber = kTopicEnt;
        });
        folder = fs::path(CEntTopicDataExpand::topicFolder(kTopicEnt));
    }
    ~TopicPackageExpandTest() override { CContext::releaseContext(); }

    // A topic as an earlier package left it.
    void oldTopic() {
        // Build 7, an old login background and a topicIcon subfolder. Whether these survive tells
        // a replaced folder from one left in place.
        fs::create_directories(folder / "topicIcon");
        std::ofstream(folder / "BuildNO.txt") << "7";
        std::ofstream(folder / "loginBackground.png") << "old login";
        std::ofstream(folder / "topicIcon" / "a.png") << "icon";
    }
    // Each expansion gets a message instance with the fixture's enterprise and target type 4. The
    // result is 1 when the package expanded and 0 when it was rejected.
    int32_t expand(const Data& data) {
        CMessageInstanceObj mi;
        mi.setNEnterprisenumber(kTopicEnt);
        mi.setNTargettype(4);
        return CEntTopicDataExpand().expandTopicData(data, mi);
    }

    TempDir home;
    fs::path folder;
};

TEST_F(TopicPackageExpandTest, AWellFormedPackageReplacesTheTopic) {
    oldTopic();
    auto c = topicContents(2);
    c.extraItems = {{"other", "x"}};
    // The extra item coded "other" adds no file of its own to the expected names.
    ASSERT_EQ(expand(demo::TopicPackage::write(c)), 1);
    EXPECT_EQ(topicNames(folder),
              (std::vector<std::string>{"BuildNO.txt", "aboutBackground.png", "hpcfg.plist",
                                        "lastUpdateTime.txt", "loginBackground.png", "workflow.txt",
                                        "workflowBackgroud0.png", "workflowBackgroud1.png"}));
    EXPECT_EQ(topicRead(folder / "BuildNO.txt"), "42");
    EXPECT_EQ(topicRead(folder / "lastUpdateTime.txt"), "2026-03-05 14:07:09");
    // Logos are stored as code,name pairs joined by semicolons, with the name's text kept as is.
    EXPECT_EQ(topicRead(folder / "workflow.txt"), "f1,icon1;f2,图标");
    EXPECT_EQ(topicRead(folder / "loginBackground.png"), std::string("\x01\x02\x03"));
    EXPECT_EQ(topicRead(folder / "workflowBackgroud1.png"), std::string("\x89PNG\x01\x01\x01"));
    EXPECT_EQ(CEntTopicDataExpand::localBuildNo(kTopicEnt), 42);
    EXPECT_EQ(CEntTopicDataExpand::localUpdateTime(kTopicEnt), "2026-03-05 14:07:09");
    // No sibling folder with a .new or .old suffix remains after a successful expansion.
    EXPECT_FALSE(fs::exists(folder.string() + ".new"));
    EXPECT_FALSE(fs::exists(folder.string() + ".old"));
}

TEST_F(TopicPackageExpandTest, PackagesWriteWhatTheyCarry) {
    struct Case {
        const char* what;
        Data package;
        int32_t result;
        std::vector<std::string> tiles;  // the tile files expected
        bool oldKept;                    // the old build number is still there
    };
    // Two items whose codes differ in case from the other packages, and a time "bad" that does not
    // parse. Five blocks follow, the last being one tile.
    auto mixedCase = TopicBytes()
                         .i32(2)
                         .item("QZBuildNo", Data{'9'})
                         .item("QzLastUpdateTime", Data{'b', 'a', 'd'})
                         .block(Data{1})
                         .block({})
                         .block(Data{2})
                         .block({})
                         .block(topicTile(0))
                         .bytes();
    // The fifth block is empty and a tile follows it as the sixth. No tile file is expected, so
    // the sixth block is not written either.
    auto emptyFifth = TopicBytes()
                          .i32(1)
                          .item("qzbuildno", Data{'3'})
                          .block(Data{1})
                          .block({})
                          .block(Data{2})
                          .block({})
                          .block({})
                          .block(topicTile(1))
                          .bytes();
    // Four leading blocks, then eight tiles. Only workflowBackgroud0 to workflowBackgroud5 are
    // expected.
    auto eight = TopicBytes().i32(1).item("qzbuildno", Data{'8'});
    for (int i = 0; i < 4; ++i) eight.block(Data{uint8_t(i)});
    for (int i = 0; i < 8; ++i) eight.block(topicTile(uint8_t(i)));
    const std::vector<std::string> six = {"workflowBackgroud0.png", "workflowBackgroud1.png",
                                          "workflowBackgroud2.png", "workflowBackgroud3.png",
                                          "workflowBackgroud4.png", "workflowBackgroud5.png"};
    const std::vector<Case> cases = {
        {"codes in any case", mixedCase, 1, {"workflowBackgroud0.png"}, false},
        {"an empty fifth block writes no tile", emptyFifth, 1, {}, false},
        {"eight tiles write six", eight.bytes(), 1, six, false},
        {"an empty item list leaves the folder",
         topicNoListPackage(5),
         1,
         {"workflowBackgroud0.png"},
         true},
    };
    // Each case starts again from the old topic, so oldKept can tell a replaced folder from one
    // updated in place.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        oldTopic();
        ASSERT_EQ(expand(c.package), c.result);
        std::vector<std::string> tiles;
        for (const auto& name : topicNames(folder))
            if (name.rfind("workflowBackgroud", 0) == 0) tiles.push_back(name);
        EXPECT_EQ(tiles, c.tiles);
        // Only the list-less package keeps build 7 and topicIcon. In the other cases the whole
        // folder is replaced.
        EXPECT_EQ(topicRead(folder / "BuildNO.txt") == "7", c.oldKept);
        EXPECT_EQ(fs::exists(folder / "topicIcon"), c.oldKept);
    }
    // The mixed-case codes were read; a time that does not parse writes an empty file.
    fs::remove_all(folder);
    ASSERT_EQ(expand(mixedCase), 1);
    EXPECT_EQ(topicRead(folder / "BuildNO.txt"), "9");
    EXPECT_EQ(topicRead(folder / "lastUpdateTime.txt"), "");
    // The list-less package replaced only the images it carries.
    fs::remove_all(folder);
    oldTopic();
    // From the five-block list-less package, the login background becomes block 1 (byte 01) and
    // the first tile becomes block 5 (byte 05). The old files it carries nothing for remain.
    ASSERT_EQ(expand(topicNoListPackage(5)), 1);
    EXPECT_EQ(topicRead(folder / "loginBackground.png"), std::string("\x01"));
    EXPECT_EQ(topicRead(folder / "workflowBackgroud0.png"), std::string("\x05"));
}

// A length of 0 or less marks an empty value, as the server writes a missing one; an item
// whose text does not decode is passed over while the rest of the package still counts.
TEST_F(TopicPackageExpandTest, EmptyMarkersAndUndecodableItemsLeaveTheRestToExpand) {
    // 0x81 0x20 is no GB18030 sequence.
    const Data undecodable{0x81, 0x20};
    // Negative lengths stand in the second and fourth block positions. The about background (byte
    // 02) and the tile after them still come through, so the blocks that follow are read in step.
    auto negativeLengths = TopicBytes()
                               .i32(1)
                               .item("qzbuildno", Data{'5'})
                               .block(Data{1})
                               .i32(-1)
                               .i8(0x30)
                               .block(Data{2})
                               .i32(-5)
                               .i8(0x30)
                               .block(topicTile(0))
                               .bytes();
    // The logos item's name bytes do not decode, yet the build item after it is read (6). No
    // workflow.txt is expected.
    auto badName = TopicBytes()
                       .i32(2)
                       .item("qzworkflowlogos", undecodable)
                       .item("qzbuildno", Data{'6'})
                       .block(Data{1})
                       .block({})
                       .block(Data{2})
                       .block({})
                       .block({})
                       .bytes();
    // Same body layout as item(), but the code position holds two raw undecodable bytes and the
    // name is the string "x". It is written by hand because item() takes the code only as a
    // string.
    FrameWriter badCodeBody;
    badCodeBody.i32(0)
        .i32(2)
        .raw(undecodable)
        .string("x")
        .i32(0)
        .string("")
        .string("")
        .i32(0)
        .i8(0);
    // Wraps the hand-made body with the same i8 1, i32 1 and length prefix that item() writes,
    // then adds a normal build item.
    auto badCode = TopicBytes()
                       .i32(2)
                       .i8(1)
                       .i32(1)
                       .i32(int32_t(badCodeBody.bytes().size()))
                       .raw(badCodeBody.bytes())
                       .item("qzbuildno", Data{'4'})
                       .block(Data{1})
                       .block({})
                       .block(Data{2})
                       .block({})
                       .block({})
                       .bytes();
    struct Case {
        const char* what;
        Data package;
        std::string build;
        std::vector<std::string> files;
    };
    const std::vector<Case> cases = {
        {"negative lengths are empty values",
         negativeLengths,
         "5",
         {"BuildNO.txt", "aboutBackground.png", "hpcfg.plist", "loginBackground.png",
          "workflowBackgroud0.png"}},
        {"a name that does not decode",
         badName,
         "6",
         {"BuildNO.txt", "aboutBackground.png", "hpcfg.plist", "loginBackground.png"}},
        {"a code that does not decode",
         badCode,
         "4",
         {"BuildNO.txt", "aboutBackground.png", "hpcfg.plist", "loginBackground.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        oldTopic();
        // readTopicPackage accepts each of these packages. The expected names hold no topicIcon,
        // so the folder was replaced, not patched.
        ASSERT_TRUE(CEntTopicDataExpand::readTopicPackage(c.package));
        ASSERT_EQ(expand(c.package), 1);
        EXPECT_EQ(topicNames(folder), c.files);
        EXPECT_EQ(topicRead(folder / "BuildNO.txt"), c.build);
        // Every case carries the about block as byte 02. This checks that the blocks after the odd
        // item or marker were still read in order.
        EXPECT_EQ(topicRead(folder / "aboutBackground.png"), std::string("\x02"));
    }
}

TEST_F(TopicPackageExpandTest, MalformedPackagesChangeNothing) {
    // Each input must be refused by readTopicPackage and give 0 from expand. The old topic's
    // names, build 7 and login background must stay exactly as they were.
    const Data good = demo::TopicPackage::write(topicContents(3));
    // Cut at half the good package's length, which ends inside its contents.
    Data truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    Data beforeFifth = topicNoListPackage(4);
    // Claims 100000 items but carries only one.
    auto hugeCount = TopicBytes().i32(100000).item("qzbuildno", Data{'1'}).bytes();
    // A block length of 0x7FFFFFF0 follows one real block, far more than the bytes that remain.
    auto hugeBlock = TopicBytes().i32(0).i8(1).block(Data{1}).i32(0x7FFFFFF0).bytes();
    // One list entry whose body length is -1, with nothing after it.
    auto negativeBody = TopicBytes().i32(1).i8(1).i32(1).i32(-1).bytes();
    const std::vector<std::pair<const char*, Data>> cases = {
        {"empty", Data{}},
        {"truncated", truncated},
        {"ends before the fifth block", beforeFifth},
        {"a count beyond the data", hugeCount},
        {"a block longer than the data", hugeBlock},
        {"a negative body length", negativeBody},
    };
    for (const auto& [what, package] : cases) {
        SCOPED_TRACE(what);
        fs::remove_all(folder);
        oldTopic();
        const auto before = topicNames(folder);
        EXPECT_FALSE(CEntTopicDataExpand::readTopicPackage(package));
        EXPECT_EQ(expand(package), 0);
        EXPECT_EQ(topicNames(folder), before);
        EXPECT_EQ(topicRead(folder / "BuildNO.txt"), "7");
        EXPECT_EQ(topicRead(folder / "loginBackground.png"), "old login");
    }
}

// Target type 4 is claimed and 3 is not. The package is read from the file named by the address's
// last path segment, in the user's enterprise download folder under the temporary home.
TEST_F(TopicPackageExpandTest, ADownloadedPackageExpandsFromTheDownloadFolder) {
    CMessageInstanceObj mi;
    mi.setNEnterprisenumber(kTopicEnt);
    mi.setNTargettype(4);
    mi.setSzContent(std::string("http://127.0.0.1/topic/pkg.dat"));
    CEntTopicDataExpand expander;
    EXPECT_EQ(expander.IsCanExpandDataPackage(mi), 1);
    // Missing, then empty: nothing expands.
    EXPECT_EQ(expander.ExpandingDataPackage(mi), 0);
    const fs::path download = home.path() / "5201001/ent/1007607/download";
    fs::create_directories(download);
    // Creates an empty pkg.dat. An empty file, like a missing one, expands nothing.
    std::ofstream(download / "pkg.dat").flush();
    EXPECT_EQ(expander.ExpandingDataPackage(mi), 0);
    const Data package = demo::TopicPackage::write(topicContents(1));
    ASSERT_TRUE(FileManager::writeFile(package, (download / "pkg.dat").string(), true));
    EXPECT_EQ(expander.ExpandingDataPackage(mi), 1);
    EXPECT_EQ(topicRead(folder / "BuildNO.txt"), "42");
    mi.setNTargettype(3);
    EXPECT_EQ(expander.IsCanExpandDataPackage(mi), 0);
}

// DestoryTopic leaves only hpcfg.plist, the same configuration file every expansion in these tests
// writes.
TEST_F(TopicPackageExpandTest, DestroyingEmptiesTheFolderAndPutsTheConfigurationBack) {
    oldTopic();
    CEntTopicDataExpand::DestoryTopic(kTopicEnt);
    EXPECT_EQ(topicNames(folder), std::vector<std::string>{"hpcfg.plist"});
}

// Each login's start creates the two expanders, then registers them: the data-source
// expander first, then the topic expander, which is the order they are asked to claim a
// finished package; registering again adds nothing, and the logout empties the registry.
TEST_F(TopicPackageExpandTest, EachLoginRegistersTheDataSourceThenTheTopicExpanderOnce) {
    // Reads the internal registry afresh on each call, so every expectation sees the current list.
    auto registry = [] {
        return CDownloadManagerExpandDataPackageInternal::
            GetCDownloadManagerExpandDataPackageInternal()
                ->expanders();
    };
    // The services are given the topic expander's packageExpanders. ClearAll starts the registry
    // empty, whatever earlier tests registered.
    CTransferQueueServices services(&CEntTopicDataExpand::packageExpanders);
    CDownloadManagerExpandDataPackage::ClearAll();
    for (int login = 1; login <= 2; ++login) {
        SCOPED_TRACE(login);
        CEntDSDataExpand::InitEntDataExpand();
        CEntTopicDataExpand::InitEntTopicDataExpand();
        // Making the topic expander twice and adding twice checks that neither step duplicates an
        // entry.
        CEntTopicDataExpand::InitEntTopicDataExpand();
        EXPECT_TRUE(registry().empty()) << "made, not yet registered";
        services.addPackageExpanders();
        services.addPackageExpanders();
        const CExpandDataPackageList expected{CEntDSDataExpand::GetEntDataExpand(),
                                              CEntTopicDataExpand::GetEntTopicDataExpand()};
        EXPECT_EQ(registry(), expected);
        services.releasePackageExpanders();
        EXPECT_TRUE(registry().empty());
    }
    // After both releases, the topic expander's getter returns null.
    CEntDSDataExpand::ReleaseEntDataExpand();
    CEntTopicDataExpand::ReleaseEntTopicDataExpand();
    EXPECT_FALSE(CEntTopicDataExpand::GetEntTopicDataExpand());
}

// The check against the loopback enterprise server.
class TopicVersionCheckTest : public sqtest::SendQueueTest {
protected:
    // The build number the last check sent.
    int32_t sentBuild() {
        // Takes the last request sent with code 13967 and skips its leading fields: an i32, a guid
        // and two i32s. After the client-sense field comes the build number. With no request, the
        // expectation fails and -1 is returned.
        auto requests = enterprise.requestsFor(13967);
        EXPECT_FALSE(requests.empty());
        if (requests.empty()) return -1;
        FrameReader in(requests.back().body);
        in.i32();
        in.guid();
        in.i32();
        in.i32();
        EXPECT_EQ(in.i32(), CEnterpriseTopicUpdate::kClientSense);
        return in.i32();
    }
};

TEST_F(TopicVersionCheckTest, TheCheckSendsTheLocalBuildAndReadsTheAddress) {
    struct Case {
        const char* what;
        GatewayReply reply;
        int32_t result;
        std::string address;
    };
    const std::vector<Case> cases = {
        {"a newer package", GatewayReply::ok(FrameWriter().string("http://h/t/p.dat").take()), 1,
         "http://h/t/p.dat"},
        {"current", GatewayReply::ok(FrameWriter().string("").take()), 1, ""},
        {"not an address", GatewayReply::ok(FrameWriter().string("20260305").take()), 1, ""},
        {"a server error", GatewayReply::error(-3, "不行"), 20001, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        enterprise.clearScript();
        enterprise.script(13967, c.reply);
        // A fresh updater per case, with the address preset to "stale". An address left unchanged
        // would show the out value was never written. A reply that is not an address still gives
        // 1, with an empty address.
        auto update = std::make_shared<CEnterpriseTopicUpdate>();
        std::string address = "stale";
        std::shared_ptr<NSError> error;
        // Lets the loopback server answer while CheckTopicVersion waits for it.
        ExternalWork peerAnswers;
        EXPECT_EQ(update->CheckTopicVersion(sqtest::kEnt, 0, &address, &error), c.result);
        EXPECT_EQ(address, c.address);
    }
    // No "BuildNO.txt": the automatic check sends build 0; with one it sends its number.
    enterprise.clearScript();
    enterprise.script(13967, GatewayReply::ok(FrameWriter().string("").take()));
    CEntTopicDataExpand expander;
    {
        ExternalWork peerAnswers;
        EXPECT_EQ(expander.checkAndDownloadEnterprisenumberTopic(sqtest::kEnt), 1);
    }
    EXPECT_EQ(sentBuild(), 0);
    fs::create_directories(CEntTopicDataExpand::topicFolder(sqtest::kEnt));
    // The trailing newline is accepted: the next check sends 15.
    std::ofstream(CEntTopicDataExpand::topicFolder(sqtest::kEnt) + "/BuildNO.txt") << "15\n";
    {
        ExternalWork peerAnswers;
        EXPECT_EQ(expander.checkAndDownloadEnterprisenumberTopic(sqtest::kEnt), 1);
    }
    EXPECT_EQ(sentBuild(), 15);
    setOffline(true);
    // Offline, the check gives 10001 without reaching the scripted server.
    EXPECT_EQ(expander.checkAndDownloadEnterprisenumberTopic(sqtest::kEnt), 10001);
}

}  // namespace
