// The form definition reader against the fixtures of tests/forms/definitions: each fixture's
// page dump equals its golden file (OBRIN_UPDATE_GOLDEN=1 rewrites them), and the cases
// where the dump alone does not show the fault.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "CExpressionSources.h"
#include "CParseQZF.h"
#include "CParseXMP.h"
#include "CRichTextParse.h"
#include "RichTextDump.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Counts up from 1000 so that random keys and ids are repeatable.
class CountingSources : public CExpressionSources {
public:
    // Hands out 1000, 1001, 1002 and so on, one per call, so the first key or id a parse draws is
    // "1000" whenever a fresh instance is installed.
    uint32_t randomUInt32() override { return m_next++; }

private:
    // Starting value of the sequence; each new CountingSources restarts from it.
    uint32_t m_next = 1000;
};

// Installs a fresh CountingSources as the shared expression source for as long as the object
// lives, then clears it. Every parse under its own scope therefore draws the same ids, which keeps
// dumps comparable with golden files.
class SourcesScope {
public:
    SourcesScope() { CExpressionSources::setShared(std::make_shared<CountingSources>()); }
    ~SourcesScope() { CExpressionSources::setShared(nullptr); }
};

// Uses OBRIN_SOURCE_DIR as the tree root when it is set, otherwise the working directory, so the
// tests also run from the source root without the variable.
fs::path definitionsDir() {
    const char* source = std::getenv("OBRIN_SOURCE_DIR");
    return fs::path(source ? source : ".") / "tests" / "forms" / "definitions";
}

// Reads in binary mode so the bytes, line endings included, compare exactly with what the golden
// update writes. A file that cannot be opened gives an empty string, not an exception.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A new parser on each call, so no error or state carries over between parses; the default modify
// block is empty.
std::shared_ptr<CRichTextFrameAtt> parse(std::string_view text,
                                         const CRichTextParse::ModifyBlock& modify = {}) {
    CRichTextParse parser;
    return parser.Parse(text, modify);
}

// Returns null past the end instead of indexing out of range, so a missing control fails the
// caller's ASSERT rather than crashing.
std::shared_ptr<CRichTextCtrlAtt> top(const CRichTextFrameAtt& page, size_t index) {
    return index < page.m_arCtrlAtt().size() ? page.m_arCtrlAtt()[index] : nullptr;
}

// Fixtures are independent and each gets its own SourcesScope, so the directory's iteration order
// does not change any dump.
TEST(RichTextParse, EveryFixtureDumpsAsItsGoldenFile) {
    // With the variable set, the golden files are rewritten and nothing is compared; only the
    // fixture count is still checked.
    const bool update = std::getenv("OBRIN_UPDATE_GOLDEN") != nullptr;
    size_t fixtures = 0;
    for (const auto& entry : fs::directory_iterator(definitionsDir())) {
        if (entry.path().extension() != ".xml") continue;
        ++fixtures;
        SourcesScope sources;
        const auto page = parse(readFile(entry.path()));
        const std::string dump = richtextdump::dump(*page);
        auto golden = entry.path();
        golden.replace_extension(".dump");
        if (update) {
            // Written in binary to match readFile; continue skips the comparison for this fixture.
            std::ofstream(golden, std::ios::binary) << dump;
            continue;
        }
        // A fixture without a golden file stops the whole test, since no comparison is possible.
        ASSERT_TRUE(fs::exists(golden)) << golden;
        EXPECT_EQ(dump, readFile(golden)) << entry.path().filename();
    }
    // Guards against a directory that exists but holds few fixtures, where the loop alone would
    // pass with nothing compared.
    EXPECT_GE(fixtures, 20u);
}

// Values written by hand from what the definitions say, for a few fixtures: the golden files
// can be rewritten from the reader, these cannot. Each row names a control by id and what its
// dump line (and, where given, the line below it) must hold.
TEST(RichTextParse, RepresentativeFixturesReadTheValuesTheirDefinitionsGive) {
    // "line" holds substrings that must appear on the control's own dump line, "below" substrings
    // for the line after it; an empty list checks nothing.
    struct Row {
        const char* fixture;
        const char* id;
        std::vector<std::string> line;
        std::vector<std::string> below;
    };
    const std::vector<Row> rows = {
        // Common attributes absent: nil, not the new attribute's defaults; a value reference
        // takes the logic expression's result.
        {"edit_defaults.xml", "e1", {"type=1 ", "k=\"answer\"", "v=\"42.000000\"",
                                     "vi=nil rd=nil na=nil q=0"}, {}},
        {"edit_defaults.xml", "e2", {"k=\"none\"", "v=nil"}, {}},
        // "l" is shown whatever "vi" says; "w" follows "vi", and without it is hidden.
        {"static_texts.xml", "l1", {"type=7 ", "v=\"Always shown\"", "vi=\"1\""}, {}},
        {"static_texts.xml", "w1", {"type=7 ", "vi=\"1\""}, {}},
        {"static_texts.xml", "w2", {"type=7 ", "vi=nil"}, {}},
        // The printer button has a fixed caption, visible and enabled.
        {"positions.xml", "bt", {"type=26 ", "c=\"蓝牙打印\"", "vi=\"1\"", "rd=\"0\""}, {}},
        // A combo's value types A,1;B,2;C,9 and its "in" of 0 choosing the first option.
        {"combos.xml", "s1", {"type=3 "}, {"tv={0:0,3:1,2:2}"}},
        {"combos.xml", "s5", {"ds=\"d1\""}, {"bk=\"key\"", "kn=\"name\""}},
        // A cascade selector's columns, modes, flag and value types A,1;B,2.
        {"containers.xml", "cs1", {"type=29 ", "ds=\"d\""},
         {"ti=\"t\"", "id=\"id\"", "pid=\"pid\"", "sm=1 cm=2 lm=3 ar=1", "tv={0:1,3:0}"}},
    };
    // Each row parses its fixture anew under its own SourcesScope, so ids drawn while reading
    // match those the golden test sees.
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.fixture) + " " + row.id);
        SourcesScope sources;
        const auto page = parse(readFile(definitionsDir() / row.fixture));
        std::istringstream dump(richtextdump::dump(*page));
        std::string line, next;
        const std::string key = std::string("i=\"") + row.id + "\"";
        // Takes the first dump line holding the text i="<id>". When none matches, getline ends
        // with an empty line, and the ASSERT below reports the missing control.
        while (std::getline(dump, line))
            if (line.find(key) != std::string::npos) break;
        ASSERT_NE(line.find(key), std::string::npos) << "no control " << row.id;
        // When the control is on the last line, next stays empty and any "below" expectation
        // fails.
        std::getline(dump, next);
        for (const auto& want : row.line) EXPECT_NE(line.find(want), std::string::npos) << want;
        for (const auto& want : row.below) EXPECT_NE(next.find(want), std::string::npos) << want;
    }
    // The combo's first option is the chosen one ("in" 0 selects index 1 after the prompt).
    SourcesScope sources;
    const std::string combos = richtextdump::dump(*parse(readFile(definitionsDir() / "combos.xml")));
    EXPECT_NE(combos.find("option \"1\"=\"One\" chosen"), std::string::npos);
}

