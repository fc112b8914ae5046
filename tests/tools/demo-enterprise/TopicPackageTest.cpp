// The topic package the demo enterprise offers: written by its package writer and read back
// with a plain reader of the package layout (item codes, the five blocks before the tiles, six
// tiles), offered by the topic check to a client with an older build only.

#include <gtest/gtest.h>

#include "CGWService.h"
#include "DemoEnterpriseTestSupport.h"
#include "Encoding.h"
#include "GatewayPeer.h"
#include "TopicPackage.h"

using namespace demotest;

namespace {

// The two parts the layout holds, in file order: code and name pairs of the present items, then
// the data blocks.
struct ReadPackage {
    std::vector<std::pair<std::string, std::string>> items;
    std::vector<Data> blocks;
};

// A reader of the layout, written from it alone: the item list, then data blocks to the end.
ReadPackage readPackage(const Data& bytes) {
    ReadPackage package;
    FrameReader in(bytes);
    // A count of zero or less is followed by one byte, which is skipped; the item loop then reads
    // nothing.
    const int32_t count = in.i32();
    if (count <= 0) in.u8();
    // A text is a 32-bit length and that many GB18030 bytes. A length of zero or less means an
    // empty text followed by one byte, consumed here. Undecodable bytes turn into a visible marker
    // text.
    auto text = [&](FrameReader& r) {
        const int32_t length = r.i32();
        if (length <= 0) {
            r.u8();
            return std::string();
        }
        const Data raw = r.raw(static_cast<size_t>(length));
        return decodeText(raw.data(), raw.size(), TextEncoding::GB18030).value_or("<undecodable>");
    };
    for (int32_t i = 0; i < count; ++i) {
        // Both a zero present byte and a zero version mark an absent item: it has no body and adds
        // no pair.
        const uint8_t present = in.u8();
        const int32_t version = in.i32();
        if (present == 0 && version == 0) continue;
        // A present item has a length-prefixed body: a 32-bit value that is skipped, then the code
        // text, then the name text.
        const int32_t length = in.i32();
        const Data body = in.raw(static_cast<size_t>(length));
        FrameReader item(body);
        item.i32();
        std::string code = text(item);
        std::string name = text(item);
        package.items.emplace_back(std::move(code), std::move(name));
    }
    // Blocks run to the end. A positive length is followed by that many bytes; otherwise the byte
    // 0x30 must follow and the block reads as empty, which is how blocks 1 and 3 come back below.
    while (!in.atEnd()) {
        const int32_t length = in.i32();
        if (length <= 0) {
            EXPECT_EQ(in.u8(), 0x30);
            package.blocks.emplace_back();
            continue;
        }
        package.blocks.push_back(in.raw(static_cast<size_t>(length)));
    }
    return package;
}

// Requires more than eight bytes in all but checks only the first four signature bytes.
bool isPNG(const Data& bytes) {
    return bytes.size() > 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' &&
           bytes[3] == 'G';
}

TEST(TopicPackage, WhatTheWriterWritesReadsBackAsTheLayoutSays) {
    demo::TopicPackageContents contents;
    contents.build = 2;
    contents.published = "12/01/2026 08:00:00";
    // The writer joins these pairs into one item, each as "code,value" with ";" between pairs, as
    // the expected qzworkflowlogos text below shows.
    contents.logos = {{"storevisit", "0"}, {"orderentry", "1"}};
    contents.loginBackground = demo::demoPicture(32, 48, 0x102030, 0x405060, 0xFFFFFF);
    contents.aboutBackground = demo::demoPicture(32, 48, 0x203040, 0x506070, 0xFFFFFF);
    for (int i = 0; i < 6; ++i)
        contents.tiles.push_back(demo::demoPicture(12, 12, 0x100000u * (i + 1), 0, 0xFFFFFF));
    contents.extraItems = {{"qzremark", "演示主题"}};

    const ReadPackage package = readPackage(demo::TopicPackage::write(contents));
    // The writer's own items come first in this order, with the extra items after them.
    EXPECT_EQ(package.items, (std::vector<std::pair<std::string, std::string>>{
                                 {"qzbuildno", "2"},
                                 {"qzlastupdatetime", "12/01/2026 08:00:00"},
                                 {"qzworkflowlogos", "storevisit,0;orderentry,1"},
                                 {"qzremark", "演示主题"}}));
    // Ten blocks in all: login background, an empty block, about background, another empty block,
    // then the six tiles.
    ASSERT_EQ(package.blocks.size(), 10u);
    EXPECT_EQ(package.blocks[0], contents.loginBackground);
    EXPECT_TRUE(package.blocks[1].empty());
    EXPECT_EQ(package.blocks[2], contents.aboutBackground);
    EXPECT_TRUE(package.blocks[3].empty());
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_TRUE(isPNG(package.blocks[4 + i])) << i;
        EXPECT_EQ(package.blocks[4 + i], contents.tiles[i]);
    }
    // With a seventh tile the writer throws invalid_argument.
    contents.tiles.push_back(contents.tiles.front());
    EXPECT_THROW(demo::TopicPackage::write(contents), std::invalid_argument);
}

TEST_F(DemoEnterpriseTest, TheTopicCheckOffersBuildTwoToAnOlderClientOnly) {
    ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1);
    // Builds 0 and 1 are older than the offered build 2 and receive the package address; build 2
    // receives none.
    for (const auto& [build, offered] :
         {std::pair{0, true}, std::pair{1, true}, std::pair{2, false}}) {
        SCOPED_TRACE(build);
        auto service = CGWService::initWithSocketChannel("127.0.0.1", server->enterprisePort());
        std::optional<std::string> address;
        CGWService::ErrorPtr error;
        ASSERT_EQ(service->CheckTopicVersion(context()->m_sessionid(), kSalesNumber,
                                             kDemoEnterprise, 2, 5, build, &address, &error),
                  1);
        // An absent address and an empty one both count as not offered, since value_or turns
        // absent into "".
        EXPECT_EQ(address.value_or(""), offered ? server->topicURL() : "");
    }
    // The offered address must lie under the server's HTTP base, on a /topic/ path.
    EXPECT_NE(server->topicURL().find(server->httpBase() + "/topic/"), std::string::npos);
}

}  // namespace
