#include "CModelBaseObj.h"

#include <gtest/gtest.h>

#include <functional>

#include "CDataObj.h"
#include "CDictionaryObj.h"
#include "TestSupport.h"
#include "WireObjectTesting.h"

namespace {

// A wire data object of two fields, plugged in through its body codec.
class PointObj : public Object, public CModelBaseObjDelegate<PointObj> {
public:
    PointObj() = default;
    PointObj(int32_t x, std::string name) : m_nX(x), m_szName(std::move(name)) {}

    static void readBody(CProtocolStream& stream, std::shared_ptr<PointObj>& output) {
        auto point = std::make_shared<PointObj>();
        output = point;
        point->m_nX = stream.readInt();
        point->m_szName = stream.readString();
    }
    static void writeBody(CProtocolStream& stream, const PointObj& input) {
        stream.writeInt(input.m_nX);
        stream.writeString(input.m_szName);
    }

    int32_t m_nX = 0;
    std::optional<std::string> m_szName;
};

// An object whose class writes the same envelope with code of its own, without the
// delegate base: the list operations must call its own readObj / writeObj.
class TagObj : public Object {
public:
    static inline int s_reads = 0;
    static inline int s_writes = 0;
    static void readObj(CProtocolStream& stream, std::shared_ptr<TagObj>& output) {
        ++s_reads;
        uint32_t bodyEnd = 0;
        if (!CModelBaseObj::readEnvelopeHead(stream, bodyEnd)) return;
        output = std::make_shared<TagObj>();
        output->m_nTag = stream.readChar();
        stream.setPosition(bodyEnd);
    }
    static void writeObj(CProtocolStream& stream, const std::shared_ptr<TagObj>& input) {
        ++s_writes;
        if (!input) return CModelBaseObj::writeMissingEnvelope(stream);
        uint32_t lengthAt = CModelBaseObj::writeEnvelopeHead(stream);
        stream.writeChar(input->m_nTag);
        CModelBaseObj::patchEnvelope(stream, lengthAt);
    }
    int8_t m_nTag = 0;
};

// Point (7, "ab"): body 04+06 = 10 bytes.
constexpr const char* kPoint = "01 01 00 00 00 0A 00 00 00 07 00 00 00 02 00 00 00 61 62";

CProtocolStream streamOf(std::string_view hex) {
    return CProtocolStream(hexBytes(hex));
}

}  // namespace

TEST(CModelBaseObjTest, EnvelopeOfAnObject) {
    CProtocolStream stream;
    PointObj::writeObj(stream, std::make_shared<PointObj>(7, "ab"));
    EXPECT_EQ(toHex(stream.data()), kPoint);
    EXPECT_EQ(stream.position(), stream.length());

    stream.setPosition(0);
    std::shared_ptr<PointObj> point;
    PointObj::readObj(stream, point);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->m_nX, 7);
    EXPECT_EQ(point->m_szName, "ab");
    EXPECT_TRUE(stream.isEndPosition());
}

TEST(CModelBaseObjTest, EnvelopeOfAMissingObject) {
    CProtocolStream stream;
    PointObj::writeObj(stream, nullptr);
    CModelBaseObj::writeObj<PointObj>(stream, std::shared_ptr<PointObj>());
    EXPECT_EQ(toHex(stream.data()), "00 00 00 00 00 00 00 00 00 00");

    stream.setPosition(0);
    auto kept = std::make_shared<PointObj>(1, "kept");
    std::shared_ptr<PointObj> output = kept;
    CModelBaseObj::readObj(stream, output);
    EXPECT_EQ(output, kept);
    EXPECT_EQ(stream.position(), 5u);
}

TEST(CModelBaseObjTest, EnvelopeWithItsOwnBodyCodec) {
    CProtocolStream stream;
    auto point = std::make_shared<PointObj>(3, "x");
    CModelBaseObj::writeObj(stream, point, [](CProtocolStream& s, const PointObj& p) {
        s.writeShort(static_cast<int16_t>(p.m_nX));
    });
    EXPECT_EQ(toHex(stream.data()), "01 01 00 00 00 02 00 00 00 03 00");
    stream.setPosition(0);
    std::shared_ptr<PointObj> out;
    CModelBaseObj::readObj(stream, out, [](CProtocolStream& s, std::shared_ptr<PointObj>& o) {
        o = std::make_shared<PointObj>(s.readShort(), "");
    });
    ASSERT_TRUE(out);
    EXPECT_EQ(out->m_nX, 3);
}