// Each of these elements, as a direct child of the page, ORs 0x10 into the page flags: no "q"
// gives 0x10, q="1" gives 1 | 0x10 = 0x11. Inside a panel the same element leaves the flags at 0.
TEST(RichTextParse, FullScreenFlagComesFromTopLevelControlsOnly) {
    for (const char* element : {"fl", "gc", "n", "ns", "ls", "tb", "tab"}) {
        const std::string tag = std::string("<") + element + "/>";
        EXPECT_EQ(parse("<f>" + tag + "</f>")->m_nQ(), 0x10) << element;
        EXPECT_EQ(parse("<f q=\"1\">" + tag + "</f>")->m_nQ(), 0x11) << element;
        EXPECT_EQ(parse("<f><panel>" + tag + "</panel></f>")->m_nQ(), 0) << element;
    }
    // Other controls, whether containers or not, never set the full-screen bit.
    for (const char* element : {"e", "panel", "s", "cp", "mb"}) {
        EXPECT_EQ(parse(std::string("<f><") + element + "/></f>")->m_nQ(), 0) << element;
    }
}

// The text before the first ":" picks the kind, the field after it is the id, and any later field
// is dropped ("menu:12:x" gives id "12"). An unknown kind keeps its id, no ":" gives no id, and
// "cg:" gives an empty one.
TEST(RichTextParse, EventTextsSplitIntoKindAndId) {
    struct Case {
        std::optional<std::string> text;
        int type;
        std::optional<std::string> id;
    } cases[] = {
        {"menu:12:x", kRTTargetMenuItem, "12"},
        {"menu", kRTTargetNone, std::nullopt},
        {"other:5", kRTTargetNone, "5"},
        {"lk:a", kRTTargetLinkCtrl, "a"},
        {"cg:", kRTTargetPositionCtrl, ""},
        {"", kRTTargetNone, std::nullopt},
        {std::nullopt, kRTTargetNone, std::nullopt},
    };
    for (const auto& c : cases) {
        auto target = CRichTextParse::SplitEventAttribute(c.text);
        // A target object comes back even for empty or absent text; only its kind and id vary.
        ASSERT_TRUE(target);
        EXPECT_EQ(target->m_targettype(), c.type) << c.text.value_or("nil");
        EXPECT_EQ(target->m_szTargettypeid(), c.id) << c.text.value_or("nil");
    }
}

// The "le" element is not a control, so base, sum and w sit at indices 0, 1 and 2. The modify
// block sets base to "41" before sum's "le:7" is evaluated, so "$base#" reads 41 rather than the
// definition's 1.
TEST(RichTextParse, EditDefaultsReadExpressionsAfterTheModifyBlock) {
    const auto page = parse(R"(<f><le i="7">$base#</le>
        <e i="base" k="base" v="1"/><e i="sum" k="sum" v="le:7"/><w i="w" v="x">le:7</w></f>)",
                            [](const std::shared_ptr<CRichTextFrameAtt>& frame) {
                                frame->SetValueFromKey("base", "41");
                            });
    EXPECT_EQ(top(*page, 1)->m_szText(), "41");
    // The w control's text comes from its element content, kept verbatim and not evaluated; its
    // v="x" does not replace it.
    EXPECT_EQ(top(*page, 2)->m_szText(), "le:7");
}

// Covers empty text, an unclosed element, non-XML, a broken tag and a prolog without a root. Each
// must still give a complete empty page and run the modify block, so callers never test for null.
TEST(RichTextParse, MalformedTextGivesTheEmptyPageAndAnError) {
    for (const char* text : {"", "<f><e i=\"1\"></f>", "not xml at all", "<f>\n<e i='1'\n</f>",
                             "<?xml version=\"1.0\"?>"}) {
        CRichTextParse parser;
        bool modified = false;
        auto page = parser.Parse(text, [&](const auto&) { modified = true; });
        ASSERT_TRUE(page) << text;
        EXPECT_TRUE(modified) << text;
        EXPECT_TRUE(page->m_arCtrlAtt().empty()) << text;
        EXPECT_FALSE(page->m_szTitle()) << text;
        ASSERT_TRUE(page->rootViewRTAtt()) << text;
        EXPECT_TRUE(page->rootViewRTAtt()->arChildCtrlAtts()->empty()) << text;
        ASSERT_TRUE(page->m_menu()) << text;
        EXPECT_TRUE(page->m_menu()->m_arMenuitem().empty()) << text;
        EXPECT_TRUE(page->m_arVisiblemenumap().empty()) << text;
        ASSERT_TRUE(parser.parseError()) << text;
        EXPECT_FALSE(parser.parseError()->message.empty()) << text;
    }
    // The mismatched closing tag sits on the third line, so the error's line is 3.
    CRichTextParse parser;
    parser.Parse("<f>\n<e i='1'>\n</f>", {});
    ASSERT_TRUE(parser.parseError());
    EXPECT_EQ(parser.parseError()->line, 3);
    // A successful parse clears the previous error; the error belongs to the last Parse call only.
    parser.Parse("<f t='ok'/>", {});
    EXPECT_FALSE(parser.parseError());
}

