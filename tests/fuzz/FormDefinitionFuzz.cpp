// Form definitions, mapping and workflow documents from the server: any text reads into a
// page (perhaps empty) with its menu and tree, and a mapping or workflow reader answers.

#include <string>
#include <string_view>

#include "CParseQZF.h"
#include "CParseXMP.h"
#include "CRichTextParse.h"
#include "FuzzTarget.h"

// Reads the bytes as a form definition with an empty second argument and checks two properties of
// the result. The same text then goes to the link-string, mapping (XMP) and workflow (QZF)
// readers, whose answers are dropped, because returning at all is what they are checked for.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CRichTextParse parser;
    auto page = parser.Parse(text, {});
    // Any text, garbage included, must still give a page with a root view and a menu. Otherwise
    // fuzzFault aborts, so the fuzzer keeps the input.
    if (!page || !page->rootViewRTAtt() || !page->m_menu()) fuzzFault("no page");
    // A text the parser reports as bad must not leave half-read controls in the page.
    if (parser.parseError() && !page->m_arCtrlAtt().empty()) fuzzFault("controls of a bad text");
    // The frame rebuild runs on every parsed page, also on ones from bad or empty texts, so it
    // must cope with a page holding no controls.
    CRichTextParse::rebuildStructureForFrameAtt(page);
    (void)CRichTextParse().ParseLinkStringAtt(text);
    (void)CParseXMP().ParseXMP(text);
    (void)CParseQZF().ParseQZF(text);
    // The return is always 0, as every target answers.
    return 0;
}

// Six seed texts: controls, containers and sections of a form, a mapping, a workflow, and an
// entity case. In that case b expands to three copies of the four-character a, 12 characters, used
// in both an attribute and an element text.
std::vector<FuzzSeed> fuzzSeeds() {
    const auto seed = [](std::string name, std::string_view text) {
        return FuzzSeed{std::move(name), Data(text.begin(), text.end())};
    };
    return {
        seed("controls",
             R"(<f t="T" q="1" onload="menu:1"><e i="a" v="le:7" onl=""/><le i="7">1</le>
<g><c c="x"/><r c="y" ch="0"/></g><s i="7" tv="A,1;B,2"><o v="1">A</o></s>
<tb fz="1:2"><dc m="6" h="x:7"/><st v="1"/></tb><mb pos="bottom"/></f>)"),
        seed("containers",
             R"(<f><panel><ls ti="1:2;a" tmp="lsitem:5"><div><e/><mb/></div></ls></panel>
<fl><r><e/><w>t</w></r></fl><n><tr t="a"><tr t="b"><lk h="x"/></tr></tr></n>
<tmp><form no="1"/><lsitem i="5" no="2"><c tkey="a"/></lsitem></tmp></f>)"),
        seed("sections",
             R"(<f><data><ds i="1" sql="a tsf_gt {0}"><p n="a" r="like" io="o"/></ds></data>
<view i="v"><s ti="a;b;" sid="x:y:z"/></view><menu><m vi="1" c="A"><s c="Save|5" pr="1"/></m></menu></f>)"),
        seed("mapping", R"(<m name="n"><qzformmappings><qzformmapping formid="f"><qzmappingkeys>
<qzmappingkey sourcekey="a"/></qzmappingkeys></qzformmapping></qzformmappings></m>)"),
        seed("workflow", R"(<w><steps><step name="a"><formid>f</formid><onload><action type="t">
<args><arg value="1"/></args></action></onload></step></steps></w>)"),
        seed(
            "entities",
            R"(<!DOCTYPE f [<!ENTITY a "aaaa"><!ENTITY b "&a;&a;&a;">]><f t="&b;"><w>&b;</w></f>)"),
    };
}