TEST(CModelBaseObjTest, ReadersFollowTheBodyLength) {
    struct Case {
        const char* name;
        const char* bytes;
        bool present;
        uint32_t end;
    } cases[] = {
        {"present 0 but version 1 is present",
         "00 01 00 00 00 0A 00 00 00 07 00 00 00 02 00 00 00 61 62", true, 19},
        {"present 5 version 9", "05 09 00 00 00 0A 00 00 00 07 00 00 00 02 00 00 00 61 62", true,
         19},
        // A newer peer's extra fields: 20 bytes of body, 10 of them known.
        {"longer body is skipped",
         "01 01 00 00 00 14 00 00 00 07 00 00 00 02 00 00 00 61 62"
         " 00 00 00 00 00 00 00 00 00 00 EE",
         true, 29},
        // A body of 4 bytes whose reader takes 10: it reads into what follows and is moved
        // back to the body's end.
        {"shorter body moves back", "01 01 00 00 00 04 00 00 00 07 00 00 00 02 00 00 00 61 62",
         true, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CProtocolStream stream = streamOf(c.bytes);
        std::shared_ptr<PointObj> point;
        PointObj::readObj(stream, point);
        EXPECT_EQ(point != nullptr, c.present);
        EXPECT_EQ(stream.position(), c.end);
        if (point) {
            EXPECT_EQ(point->m_nX, 7);
        }
    }
}

TEST(CModelBaseObjTest, BadEnvelopesAreRangeErrors) {
    // A head that does not fit is refused before the body reader runs, and the stream
    // stays where it was.
    for (const char* bytes : {
             "01 01 00 00 00 0B 00 00 00 07 00 00 00 02 00 00 00 61 62",  // one past the end
             "01 01 00 00 00 FF FF FF 7F 07",                             // far past the end
             "01 01 00 00 00 FF FF FF FF 07",                             // negative length
             "01 01 00 00 00 02 00",                                      // length cut short
             "01 01 00 00",                                               // version cut short
         }) {
        SCOPED_TRACE(bytes);
        CProtocolStream stream = streamOf(bytes);
        std::shared_ptr<PointObj> point;
        EXPECT_THROW(PointObj::readObj(stream, point), RangeError);
        EXPECT_FALSE(point);
        EXPECT_EQ(stream.position(), 0u);
    }
    // A body reader that runs past the end of the data fails in its own read.
    CProtocolStream stream = streamOf("01 01 00 00 00 02 00 00 00 07 00");
    std::shared_ptr<PointObj> point;
    EXPECT_THROW(PointObj::readObj(stream, point), RangeError);
}

TEST(CModelBaseObjTest, OverlappingListsAreReadWithinEightTimesTheLength) {
    // Objects whose lists hold objects of their own kind, their lengths understated so that
    // list elements overlap (see overlappingEnvelopes): a reply that keeps the bytes passed
    // over within 8 times its length reads whole, moves back and all; one that would pass
    // more stops there with a range error, after reading no more than that.
    using wiretest::HexBody;
    struct Kind {
        const char* name;
        HexBody fields;
        std::function<void(CProtocolStream&)> read;
    };
    const Kind kinds[] = {
        {"CDataObj", HexBody().str("").str("").data({}).str(""),
         [](CProtocolStream& s) {
             std::shared_ptr<CDataObj> item;
             CDataObj::readObj(s, item);
             EXPECT_TRUE(item);
         }},
        {"CDictionaryObj", HexBody().i32(0).str("").str("").i32(0).str("").str(""),
         [](CProtocolStream& s) {
             std::shared_ptr<CDictionaryObj> item;
             CDictionaryObj::readObj(s, item);
             EXPECT_TRUE(item);
         }},
    };
    for (const Kind& kind : kinds) {
        int whole = 0, stopped = 0;
        for (int levels = 0; levels <= 24; ++levels) {
            SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(levels) + " levels");
            const auto chain = wiretest::overlappingEnvelopes(kind.fields, levels);
            CProtocolStream stream(chain.bytes);
            const uint64_t budget = 8 * uint64_t{stream.length()};
            if (chain.readCost <= budget) {
                ++whole;
                EXPECT_NO_THROW(kind.read(stream));
                EXPECT_EQ(stream.bytesRead(), chain.readCost);
            } else {
                ++stopped;
                EXPECT_THROW(kind.read(stream), RangeError);
                // At the budget, not before it: the last read or envelope that was refused
                // is a few dozen bytes at most.
                EXPECT_LE(stream.bytesRead(), budget);
                EXPECT_GT(stream.bytesRead() + 64, budget);
            }
        }
        EXPECT_GE(whole, 5);
        EXPECT_GE(stopped, 10);
    }
}

TEST(CModelBaseObjTest, ObjectArrays) {
    ObjectArray<PointObj> three{std::make_shared<PointObj>(1, "a"), nullptr,
                                std::make_shared<PointObj>(3, "")};
    CProtocolStream stream;
    CModelBaseObj::writeObjs<PointObj>(stream, three);
    EXPECT_EQ(toHex(stream.data()),
              "03 00 00 00"
              " 01 01 00 00 00 09 00 00 00 01 00 00 00 01 00 00 00 61"
              " 00 00 00 00 00"
              " 01 01 00 00 00 09 00 00 00 03 00 00 00 00 00 00 00 01");

    stream.setPosition(0);
    std::optional<ObjectArray<PointObj>> read;
    PointObj::readObjs(stream, read);
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), 2u);  // the missing middle element is dropped
    EXPECT_EQ((*read)[0]->m_nX, 1);
    EXPECT_EQ((*read)[1]->m_nX, 3);
    EXPECT_EQ((*read)[1]->m_szName, "");
    EXPECT_TRUE(stream.isEndPosition());
}