// Definitions no real form approaches are refused with the parser's error before parsing:
// very many attributes on one element made the reader quadratic.
TEST(RichTextParse, OversizedDefinitionsAreRefusedBeforeParsing) {
    // withAttributes(n) writes n attributes on one element, the "i" and n-1 more;
    // withAttributes(3) gives i, a1 and a2. Each value holds "=" so that counting "=" characters
    // instead of attributes would give a different total.
    const auto withAttributes = [](size_t count) {
        std::string text = "<f t=\"T\">\n<e i=\"1\"";
        for (size_t i = 1; i < count; ++i) text += " a" + std::to_string(i) + "=\"x=y\"";
        return text + "/>\n</f>";
    };
    // Comments, text and quoted values with "=" and ">" count no attributes.
    std::string filler = "<f t=\"a=b>c\"><!-- = = = --><w>";
    // 4 << 20 is 4194304 characters of "=" in text content alone, so with the tags the text passes
    // 4 MiB. Since these "=" count no attributes, the size error is the one reported.
    filler += std::string(size_t(4) << 20, '=');
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> error;
        int line;
    };
    const Case cases[] = {
        {"256 attributes", withAttributes(256), std::nullopt, 0},
        {"257 attributes", withAttributes(257), "an element has more than 256 attributes", 2},
        {"50000 attributes", withAttributes(50000), "an element has more than 256 attributes", 2},
        {"over 4 MiB", filler + "</w></f>", "the text is longer than 4 MiB", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRichTextParse parser;
        auto page = parser.Parse(c.text, {});
        ASSERT_TRUE(page);
        if (!c.error) {
            EXPECT_FALSE(parser.parseError());
            EXPECT_EQ(page->m_arCtrlAtt().size(), 1u);
            continue;
        }
        ASSERT_TRUE(parser.parseError());
        EXPECT_EQ(parser.parseError()->message, *c.error);
        EXPECT_EQ(parser.parseError()->line, c.line);
        // A refused definition gives the same empty page as malformed text.
        EXPECT_TRUE(page->m_arCtrlAtt().empty());
    }
}

// The check is only on the dump: whether the parser rejects a document or keeps the reference
// unexpanded, the file's text "SECRET" must not reach any title, control or value.
TEST(RichTextParse, NoDefinitionReadsFilesOrExpandsEntities) {
    // The temporary directory holds the file that the entity, DTD and XInclude references point
    // at.
    TempDir dir;
    const auto secret = dir.path() / "secret.txt";
    std::ofstream(secret) << "SECRET";
    const std::string uri = "file://" + secret.string();
    const std::string texts[] = {
        // An external entity in content and in an attribute.
        "<!DOCTYPE f [<!ENTITY x SYSTEM \"" + uri + "\">]><f t=\"a\"><w i=\"w\">&x;</w></f>",
        "<!DOCTYPE f [<!ENTITY x SYSTEM \"" + uri + "\">]><f t=\"&x;\"/>",
        // An external DTD and a parameter entity.
        "<!DOCTYPE f SYSTEM \"" + uri + "\"><f t=\"a\"/>",
        "<!DOCTYPE f [<!ENTITY % p SYSTEM \"" + uri + "\"> %p;]><f t=\"a\"/>",
        // A network reference.
        "<!DOCTYPE f SYSTEM \"http://127.0.0.1:9/f.dtd\"><f t=\"a\"/>",
        "<f xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"" + uri +
            "\" parse=\"text\"/><w i=\"w\">b</w></f>",
    };
    for (const auto& text : texts) {
        CRichTextParse parser;
        auto page = parser.Parse(text, {});
        const std::string dump = richtextdump::dump(*page);
        EXPECT_EQ(dump.find("SECRET"), std::string::npos) << text;
    }
}

// a0 holds 20 characters and each of the nine later entities holds ten references to the one
// before it, so a9 would expand to 20 × 10^9 characters. It is used in the title, in content and
// in an attribute.
TEST(RichTextParse, ABillionLaughsStaysSmall) {
    std::string text = "<!DOCTYPE f [<!ENTITY a0 \"hahahahahahahahahaha\">";
    for (int i = 1; i < 10; ++i) {
        text += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) text += "&a" + std::to_string(i - 1) + ";";
        text += "\">";
    }
    text += "]><f t=\"&a9;\"><w i=\"w\">&a9;</w><e i=\"e\" v=\"&a9;\"/></f>";
    CRichTextParse parser;
    auto page = parser.Parse(text, {});
    // Whether libxml2 refuses the document or keeps the references, no text grows.
    EXPECT_LT(richtextdump::dump(*page).size(), 4096u);
}

// Both nestings are 300 deep, one of panels and one of tree rows inside a tree; each must give a
// page with an error, not deep recursion.
TEST(RichTextParse, NestingDeeperThanTheLimitIsRefused) {
    for (const char* element : {"panel", "tr"}) {
        std::string text = "<f>";
        const bool tree = std::string_view(element) == "tr";
        if (tree) text += "<n>";
        for (int i = 0; i < 300; ++i) text += std::string("<") + element + ">";
        for (int i = 0; i < 300; ++i) text += std::string("</") + element + ">";
        if (tree) text += "</n>";
        text += "</f>";
        CRichTextParse parser;
        auto page = parser.Parse(text, {});
        ASSERT_TRUE(page);
        EXPECT_TRUE(parser.parseError()) << element;
    }
    // Below the limit, nesting is read.
    std::string text = "<f>";
    for (int i = 0; i < 100; ++i) text += "<panel>";
    text += "<e i=\"deep\"/>";
    for (int i = 0; i < 100; ++i) text += "</panel>";
    text += "</f>";
    CRichTextParse parser;
    auto page = parser.Parse(text, {});
    EXPECT_FALSE(parser.parseError());
    bool found = false;
    // Walks the whole control tree; the stop flag is never set, so every control is visited and
    // the flag only accumulates.
    page->EnumRichTextCtrlAtt(
        [&](const auto& attribute, bool&) { found = found || attribute->m_szID() == "deep"; });
    EXPECT_TRUE(found);
}

// Runs without a SourcesScope, so keys come from whatever shared source is installed at the time;
// the test needs only that two parses, and two siblings in one parse, differ.
TEST(RichTextParse, TreeKeysAndQueryIdsDifferBetweenParses) {
    const char* text = "<f q=\"1\"><n><tr t=\"a\"/><tr t=\"b\"/></n></f>";
    auto keysOf = [](const CRichTextFrameAtt& page) {
        std::vector<std::string> keys;
        // Assumes the first top-level control is the tree; the cast result is used unchecked.
        auto tree = std::dynamic_pointer_cast<CMultipleGroupRTAtt>(page.m_arCtrlAtt()[0]);
        for (const auto& pair : tree->m_qdTree()->arQueue())
            keys.push_back(pair->idKey().stringValue());
        return keys;
    };
    // Flags 0x11 read the page's own (empty) menu; a page of flags 1 gets the query item.
    auto first = parse(text);
    auto second = parse(text);
    EXPECT_NE(keysOf(*first), keysOf(*second));
    EXPECT_NE(keysOf(*first)[0], keysOf(*first)[1]);
    // This page has no full-screen control, so its flags stay 1 and it gets the generated query
    // item, whose id is drawn anew on each parse.
    auto queryA = parse("<f q=\"1\"/>");
    auto queryB = parse("<f q=\"1\"/>");
    ASSERT_EQ(queryA->m_menu()->m_arMenuitem().size(), 1u);
    EXPECT_EQ(queryA->m_menu()->m_arMenuitem()[0]->m_szTitle(), "查询");
    EXPECT_NE(queryA->m_menu()->m_arMenuitem()[0]->m_szID(),
              queryB->m_menu()->m_arMenuitem()[0]->m_szID());
}

// The later "form" replaces the earlier one as the frame, so the frame's id is "second". A number
// looks up the template holding it, and a number no template holds finds nothing.
TEST(RichTextParse, TemplatesFindTheFirstOfANumber) {
    CRichTextParse parser;
    auto tmp = parser.ParseRichTextTmplate(
        "<tmp><form no=\"1\"/><lsitem i=\"a\" no=\"2\"/><form i=\"second\" no=\"3\"/></tmp>");
    ASSERT_TRUE(tmp && tmp->m_arCtrl());
    // Three child elements yield five entries here; the test fixes the count and the position of
    // the entry found below.
    ASSERT_EQ(tmp->m_arCtrl()->size(), 5u);
    EXPECT_EQ(tmp->m_frame()->m_szID(), "second");
    EXPECT_EQ(tmp->FindCtrlTemplete("8888888"), (*tmp->m_arCtrl())[1]);
    EXPECT_EQ(tmp->FindCtrlTemplete("2")->m_szID(), "a");
    EXPECT_FALSE(tmp->FindCtrlTemplete("4"));
    // A template with no "form", here alongside an unknown element, yields no template at all.
    EXPECT_FALSE(parser.ParseRichTextTmplate("<tmp><lsitem i=\"a\"/><x/></tmp>"));
    auto bare = parser.ParseRichTextTmplate("<tmp><form i=\"f\"/></tmp>");
    ASSERT_TRUE(bare);
    // A template holding only a form still parses, but its control list is null rather than empty.
    EXPECT_FALSE(bare->m_arCtrl());
}

// Items a and c have vi="1". Each visible entry keeps its position among visible items and its
// position among all items, so c gets show index 1 and menu index 2.
TEST(RichTextParse, MenuMapsTheVisibleItems) {
    CRichTextParse parser;
    std::shared_ptr<CMenuRTAtt> menu;
    CRichTextParse::VisibleMenuMapList visible;
    parser.ParseMenuAtt("<menu><a vi=\"1\" c=\"A\"/><b vi=\"0\"/><c vi=\"1\" c=\"C\"/></menu>", 0,
                        [&](const auto& m, const auto& v) {
                            menu = m;
                            visible = v;
                        });
    ASSERT_EQ(visible.size(), 2u);
    EXPECT_EQ(visible[0]->m_nShowindex(), 0);
    EXPECT_EQ(visible[0]->m_nMenuindex(), 0);
    EXPECT_EQ(visible[1]->m_nShowindex(), 1);
    EXPECT_EQ(visible[1]->m_nMenuindex(), 2);
    EXPECT_EQ(visible[1]->m_szTitle(), "C");
    // Absent, empty and unclosed menu text; whenever the callback runs for these, it gets an empty
    // menu and an empty visible list.
    for (const std::optional<std::string>& text :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("<menu>")}) {
        parser.ParseMenuAtt(text, 0, [&](const auto& m, const auto& v) {
            EXPECT_TRUE(m->m_arMenuitem().empty());
            EXPECT_TRUE(v.empty());
        });
    }
}