TEST(CModelBaseObjTest, MissingAndEmptyListsReadAsNoArray) {
    CProtocolStream stream;
    PointObj::writeObjs(stream, static_cast<const ObjectArray<PointObj>*>(nullptr));
    PointObj::writeObjs(stream, std::optional<ObjectArray<PointObj>>());
    PointObj::writeObjs(stream, ObjectArray<PointObj>{});
    EXPECT_EQ(toHex(stream.data()), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 01");

    stream.setPosition(0);
    std::optional<ObjectArray<PointObj>> kept = ObjectArray<PointObj>{};
    for (int i = 0; i < 3; ++i) {
        PointObj::readObjs(stream, kept);
        ASSERT_TRUE(kept.has_value());
        EXPECT_TRUE(kept->empty());
    }
    std::optional<ObjectArray<PointObj>> none;
    CProtocolStream negative = streamOf("FF FF FF FF 7A");
    CModelBaseObj::readObjs<PointObj>(negative, none);
    EXPECT_FALSE(none.has_value());
    EXPECT_TRUE(negative.isEndPosition());
}

TEST(CModelBaseObjTest, AHostileCountFailsWithoutReservingForIt) {
    // 2^31 - 1 elements announced, one present. The reader reserves only what the bytes
    // can hold and fails at the end of the data.
    CProtocolStream stream = streamOf(std::string("FF FF FF 7F ") + kPoint);
    std::optional<ObjectArray<PointObj>> out;
    EXPECT_THROW(PointObj::readObjs(stream, out), RangeError);
    EXPECT_FALSE(out.has_value());
}

TEST(CModelBaseObjTest, ListsUseAClassesOwnEnvelopeCode) {
    TagObj::s_reads = TagObj::s_writes = 0;
    auto tag = std::make_shared<TagObj>();
    tag->m_nTag = 9;
    CProtocolStream stream;
    CModelBaseObj::writeObjs<TagObj>(stream, ObjectArray<TagObj>{tag, nullptr});
    EXPECT_EQ(TagObj::s_writes, 2);
    EXPECT_EQ(toHex(stream.data()), "02 00 00 00 01 01 00 00 00 01 00 00 00 09 00 00 00 00 00");
    stream.setPosition(0);
    std::optional<ObjectArray<TagObj>> out;
    CModelBaseObj::readObjs<TagObj>(stream, out);
    EXPECT_EQ(TagObj::s_reads, 2);
    ASSERT_EQ(out->size(), 1u);
    EXPECT_EQ((*out)[0]->m_nTag, 9);
}

TEST(CModelBaseObjTest, EnvelopesNestAndPatchTheirOwnLength) {
    // An object whose body holds a list of objects: each length counts only its body.
    struct Outer {
        ObjectArray<PointObj> points;
        static void writeBody(CProtocolStream& s, const Outer& o) {
            CModelBaseObj::writeObjs<PointObj>(s, o.points);
            s.writeShort(5);
        }
        static void readBody(CProtocolStream& s, std::shared_ptr<Outer>& out) {
            out = std::make_shared<Outer>();
            std::optional<ObjectArray<PointObj>> points;
            CModelBaseObj::readObjs<PointObj>(s, points);
            if (points) out->points = *points;
        }
    };
    Outer outer{{std::make_shared<PointObj>(7, "ab")}};
    CProtocolStream stream;
    CModelBaseObj::writeObj(stream, &outer);
    EXPECT_EQ(toHex(stream.data()),
              std::string("01 01 00 00 00 19 00 00 00 01 00 00 00 ") + kPoint + " 05 00");
    stream.setPosition(0);
    std::shared_ptr<Outer> read;
    CModelBaseObj::readObj(stream, read);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->points.size(), 1u);
    EXPECT_EQ(read->points[0]->m_szName, "ab");
    EXPECT_TRUE(stream.isEndPosition());  // the unread short is skipped with the body
}

TEST(CModelBaseObjTest, DictionaryConversions) {
    auto fill = [](const PointObj& p, Dictionary& d) {
        d.set("x", p.m_nX);
        d.set("name", p.m_szName.value_or(""));
    };
    Dictionary one = CModelBaseObj::protocolObj(std::make_shared<PointObj>(4, "d"), fill);
    EXPECT_EQ(one, (Dictionary{{"x", 4}, {"name", "d"}}));
    EXPECT_TRUE(CModelBaseObj::protocolObj(std::shared_ptr<PointObj>(), fill).empty());

    ObjectArray<PointObj> points{std::make_shared<PointObj>(1, "a"), nullptr};
    Array dictionaries = CModelBaseObj::protocolObjArray(points, [](const PointObj& p) {
        return Dictionary{{"x", p.m_nX}};
    });
    ASSERT_EQ(dictionaries.size(), 2u);
    EXPECT_EQ(dictionaries[0], Value(Dictionary{{"x", 1}}));
    EXPECT_EQ(dictionaries[1], Value(Dictionary{}));
}