TEST(RichTextParse, MenuItemsAndStepsReadTheirAttributes) {
    // Items are offered only for "vi" exactly 1, read as its lowest byte.
    struct ItemCase {
        const char* attributes;
        bool offered;
    };
    // "257" is 0x101, whose lowest byte is 1, so that item is offered; "2", "0", "x" and no "vi"
    // are not.
    const ItemCase items[] = {
        {"", false}, {"vi=\"2\"", false}, {"vi=\"1\"", true}, {"vi=\"257\"", true},
        {"vi=\"0\"", false}, {"vi=\"x\"", false},
    };
    CRichTextParse parser;
    for (const auto& item : items) {
        SCOPED_TRACE(item.attributes);
        // 99 is no possible count, so a callback that never ran shows up as a mismatch.
        size_t offered = 99;
        parser.ParseMenuAtt(std::string("<menu><i c=\"A\" ") + item.attributes + "/></menu>", 0,
                            [&](const auto&, const auto& visible) { offered = visible.size(); });
        EXPECT_EQ(offered, item.offered ? 1u : 0u);
    }

    // A step's "c" is a caption and an optional time joined by "|"; "pr" is only "1".
    struct StepCase {
        const char* attributes;
        std::string caption;
        int time;
        bool partial;
    };
    // With no "|" the time is -1, and "Wait|0" gives a time of 0, not -1. "pr" set to "true" does
    // not mark a partial refresh.
    const StepCase steps[] = {
        {"c=\"Save|5\"", "Save", 5, false},
        {"c=\"Save\"", "Save", -1, false},
        {"c=\"\"", "", -1, false},
        {"", "", -1, false},
        {"c=\"Wait|0\" pr=\"1\"", "Wait", 0, true},
        {"pr=\"true\"", "", -1, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.attributes);
        std::shared_ptr<CMenuItemStep> read;
        parser.ParseMenuAtt(
            std::string("<menu><i vi=\"1\"><s op=\"7\" ") + step.attributes + "/></i></menu>",
            0, [&](const auto& menu, const auto&) {
                // at() throws if the item or step was not read, which fails the test instead of
                // reading past the end.
                read = menu->m_arMenuitem().at(0)->m_arMenuitemstep().at(0);
            });
        ASSERT_TRUE(read);
        EXPECT_EQ(read->m_nOp(), 7);
        EXPECT_EQ(read->m_szTitle(), step.caption);
        EXPECT_EQ(read->m_nTime(), step.time);
        EXPECT_EQ(read->m_bRefreshPartial(), step.partial);
    }

    // Every other step attribute, and their absence.
    std::shared_ptr<CMenuItemStep> full;
    std::shared_ptr<CMenuItemStep> bare;
    // The first step sets every attribute, the second none. "v" lands in m_szText, "vi" in m_nHide
    // and "vt" in m_saveDataType.
    parser.ParseMenuAtt(
        "<menu><i vi=\"1\"><s op=\"3\" ds=\"d1\" ds2=\"d2\" v=\"val\" dm=\"4\" st=\"5\" "
        "se=\"6\" id=\"x\" vi=\"1\" j=\"le:e\" sr=\"r\" vt=\"2\"/><s/></i></menu>",
        0, [&](const auto& menu, const auto&) {
            full = menu->m_arMenuitem().at(0)->m_arMenuitemstep().at(0);
            bare = menu->m_arMenuitem().at(0)->m_arMenuitemstep().at(1);
        });
    ASSERT_TRUE(full && bare);
    EXPECT_EQ(full->m_szDs(), "d1");
    EXPECT_EQ(full->m_szDs2(), "d2");
    EXPECT_EQ(full->m_szText(), "val");
    EXPECT_EQ(full->m_nDm(), 4);
    EXPECT_EQ(full->m_nSt(), 5);
    EXPECT_EQ(full->m_nSe(), 6);
    EXPECT_EQ(full->m_szID(), "x");
    EXPECT_EQ(full->m_nHide(), 1);
    EXPECT_EQ(full->m_szJump(), "le:e");
    EXPECT_EQ(full->m_szSr(), "r");
    EXPECT_EQ(full->m_saveDataType(), 2);
    // Absent numbers read as 0, absent texts as null, and an absent time as -1, the same as a
    // caption with no "|".
    EXPECT_EQ(bare->m_nOp(), 0);
    EXPECT_FALSE(bare->m_szDs());
    EXPECT_FALSE(bare->m_szText());
    EXPECT_FALSE(bare->m_szJump());
    EXPECT_EQ(bare->m_nDm(), 0);
    EXPECT_EQ(bare->m_nTime(), -1);
}

// Flags 1 replace the definition's menu with one generated item. Its id "1000" is the first value
// of the counting source installed just above.
TEST(RichTextParse, AQueryPageGetsOnlyTheQueryItem) {
    SourcesScope sources;
    CRichTextParse parser;
    std::shared_ptr<CMenuRTAtt> menu;
    CRichTextParse::VisibleMenuMapList visible;
    parser.ParseMenuAtt("<menu><a vi=\"1\" c=\"A\"/></menu>", 1,
                        [&](const auto& m, const auto& v) {
                            menu = m;
                            visible = v;
                        });
    ASSERT_EQ(menu->m_arMenuitem().size(), 1u);
    const auto& item = menu->m_arMenuitem()[0];
    EXPECT_EQ(item->m_szTitle(), "查询");
    EXPECT_EQ(item->m_szID(), "1000");
    ASSERT_EQ(item->m_arMenuitemstep().size(), 1u);
    const auto& step = item->m_arMenuitemstep()[0];
    // The generated item has one step: op 99, the item's title, jump "0" and no time.
    EXPECT_EQ(step->m_nOp(), 99);
    EXPECT_EQ(step->m_szTitle(), "查询");
    EXPECT_EQ(step->m_szJump(), "0");
    EXPECT_EQ(step->m_nTime(), -1);
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0]->m_szTitle(), "查询");
    // Flags 0x11 read the definition's menu.
    parser.ParseMenuAtt("<menu><a vi=\"1\" c=\"A\"/></menu>", 0x11,
                        [&](const auto& m, const auto&) { menu = m; });
    ASSERT_EQ(menu->m_arMenuitem().size(), 1u);
    EXPECT_EQ(menu->m_arMenuitem()[0]->m_szTitle(), "A");
}

// Both dumps come from the same page object, so keys drawn during parsing are identical on both
// sides; only the structure that the rebuild recreates is compared.
TEST(RichTextParse, RebuildingTwiceGivesTheSameTree) {
    // The evaluated flags may differ: the first rebuild gave full-screen controls "1".
    const std::regex flags(" shown=[01]+");
    auto page = parse(readFile(definitionsDir() / "bottom_button.xml"));
    const std::string once = std::regex_replace(richtextdump::dump(*page), flags, "");
    CRichTextParse::rebuildStructureForFrameAtt(page);
    EXPECT_EQ(std::regex_replace(richtextdump::dump(*page), flags, ""), once);
    page = parse(readFile(definitionsDir() / "structure.xml"));
    const std::string structure = std::regex_replace(richtextdump::dump(*page), flags, "");
    CRichTextParse::rebuildStructureForFrameAtt(page);
    EXPECT_EQ(std::regex_replace(richtextdump::dump(*page), flags, ""), structure);
}

// Entity references in "h" are decoded once by the XML reader, so &quot;, &amp; and &lt; become ",
// & and <. Nothing further is decoded, so the link keeps them literally.
TEST(RichTextParse, LinkStringsKeepTheirTargetExactly) {
    CRichTextParse parser;
    auto link = parser.ParseLinkStringAtt(
        "<lk h=\"qz-uiframe://a?x=&quot;1&quot;&amp;y=&lt;2\" cp=\"1\" ts=\"0\"/>");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->m_nCtrltype(), kRTCtrlLink);
    EXPECT_EQ(link->m_szLink(), "qz-uiframe://a?x=\"1\"&y=<2");
    EXPECT_TRUE(link->m_bCP());
    EXPECT_FALSE(link->m_bTS());
    // A generated link of an absent target is empty, not a placeholder text.
    auto page = parse("<f><ns i=\"n\"/><tb><dc ci=\"a\" h='say \"&amp;&lt;\"'/></tb></f>");
    auto filter = std::dynamic_pointer_cast<CMultipleFilterRTAtt>(top(*page, 0));
    ASSERT_TRUE(filter && filter->m_linkatt());
    EXPECT_FALSE(filter->m_linkatt()->m_szLink());
    auto grid = std::dynamic_pointer_cast<CTableGridRTAtt>(top(*page, 1));
    ASSERT_TRUE(grid && grid->m_arColumn().size() == 1);
    EXPECT_EQ(grid->m_arColumn()[0]->m_linkatt()->m_szLink(), "say \"&<\"");
}

TEST(RichTextParse, ListTemplateIdsLoseTheirFirstSevenCharacters) {
    struct Case {
        const char* tmp;
        std::string id;
    };
    // Seven characters are dropped, counted as characters, not bytes. "lsitem:5" gives "5", and
    // "lsit", shorter than seven, gives "".
    const Case cases[] = {
        {"lsitem:5", "5"},
        {"lsitem:", ""},
        {"lsit", ""},
        {"lsitem:模板", "模板"},
        // Seven characters of another prefix, each of three bytes, are dropped whole.
        {"列表项模板号:9", "9"},
        {"列表项模板号:码12", "码12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmp);
        CRichTextParse parser;
        auto list = std::dynamic_pointer_cast<CListRTAtt>(
            parser.ParseCtrl(std::string("<ls i=\"l\" tmp=\"") + c.tmp + "\"/>"));
        ASSERT_TRUE(list && list->m_template());
        EXPECT_EQ(list->m_template()->m_szID(), c.id);
    }
}

TEST(RichTextParse, ViewSourcesDropTheLastCharacterOfTheirColumns) {
    struct Case {
        const char* ti;
        std::vector<std::string> columns;
    };
    // The results match dropping the last character of the whole "ti" and then splitting on ";".
    // "a;b;" becomes "a;b", giving a and b; "a;b" becomes "a;", giving a and an empty column.
    const Case cases[] = {
        {"a;b;", {"a", "b"}},
        {"a;b", {"a", ""}},
        {"名称;数量;", {"名称", "数量"}},
        // Without the closing ";" the last character goes whole, never part of it.
        {"名称;数量", {"名称", "数"}},
        {"量", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ti);
        CRichTextParse parser;
        auto view = parser.ParseDataSourceViewAtt(std::string("<view i=\"v\"><s ti=\"") + c.ti +
                                                  "\"/></view>");
        ASSERT_TRUE(view && view->m_arFromdatasource().size() == 1);
        EXPECT_EQ(view->m_arFromdatasource()[0]->allOkey(), c.columns);
    }
}

TEST(RichTextParse, ChartDefaultsAtTheEndsOfTheNumberRangeDoNotOverflow) {
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        const char* l;
        int graph;
        int statistics;
    };
    // Each case is "graph:statistics". "3:2" gives 2 and 1, "0:0" gives 0 and -1.
    const Case cases[] = {
        {"3:2", 2, 1},
        {"0:0", 0, -1},
        // Numbers are read saturated; one below the smallest stays the smallest.
        {"-99999999999:-99999999999", kMin, kMin},
        {"-2147483648:-2147483648", kMin, kMin},
        {"99999999999:99999999999", std::numeric_limits<int>::max() - 1,
         std::numeric_limits<int>::max() - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.l);
        CRichTextParse parser;
        auto chart = std::dynamic_pointer_cast<CTableChartRTAtt>(
            parser.ParseCtrl(std::string("<gc i=\"c\" l=\"") + c.l + "\"/>"));
        ASSERT_TRUE(chart);
        EXPECT_EQ(chart->m_nDefaultgraph(), c.graph);
        EXPECT_EQ(chart->m_nDefaultstatistics(), c.statistics);
    }
    // The largest selected index selects nothing real: the combo box shows its placeholder.
    for (const char* in : {"2147483647", "99999999999", "-99999999999"}) {
        SCOPED_TRACE(in);
        CRichTextParse parser;
        auto combo = std::dynamic_pointer_cast<CComboBoxRTAtt>(parser.ParseCtrl(
            std::string("<s i=\"s\" in=\"") + in + "\"><o v=\"1\">A</o><o v=\"2\">B</o></s>"));
        ASSERT_TRUE(combo);
        EXPECT_EQ(combo->selectedIndex(), 0);
    }
}

TEST(RichTextParse, EveryTopLevelListNamingAnItemTemplateGetsIt) {
    // Two templates share id 5 and differ in their "no", so the number shows which of them a list
    // received.
    const auto page = parse(R"(<f><ls i="a" tmp="lsitem:5"/><ls i="b" tmp="lsitem:5"/>
        <ls i="c" tmp="lsitem:9"/><panel><ls i="d" tmp="lsitem:5"/></panel>
        <tmp><lsitem i="5" no="2"/><lsitem i="5" no="3"/></tmp></f>)");
    struct Case {
        size_t index;
        const char* className;
        std::optional<std::string> number;
    };
    // Both lists naming 5 get the first template of that id; a list naming an id the page
    // has no template for keeps its placeholder, and lists inside panels are left alone.
    const Case cases[] = {
        {0, "CListRTTmp", "2"},
        {1, "CListRTTmp", "2"},
        {2, "CRichTextTemplateBase", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const auto list = top(*page, c.index);
        ASSERT_TRUE(list && list->m_template());
        EXPECT_EQ(list->m_template()->className(), c.className);
        EXPECT_EQ(list->m_template()->m_szNo(), c.number);
    }
    // The panel's list stays the placeholder class even though the page has a template of its id.
    const auto panel = std::dynamic_pointer_cast<CPanelRTAtt>(top(*page, 3));
    ASSERT_TRUE(panel && panel->m_arCtrlatt()->size() == 1);
    EXPECT_EQ((*panel->m_arCtrlatt())[0]->m_template()->className(), "CRichTextTemplateBase");
}

TEST(RichTextParse, SectionReadersStandAlone) {
    CRichTextParse parser;
    // "sid" of "x:y:z" gives the column "z", the last field.
    auto view =
        parser.ParseDataSourceViewAtt("<view i=\"v\"><s ti=\"a;b;\" sid=\"x:y:z\"/></view>");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->m_type(), 1);
    ASSERT_EQ(view->m_arFromdatasource().size(), 1u);
    EXPECT_EQ(view->m_arFromdatasource()[0]->allOkey(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(view->m_arFromdatasource()[0]->m_szSidcol(), "z");
    // "tsf_lt" in the SQL reads as "<", so "a tsf_lt 2" becomes "a < 2". A data element with no
    // sources gives null, not an empty list.
    auto sources = parser.ParseDataSourceAtt("<data><d i=\"1\" sql=\"a tsf_lt 2\"/></data>");
    ASSERT_TRUE(sources && sources->size() == 1);
    EXPECT_EQ((*sources)[0]->m_szSQL(), "a < 2");
    EXPECT_FALSE(parser.ParseDataSourceAtt("<data/>"));
    int calls = 0;
    // The callback runs once per logic expression, with its id and statements; an empty expression
    // gives one statement whose node type is 0.
    parser.ParseLogicExpressAtt("<le i=\"3\"/>", [&](const auto& id, const auto& statements) {
        ++calls;
        EXPECT_EQ(id, "3");
        ASSERT_EQ(statements->size(), 1u);
        EXPECT_EQ((*statements)[0]->m_expressnode()->m_expressnodetype(), 0);
    });
    EXPECT_EQ(calls, 1);
    auto control = parser.ParseCtrl("<s i=\"x\"><o v=\"1\">A</o></s>");
    ASSERT_TRUE(control);
    EXPECT_EQ(control->className(), "CComboBoxRTAtt");
    // "cld" and an unknown element both give no control.
    EXPECT_FALSE(parser.ParseCtrl("<cld/>"));
    EXPECT_FALSE(parser.ParseCtrl("<x/>"));
}

TEST(ParseXMP, ReadsMappingsAndKeys) {
    CParseXMP reader;
    // Of the two formmapping elements, the form and source ids come from the first, so the
    // "ignored" one changes nothing. A key with only "sourcekey" is still listed, making three.
    EXPECT_TRUE(reader.ParseXMP(R"(<mapping name="m" id="1" crteatorid="u">
        <qzformmappings>
          <qzformmapping formid="F" datasourceid="D">
            <qzmappingkeys>
              <qzmappingkey sourcekey="a" desckey="A" mappingtype="1"/>
              <qzmappingkey sourcekey="b" desckey="B"/>
              <qzmappingkey sourcekey="c"/>
            </qzmappingkeys>
          </qzformmapping>
          <qzformmapping formid="ignored"/>
        </qzformmappings>
      </mapping>)"));
    const auto& mapping = *reader.m_mapping();
    EXPECT_EQ(mapping.szName(), "m");
    EXPECT_EQ(mapping.szCrteatorid(), "u");
    EXPECT_EQ(mapping.szFormid(), "F");
    EXPECT_EQ(mapping.szDatasourceid(), "D");
    ASSERT_EQ(mapping.arMappingkeys().size(), 3u);
    EXPECT_EQ(mapping.arMappingkeys()[1]->szDesckey(), "B");
    EXPECT_EQ(mapping.arMappingkeys()[0]->szMappingtype(), "1");
    EXPECT_TRUE(mapping.arKeymappings().empty());

    // A second parse replaces the mapping: with no formmapping, both ids are null and only the key
    // mappings are filled.
    EXPECT_TRUE(reader.ParseXMP(
        "<m><keymappings><keymapping sourcekey=\"s\" desckey=\"d\"/></keymappings></m>"));
    EXPECT_FALSE(reader.m_mapping()->szFormid());
    EXPECT_FALSE(reader.m_mapping()->szDatasourceid());
    ASSERT_EQ(reader.m_mapping()->arKeymappings().size(), 1u);
    EXPECT_EQ(reader.m_mapping()->arKeymappings()[0]->szDesckey(), "d");

    // After a failed parse the mapping still exists but has no name, so nothing from the earlier
    // parse remains visible.
    EXPECT_FALSE(reader.ParseXMP("<m name=\"x\">"));
    EXPECT_FALSE(reader.m_mapping()->szName());
}

TEST(ParseQZF, ReadsStepsWithTheirActions) {
    CParseQZF reader;
    // Three step elements give two steps, with "first" at index 0; the step named "empty" is not
    // among them. Of the two formid elements, the first is kept.
    EXPECT_TRUE(reader.ParseQZF(R"(<wf name="W" id="1" crteatorid="u" keyword="k" iconurl="i"
          workflowtypeid="t" description="d">
        <steps>
          <step name="empty" id="0" status="s"/>
          <step name="first" status="1" stepstate="2" id="10">
            <submitters><submitter id="a"/><submitter id="b"/></submitters>
            <formid>F1</formid><formid>F2</formid>
            <transfer><conditions><condition nextstepname="second"/></conditions></transfer>
            <onload><action type="load" name="L"><args><arg type="x" value="1"/><arg type="y" value="2"/></args></action></onload>
            <oncomplete><action type="done" name="C"/></oncomplete>
          </step>
          <step name="second"><oncomplete><action type="t"><args><arg value="3"/></args></action></oncomplete></step>
        </steps>
      </wf>)"));
    const auto& workflow = *reader.m_workflow();
    EXPECT_EQ(workflow.szName(), "W");
    EXPECT_EQ(workflow.szDescription(), "d");
    ASSERT_EQ(workflow.arSteps().size(), 2u);
    const auto& first = *workflow.arSteps()[0];
    EXPECT_EQ(first.szName(), "first");
    EXPECT_EQ(first.szStepstate(), "2");
    EXPECT_EQ(first.szFormid(), "F1");
    EXPECT_FALSE(first.szDescription());
    ASSERT_EQ(first.arSubmitters().size(), 2u);
    EXPECT_EQ(first.arSubmitters()[1]->szId(), "b");
    ASSERT_EQ(first.arConditions().size(), 1u);
    EXPECT_EQ(first.arConditions()[0]->szNextstepname(), "second");
    EXPECT_EQ(first.szOnloadactiontype(), "load");
    EXPECT_EQ(first.szOnCompleteactiontype(), "done");
    EXPECT_EQ(first.szOnCompleteactionname(), "C");
    ASSERT_EQ(first.arOnloadargs().size(), 2u);
    EXPECT_EQ(first.arOnloadargs()[1]->szValue(), "2");
    // Args are kept per event: the first step's oncomplete action has none though its onload has
    // two, and the second step has only oncomplete args.
    EXPECT_TRUE(first.arOncompleteargs().empty());
    const auto& second = *workflow.arSteps()[1];
    EXPECT_TRUE(second.arOnloadargs().empty());
    ASSERT_EQ(second.arOncompleteargs().size(), 1u);
    EXPECT_FALSE(second.szOnloadactiontype());

    // An unclosed root fails, and the workflow afterwards holds no steps.
    EXPECT_FALSE(reader.ParseQZF("<wf"));
    EXPECT_TRUE(reader.m_workflow()->arSteps().empty());
}

}  // namespace

namespace {

// Every fixture, mutated a fixed number of times with a fixed seed (bytes changed, spans cut
// or repeated), still reads into a page: any text yields a model, never a crash.
TEST(RichTextParse, MutatedFixturesStillGiveAPage) {
    // A fixed seed makes the edit sequence repeatable. The directory's iteration order is
    // unspecified, though, so which fixture receives which edits can vary between file systems.
    std::mt19937 random(20261212);
    size_t pages = 0;
    for (const auto& entry : fs::directory_iterator(definitionsDir())) {
        if (entry.path().extension() != ".xml") continue;
        const std::string original = readFile(entry.path());
        // Sixty variants per fixture. With the at least 20 fixtures the golden test requires, that
        // is 1200 parses, above the 1000 checked at the end.
        for (int round = 0; round < 60; ++round) {
            std::string text = original;
            // One to four edits per variant. An erase can empty the text, which ends the edits
            // early because positions are taken modulo its size.
            const int edits = 1 + static_cast<int>(random() % 4);
            for (int edit = 0; edit < edits && !text.empty(); ++edit) {
                const size_t at = random() % text.size();
                // Spans run from 1 to 24 bytes and are clipped at the end of the text, so erase
                // and substr never pass it.
                const size_t span = std::min<size_t>(1 + random() % 24, text.size() - at);
                switch (random() % 4) {
                    case 0:
                        // The 13 characters are XML and separator syntax, so edits reach the tag,
                        // attribute and split paths more often than random bytes would.
                        text[at] = static_cast<char>("<>/=\"':;&,|x0"[random() % 13]);
                        break;
                    case 1:
                        text.erase(at, span);
                        break;
                    case 2:
                        text.insert(at, text.substr(at, span));
                        break;
                    default:
                        // Any byte, including NUL and invalid UTF-8.
                        text[at] = static_cast<char>(random() % 256);
                        break;
                }
            }
            SourcesScope sources;
            CRichTextParse parser;
            auto page = parser.Parse(text, {});
            // Even mutated text must give a page with a root view and a menu, as the
            // malformed-text test requires.
            ASSERT_TRUE(page && page->rootViewRTAtt() && page->m_menu());
            (void)richtextdump::dump(*page);
            // The dump's output is discarded; producing it walks the whole model read from the
            // mutated text.
            ++pages;
        }
    }
    EXPECT_GT(pages, 1000u);
}

}  // namespace
