/*
 * Turns the XML text of a form page into a tree of control attribute objects, together with the
 * page's data sources, logic expressions, templates and menu. Parse builds a fresh frame in
 * m_curFrameAtt and hands the document root to a Reader. The Reader's ParseCtrl maps each element
 * name to a control type and an element reader; ParseCtrlRTAtt applies the common attributes first
 * and the element's own after them. Once the root's children are read, Parse sets the full-screen
 * flag, installs templates, regroups controls into panels, runs the caller's block, fills edit
 * defaults from logic expressions and builds the menu last. Errors go to m_error, and nesting is
 * bounded by kMaxDepth through one shared depth counter.
 */
#include "CRichTextParse.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

#include "CExpressionSources.h"
#include "CRichTextCtrlTypes.h"
#include "CRichTextLogicExpress.h"
#include "NSStringExtend.h"
#include "RichTextXml.h"
#include "Text.h"
#include "Value.h"

using namespace richtextxml;
using text::componentsSeparatedByString;

namespace {

using Attribute = std::shared_ptr<CRichTextCtrlAtt>;
using OptText = std::optional<std::string>;

template <class T>
std::shared_ptr<T> as(const Attribute& attribute) {
    // Yields null when the attribute is not a T. The element readers use the result without a null
    // check, so each table entry's reader must match the class that newAttributeForType makes for
    // that entry's type.
    return std::dynamic_pointer_cast<T>(attribute);
}

bool isEmpty(const OptText& text) {
    // An absent attribute and an empty one count alike here; many readers skip both.
    return !text || text->empty();
}

bool boolAttribute(const xmlNode* element, const char* name) {
    // True only when the attribute is present and Value reads it as true; an absent attribute
    // gives false.
    auto value = attribute(element, name);
    return value && Value(*value).boolValue();
}

// A number of a definition moved by one, held at the ends of the range: numbers are read
// saturated, and one step past either end must not overflow.
int plusOne(int value) {
    // Example: 5 becomes 6, while INT_MAX stays INT_MAX instead of wrapping.
    return value == std::numeric_limits<int>::max() ? value : value + 1;
}
int minusOne(int value) {
    return value == std::numeric_limits<int>::min() ? value : value - 1;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    // substr stops at the text's end, so a text shorter than the prefix simply compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

// "A,1;B,2": the letter gives the key (A 0, B 3, others 2), the digit the value through the
// table. Parts without "," or with a digit the table does not take are skipped.
RTNumberMap readKvTypes(
    const std::string& text,
    const std::function<std::optional<int>(const std::string& digit)>& valueOf) {
    // RTNumberMap is filled as a list of key/value pairs in first-seen order.
    RTNumberMap map;
    for (const std::string& part : componentsSeparatedByString(text, ";")) {
        auto pieces = componentsSeparatedByString(part, ",");
        if (pieces.size() < 2) continue;
        // The table may refuse a digit by returning nothing; the cascade selector's table refuses
        // everything but "1" and "2".
        auto value = valueOf(pieces[1]);
        if (!value) continue;
        // Any other letter, the empty one included, maps to 2, so "C,1" and "X,1" write the same
        // key. Example with the combo table: "A,1;B,2;X,9" gives 0→0, 3→1, 2→2.
        int key = pieces[0] == "A" ? 0 : pieces[0] == "B" ? 3 : 2;
        // A repeated key overwrites its value in place, so "A,1;A,2" keeps one entry for key 0 at
        // its first position, holding the second value.
        auto found = std::find_if(map.begin(), map.end(),
                                  [key](const auto& entry) { return entry.first == key; });
        if (found != map.end()) {
            found->second = *value;
        } else {
            map.emplace_back(key, *value);
        }
    }
    return map;
}

// "sc": exactly "0" is no scan list; otherwise the ";"-parts (none when absent or empty).
std::optional<RTTextList> readScanList(const xmlNode* element) {
    auto sc = attribute(element, "sc");
    // An absent "sc" compares unequal to "0", so absent and empty both yield an empty list rather
    // than no list.
    if (sc == "0") return std::nullopt;
    RTTextList list;
    if (!isEmpty(sc)) list = componentsSeparatedByString(*sc, ";");
    return list;
}

std::shared_ptr<CGroupSearchAtt> readGroupSearch(const xmlNode* element) {
    auto gn = attribute(element, "gn");
    // An absent or empty "gn" gives no group search at all.
    return isEmpty(gn) ? nullptr : CGroupSearchAtt::initWithProtocolStr(gn);
}

// A link attribute made directly, as an "lk" element with only "h", "cp" 1 and "ts" would
// read: every common field nil, the target kept exactly as written.
std::shared_ptr<CStaticTextRTAtt> generatedLink(const OptText& target, const OptText& ts) {
    auto link = std::make_shared<CStaticTextRTAtt>();
    link->setM_nCtrltype(kRTCtrlLink);
    link->setM_szVisible(std::nullopt);
    link->setM_szDisable(std::nullopt);
    link->setM_szNA(std::nullopt);
    link->setM_szLink(target);
    link->setM_bCP(true);
    // An absent "ts" reads as "0"; any non-zero integer turns TS on. Chart sub-links and grid
    // columns pass "0" themselves, so their links never have it.
    link->setM_bTS(Value(ts.value_or("0")).intValue() != 0);
    return link;
}

bool isPanel(const CRichTextCtrlAtt& attribute) {
    // Used by the regrouping step to keep panels as entries of their own.
    return dynamic_cast<const CPanelRTAtt*>(&attribute) != nullptr;
}

// Top-level controls that make a page full-screen.
bool setsFullScreenFlag(int type) {
    return CRichTextCtrlTypes::isFullScreenType(type);
}

// Bit ORed into the page's q when a top-level control is of a full-screen type.
constexpr int kFullScreenPageFlag = 0x10;
// A page whose q equals exactly this value gets the single built-in query menu instead of its menu
// element.
constexpr int kQueryPageFlags = 1;
// Operation number given to the built-in query step.
constexpr int kQueryOp = 99;
constexpr const char* kQueryCaption = "查询";
constexpr const char* kBluetoothCaption = "蓝牙打印";
constexpr size_t kListTemplatePrefixLength = 7;  // "lsitem:"

}  // namespace

// The readers of one parse: the document being read and the page being built.
struct CRichTextParse::Reader {
    using OwnReader = void (Reader::*)(const Attribute&, const xmlNode*);

    // The parser whose m_error collects failures and whose m_curFrameAtt the list and fold readers
    // attach their rebuilt views to.
    CRichTextParse& parser;
    // Root element of the document being read; null when reading failed or no document was given.
    const xmlNode* root = nullptr;
    // Nesting count shared by ParseCtrlRTAtt and readTree. Each entry increments it and every exit
    // decrements it, so siblings do not add up; only the chain of open ancestors counts.
    int depth = 0;

    // ---- Control elements ---------------------------------------------------------------

    Attribute ParseCtrl(const xmlNode* element) {
        // Null input and non-element nodes such as text or comments yield no control.
        if (!element || element->type != XML_ELEMENT_NODE) return nullptr;
        struct Entry {
            const char* name;
            int type;
            OwnReader reader;
        };
        // Names are matched in order and the first match wins. Entries without a reader get only
        // the common attributes.
        static const Entry kElements[] = {
            {"e", kRTCtrlEdit, &Reader::ParseEditRTAtt},
            {"t", kRTCtrlEditArea, &Reader::ParseEditAreaRTAtt},
            {"s", kRTCtrlComboBox, &Reader::ParseComboRTAtt},
            {"am", kRTCtrlDownload, nullptr},
            {"g", kRTCtrlCheckGroup, &Reader::ParseGroupRTAtt},
            {"i", kRTCtrlImage, &Reader::ParseImageRTAtt},
            {"l", kRTCtrlStaticText, &Reader::ParsePureTextRTAtt},
            {"w", kRTCtrlStaticText, &Reader::ParseStaticRTAtt},
            {"gc", kRTCtrlTableChart, &Reader::ParseTableChartRTAtt},
            {"lk", kRTCtrlLink, &Reader::ParseLinkRTAtt},
            {"n", kRTCtrlMultipleGroup, &Reader::ParseMulGroupRTAtt},
            {"stat", kRTCtrlStatistics, &Reader::ParseStatisticsRTAtt},
            {"date", kRTCtrlDateTimer, &Reader::ParseDateTimerRTAtt},
            {"ns", kRTCtrlMultipleFilter, &Reader::ParseMultipleFilterRTAtt},
            {"ls", kRTCtrlList, &Reader::ParseListRTAtt},
            {"cp", kRTCtrlTakePhoto, &Reader::ParseTakePhotoRTAtt},
            {"tb", kRTCtrlTableGrid, &Reader::ParseTableGridRTAtt},
            {"em", kRTCtrlPreview, nullptr},
            {"cld", 0, nullptr},  // a calendar: read as nothing
            {"cg", kRTCtrlPosition, &Reader::ParsePositionRTAtt},
            {"panel", kRTCtrlPanel, &Reader::ParsePanelRTAtt},
            {"tab", kRTCtrlTab, &Reader::ParseTabRTAtt},
            {"fl", kRTCtrlFoldList, &Reader::ParseFoldListRTAtt},
            {"rc", kRTCtrlRecord, &Reader::ParseRecordRTAtt},
            {"ce", kRTCtrlBarCode, &Reader::ParseBarCodeRTAtt},
            {"bluetooth", kRTCtrlBluetooth, &Reader::ParseBTPrintRTAtt},
            {"d", kRTCtrlDial, &Reader::ParseDialRTAtt},
            {"sms", kRTCtrlSMS, &Reader::ParseSMSRTAtt},
            {"cs", kRTCtrlCascadeSelector, &Reader::ParseCascadeSelectorRTAtt},
            {"mb", kRTCtrlButton, &Reader::ParseButtonRTAtt},
        };
        for (const Entry& entry : kElements) {
            if (isNamed(element, entry.name))
                return ParseCtrlRTAtt(entry.type, element, entry.reader);
        }
        return nullptr;
    }

    // The common part of every control element: the attribute of the type's class with the
    // common attributes, then the element's own.
    Attribute ParseCtrlRTAtt(int type, const xmlNode* element, OwnReader own) {
        // A type with no attribute class returns null before the counter moves, so no depth error
        // is recorded for it.
        Attribute attribute = CRichTextCtrlTypes::newAttributeForType(type);
        if (!attribute) return nullptr;
        // The counter is raised before the check: when depth already equals kMaxDepth, the next
        // nested control is refused and the count restored. The refused element and its whole
        // subtree are dropped as null, which readControls skips.
        if (++depth > kMaxDepth) {
            --depth;
            refuseDepth(element);
            return nullptr;
        }
        // The type is set from the table rather than left to the class, because one class serves
        // several names; "l" and "w" both make static text.
        attribute->setM_nCtrltype(type);
        // Common attributes come first because some own readers build on them: Position and Record
        // read the text taken from "v", while static text replaces that text with the element's
        // content.
        ParseCtrlCommonAtt(attribute, element);
        if (own) (this->*own)(attribute, element);
        --depth;
        return attribute;
    }

    void refuseDepth(const xmlNode* element) {
        // The first error wins: a read error or an earlier depth error already held is kept.
        if (!parser.m_error) {
            parser.m_error = CRichTextParseError{
                element ? static_cast<int>(xmlGetLineNo(element)) : 0,
                "controls are nested deeper than " + std::to_string(kMaxDepth) + " levels"};
        }
    }

    static void ParseCtrlCommonAtt(const Attribute& attribute, const xmlNode* element) {
        CRichTextCtrlAtt& att = *attribute;
        att.setM_szID(richtextxml::attribute(element, "i"));
        att.setM_nQ(intAttribute(element, "q"));
        att.setM_szTitle(richtextxml::attribute(element, "c"));
        att.setM_szText(richtextxml::attribute(element, "v"));
        att.setM_szKey(richtextxml::attribute(element, "k"));
        att.setM_szVisible(richtextxml::attribute(element, "vi"));
        att.setM_szDisable(richtextxml::attribute(element, "rd"));
        att.setM_szNA(richtextxml::attribute(element, "na"));
        // Starts from whatever event bits the attribute already carries and only adds bits for the
        // handlers found.
        int events = att.m_nEvent();
        // onchange and onclick count only with a non-empty value, while onl, onf and onvaluechange
        // count when merely present. An empty value splits into fewer than two parts, so it yields
        // a target with no type.
        if (auto text = richtextxml::attribute(element, "onchange"); !isEmpty(text)) {
            events |= kRTEventChange;
            att.setM_onchangeeventtarget(SplitEventAttribute(text));
        }
        if (auto text = richtextxml::attribute(element, "onclick"); !isEmpty(text)) {
            events |= kRTEventClick;
            att.setM_onclickeventtarget(SplitEventAttribute(text));
        }
        if (auto text = richtextxml::attribute(element, "onl")) {
            events |= kRTEventSpecial1;
            att.setM_onspecial1eventtarget(SplitEventAttribute(text));
        }
        if (auto text = richtextxml::attribute(element, "onf")) {
            events |= kRTEventF;
            att.setM_onf(SplitEventAttribute(text));
        }
        if (auto text = richtextxml::attribute(element, "onvaluechange")) {
            events |= kRTEventValueChange;
            att.setM_onvaluechange(SplitEventAttribute(text));
        }
        att.setM_nEvent(events);
    }

    // Reads the element children that are controls; other elements are skipped.
    CRichTextCtrlAttList readControls(const xmlNode* parent) {
        // Children keep their order; elements that ParseCtrl refuses, including those past the
        // depth limit, are dropped.
        CRichTextCtrlAttList list;
        for (const xmlNode* child : elements(parent))
            if (auto attribute = ParseCtrl(child)) list.push_back(std::move(attribute));
        return list;
    }

    // ---- Own attributes of each element ---------------------------------------------------

    void ParseEditRTAtt(const Attribute& attribute, const xmlNode* element) {
        auto edit = as<CEditRTAtt>(attribute);
        edit->setM_nMaxlength(intAttribute(element, "m"));
        edit->setM_szFoucus(richtextxml::attribute(element, "focus"));
        edit->setM_szNumtype(richtextxml::attribute(element, "l"));
    }

    void ParseEditAreaRTAtt(const Attribute& attribute, const xmlNode* element) {
        as<CEditAreaRTAtt>(attribute)->setM_nMaxlength(intAttribute(element, "m"));
    }

    void ParseComboRTAtt(const Attribute& attribute, const xmlNode* element) {
        auto combo = as<CComboBoxRTAtt>(attribute);
        // Digit mapping for combo types: "1"→0, "2"→1, anything else→2, so no entry is ever
        // refused here.
        if (auto tv = richtextxml::attribute(element, "tv"); !isEmpty(tv)) {
            combo->setM_dicKvoptype(readKvTypes(*tv, [](const std::string& digit) {
                return std::optional<int>(digit == "1" ? 0 : digit == "2" ? 1 : 2);
            }));
        }
        // Every element child becomes an option, whatever its name; its "v" is the key and its
        // text content the shown text.
        auto children = elements(element);
        if (!children.empty()) {
            CDropDownList entries;
            for (const xmlNode* child : children) {
                entries.push_back(CDropDownListKv::initWithKey(richtextxml::attribute(child, "v"),
                                                               elementText(child)));
            }
            // A second list of copyWithZone copies is stored as the original options next to the
            // working list.
            CDropDownList originals;
            for (const auto& entry : entries) originals.push_back(entry->copyWithZone());
            combo->setM_arOrigdropdownlist(std::move(originals));
            combo->setM_arDropdownlist(std::move(entries));
            auto in = richtextxml::attribute(element, "in");
            // The selection is -1 without "in". A non-negative n is moved up by one, so in="0"
            // gives 1 and in="2" gives 3; a negative n is kept, so in="-1" stays -1. Without
            // option children the index is never set.
            int selected = -1;
            if (!isEmpty(in)) {
                int n = Value(*in).intValue();
                selected = n >= 0 ? plusOne(n) : n;
            }
            combo->setM_nSelectedindex(selected);
        }
        combo->setM_szDs(richtextxml::attribute(element, "ds"));
        // "bk" and "kn" are read only when a data source "ds" is named.
        if (!isEmpty(combo->m_szDs())) {
            combo->setM_bk(richtextxml::attribute(element, "bk"));
            combo->setM_kn(richtextxml::attribute(element, "kn"));
        }
    }

    void ParseGroupRTAtt(const Attribute& attribute, const xmlNode* element) {
        auto group = as<CSelectGroupRTAtt>(attribute);
        auto children = elements(element);
        // Without children the group keeps the type and items it was made with.
        if (children.empty()) return;
        std::vector<std::shared_ptr<CSelectListKV>> items;
        for (const xmlNode* child : children) {
            // Each child resets the type, so the last child decides: a final "r" makes a radio
            // group, any other name a check group.
            group->setM_nCtrltype(isNamed(child, "r") ? kRTCtrlRadioGroup : kRTCtrlCheckGroup);
            auto item = CSelectListKV::initWithKey("", attributeText(child, "c"));
            auto ch = richtextxml::attribute(child, "ch");
            // A missing "ch" counts as checked; when present, only exactly "1" checks. Example:
            // ch="0" or ch="true" both leave the item unchecked.
            item->setM_bCheck(!ch || *ch == "1");
            items.push_back(std::move(item));
        }
        group->setM_arSlkv(std::move(items));
    }

    void ParseImageRTAtt(const Attribute& attribute, const xmlNode* element) {
        auto image = as<CImageRTAtt>(attribute);
        // Width and height are read as integers and stored as floats; absent sizes read as
        // intAttribute's default.
        image->setM_nWidth(static_cast<float>(intAttribute(element, "w")));
        image->setM_nHeight(static_cast<float>(intAttribute(element, "h")));
        RTTextList urls;
        // The element's own non-empty "s" comes first, then each "ic" child's non-empty "s" in
        // document order; other children are ignored.
        if (auto s = richtextxml::attribute(element, "s"); !isEmpty(s)) urls.push_back(*s);
        for (const xmlNode* child : elements(element)) {
            if (!isNamed(child, "ic")) continue;
            if (auto s = richtextxml::attribute(child, "s"); !isEmpty(s)) urls.push_back(*s);
        }
        image->setM_arImageUrls(std::move(urls));
    }

    void ParseStaticRTAtt(const Attribute& attribute, const xmlNode* element) {
        // The element's text content replaces the text that the common part read from "v".
        attribute->setM_szText(elementText(element));
    }

    void ParsePureTextRTAtt(const Attribute& attribute, const xmlNode* element) {
        attribute->setM_szText(elementText(element));
        // A plain label is always shown, whatever its "vi" said.
        attribute->setM_szVisible("1");
    }

    void ParseLinkRTAtt(const Attribute& attribute, const xmlNode* element) {
        // Only the low 8 bits of the number decide: cp="1" sets the flag, while cp="256" truncates
        // to 0 and clears it.
        attribute->setM_bCP(static_cast<int8_t>(intAttribute(element, "cp")) != 0);
        attribute->setM_bTS(static_cast<int8_t>(intAttribute(element, "ts")) != 0);
        attribute->setM_szLink(richtextxml::attribute(element, "h"));
    }

    void ParseStatisticsRTAtt(const Attribute& attribute, const xmlNode* element) {
        auto stat = as<CStatisticsRTAtt>(attribute);
        stat->setM_statistacstype(intAttribute(element, "l"));
        stat->setM_szCont(richtextxml::attribute(element, "cont"));
        stat->setM_nPriority(intAttribute(element, "p"));
        stat->setM_szDs(richtextxml::attribute(element, "ds"));
    }

    void ParseDateTimerRTAtt(const Attribute& attribute, const xmlNode* element) {
        auto date = as<CDateTimerRTAtt>(attribute);
        date->setM_nDatetimertype(intAttribute(element, "m"));
        date->setM_szFormat(richtextxml::attribute(element, "l"));
    }

    void ParseTableChartRTAtt(const Attribute& attribute, const xmlNode* element) {
        auto chart = as<CTableChartRTAtt>(attribute);
        chart->setM_szDs(richtextxml::attribute(element, "ds"));
        // "l" holds "graph:statistics". The graph is moved down by one unless it is 0; the
        // statistics number is always moved down. Example: "3:2" gives graph 2 and statistics 1,
        // while "0" gives graph 0 and leaves statistics as made.
        if (auto l = richtextxml::attribute(element, "l")) {
            auto parts = componentsSeparatedByString(*l, ":");
            int graph = Value(parts[0]).intValue();
            chart->setM_nDefaultgraph(graph != 0 ? minusOne(graph) : 0);
            if (parts.size() > 1)
                chart->setM_nDefaultstatistics(minusOne(Value(parts[1]).intValue()));
        }
        chart->setM_szShowtip(richtextxml::attribute(element, "sd"));
        chart->setM_szSeries(richtextxml::attribute(element, "x"));
        std::vector<std::shared_ptr<CTableChartRTSubChartAtt>> charts;
        std::vector<std::shared_ptr<CTableChartRTStatSortAtt>> sorts;
        for (const xmlNode* child : elements(element)) {
            if (isNamed(child, "g")) {
                auto sub = std::make_shared<CTableChartRTSubChartAtt>();
                sub->setM_nID(intAttribute(child, "gi"));
                sub->setM_type(intAttribute(child, "m"));
                // A sub-chart gets a link only when "h" is non-empty; the link is made with TS
                // off.
                if (auto h = richtextxml::attribute(child, "h"); !isEmpty(h))
                    sub->setM_linkatt(generatedLink(h, "0"));
                sub->setM_szTitle(elementText(child));
                auto columns = std::make_shared<CQueueDictionary>();
                // "s" lists columns as "name:value" separated by ",", and a missing or empty value
                // repeats the name. Example: "a:b,c,d:" gives a→b, c→c, d→d.
                if (auto s = richtextxml::attribute(child, "s")) {
                    for (const std::string& part : componentsSeparatedByString(*s, ",")) {
                        auto pieces = componentsSeparatedByString(part, ":");
                        const std::string& value =
                            pieces.size() > 1 && !pieces[1].empty() ? pieces[1] : pieces[0];
                        columns->addKey(Value(pieces[0]), Value(value));
                    }
                }
                sub->setM_qdCol(std::move(columns));
                charts.push_back(std::move(sub));
            } else if (isNamed(child, "p")) {
                auto sort = std::make_shared<CTableChartRTStatSortAtt>();
                sort->setM_nID(intAttribute(child, "pi"));
                sort->setM_szTitle(elementText(child));
                Dictionary params;
                if (auto cont = richtextxml::attribute(child, "cont")) {
                    // Example: "x=1;;y;a=b=c" gives x=1 and a=b. The empty part and "y" are
                    // skipped, and anything after a second "=" is dropped.
                    for (const std::string& part : componentsSeparatedByString(*cont, ";")) {
                        if (part.empty()) continue;
                        auto pieces = componentsSeparatedByString(part, "=");
                        if (pieces.size() < 2) continue;
                        params.set(pieces[0], Value(pieces[1]));
                    }
                }
                sort->setM_dicParam(std::move(params));
                sorts.push_back(std::move(sort));
            }
        }
        chart->setM_arSubchart(std::move(charts));
        chart->setM_arStatisticssort(std::move(sorts));
    }

    // One level of a multi-level group's tree: a node per "tr" child, keyed by a random
    // number, holding the caption and a link, a subtree or nothing.
    std::shared_ptr<CQueueDictionary> readTree(const xmlNode* element) {
        auto tree = std::make_shared<CQueueDictionary>();
        // Shares the depth counter with controls, so links and subtrees together count toward
        // kMaxDepth. Past the limit an empty tree is returned rather than null.
        if (++depth > kMaxDepth) {
            --depth;
            refuseDepth(element);
            return tree;
        }
        for (const xmlNode* child : elements(element)) {
            if (!isNamed(child, "tr")) continue;
            // The value stays empty when the "tr" has no element child.
            Value value;
            // Only the first element child matters. An "lk" there makes the node a link, read
            // directly without the element table. Anything else makes the node a subtree, read
            // from this "tr"'s own "tr" children rather than from that first element.
            if (const xmlNode* first = firstElement(child)) {
                if (isNamed(first, "lk")) {
                    value = Value(ParseCtrlRTAtt(kRTCtrlLink, first, &Reader::ParseLinkRTAtt));
                } else {
                    value = Value(readTree(child));
                }
            }
            auto caption = richtextxml::attribute(child, "t");
            auto node =
                CKvPair::kvPairWithKey(caption ? Value(*caption) : Value(), std::move(value));
            // Each node's key is a random number from the shared expression sources, written in
            // decimal.
            const uint32_t key = CExpressionSources::shared()->randomUInt32();
            tree->addKvPairDirect(CKvPair::kvPairWithKey(Value(std::to_string(key)), Value(node)));
        }
        --depth;
        return tree;
    }

    void ParseMulGroupRTAtt(const Attribute& attribute, const xmlNode* element) {
        auto group = as<CMultipleGroupRTAtt>(attribute);
        group->setM_type(intAttribute(element, "m"));
        group->setM_qdTree(readTree(element));
    }

    void ParseMultipleFilterRTAtt(const Attribute& attribute, const xmlNode* element) {
        auto filter = as<CMultipleFilterRTAtt>(attribute);
        filter->setM_type(intAttribute(element, "m"));
        filter->setM_szDs(richtextxml::attribute(element, "ds"));
        filter->setM_szTitlecol(richtextxml::attribute(element, "ti"));
        filter->setM_szSubidcol(richtextxml::attribute(element, "id"));
        filter->setM_szParentidcol(richtextxml::attribute(element, "pid"));
        // The filter always gets a link, even without "h", in which case the link has no target.
        filter->setM_linkatt(generatedLink(richtextxml::attribute(element, "h"),
                                           richtextxml::attribute(element, "ts")));
    }

    void ParseListRTAtt(const Attribute& attribute, const xmlNode* element) {
        auto list = as<CListRTAtt>(attribute);
        list->setM_itemtype(intAttribute(element, "m"));
        list->setM_szDs(richtextxml::attribute(element, "ds"));
        list->setM_szKeyid(richtextxml::attribute(element, "id"));
        list->setM_szFoucus(richtextxml::attribute(element, "focus"));
        {
            // An absent title counts as empty; the part after ";" reads "left:right".
            auto parts = componentsSeparatedByString(
                richtextxml::attribute(element, "ti").value_or(""), ";");
            // The row title is the part before the first ";".
            list->setM_szRowtitle(parts.empty() ? std::string() : parts[0]);
            // The default rate is set first and replaced only by a valid ratio.
            list->setSegmentRate(CListRTAtt::kDefaultSegmentRate);
            if (parts.size() > 1) {
                auto ratio = componentsSeparatedByString(parts[1], ":");
                // Two numbers, whose share of the width lies between none and all of it;
                // anything else keeps the default.
                if (ratio.size() > 1 && NSStringExtend::isFloatNumberString(ratio[0]) &&
                    NSStringExtend::isFloatNumberString(ratio[1])) {
                    const double x = Value(ratio[0]).doubleValue();
                    const double y = Value(ratio[1]).doubleValue();
                    // Examples: "1:3" gives 0.25 and "2:0" gives 1. "1:-1" sums to zero and gets
                    // -1, so it is rejected; "-1:3" (-0.5) and "3:-1" (1.5) fall outside the range
                    // and are rejected too.
                    const double share = x + y != 0 ? x / (x + y) : -1;
                    if (share >= 0 && share <= 1) list->setSegmentRate(static_cast<float>(share));
                }
            }
        }
        list->setM_modetype(intAttribute(element, "sm"));
        // A column name no row carries, so that no row counts as edited.
        list->setM_szEdit(richtextxml::attribute(element, "edit").value_or("(null)"));
        list->setM_szStat(richtextxml::attribute(element, "stat"));
        list->setM_szGs(richtextxml::attribute(element, "gs"));
        list->setM_szGnstat(richtextxml::attribute(element, "gnstat"));
        list->setM_szImage(richtextxml::attribute(element, "pic"));
        list->setUploadStatusField(richtextxml::attribute(element, "st"));
        // A list link exists only when "ts" is non-empty; its target comes from "h", which may be
        // absent.
        if (auto ts = richtextxml::attribute(element, "ts"); !isEmpty(ts))
            list->setM_linkatt(generatedLink(richtextxml::attribute(element, "h"), ts));
        list->setM_szScan(richtextxml::attribute(element, "cen"));
        list->setM_arSc(readScanList(element));
        list->setM_gsaGn(readGroupSearch(element));
        // The placeholder is a bare CRichTextTemplateBase holding only an id; applyTemplates later
        // swaps it for the page's template with that id. Example: tmp="lsitem:12" gives id "12".
        if (auto tmp = richtextxml::attribute(element, "tmp"); !isEmpty(tmp)) {
            auto placeholder = std::make_shared<CRichTextTemplateBase>();
            // The prefix is counted in characters: a text that is not the prefix loses as
            // many characters, never part of one.
            placeholder->setM_szID(text::substringFromIndex(*tmp, kListTemplatePrefixLength));
            list->setM_template(std::move(placeholder));
        }
        // Only the first "div" child is read; the loop ends after it even when it holds no
        // controls. Its controls are regrouped into one view under the current frame, which serves
        // both as the embedded view and as the single child.
        for (const xmlNode* child : elements(element)) {
            if (!isNamed(child, "div")) continue;
            auto controls = readControls(child);
            if (!controls.empty()) {
                auto view = rebuildStructureForCtrlAtts(controls, parser.m_curFrameAtt);
                list->setEmbeddedViewAtt(view);
                list->setArChildCtrlAtts(
                    std::make_shared<CRichTextCtrlAttList>(CRichTextCtrlAttList{std::move(view)}));
            }
            break;
        }
    }

    void ParseTakePhotoRTAtt(const Attribute& attribute, const xmlNode* element) {
        auto photo = as<CTakePhotoRTAtt>(attribute);
        photo->setM_szWatermarkFormat(richtextxml::attribute(element, "wm"));
        photo->setResolutionWithStr(richtextxml::attribute(element, "m"));
        auto tm = richtextxml::attribute(element, "tm");
        // An absent, empty or "1" take mode gives 1, "2" gives 2, and any other text gives 3.
        photo->setTakeMode(isEmpty(tm) || *tm == "1" ? 1 : *tm == "2" ? 2 : 3);
        auto num = richtextxml::attribute(element, "num");
        // Without "num" the photo counts as old style with a limit of 1, and positioning and
        // auto-edit stay as constructed.
        if (isEmpty(num)) {
            photo->setM_bOldVersion(true);
            photo->setM_nPhotoNumLimit(1);
            return;
        }
        photo->setM_bOldVersion(false);
        int limit = Value(*num).intValue();
        // The limit lies in 1..20: "0", "-3" and "25" all give 20, while "5" gives 5.
        photo->setM_nPhotoNumLimit(limit > 20 || limit <= 0 ? 20 : limit);
        // The bit test holds for take modes 2 and 3, so only mode 1 reads "cg" and "ae".
        if (photo->takeMode() & 2) {
            photo->setM_bPositioningEnable(false);
            photo->setM_bAutoEdit(false);
        } else {
            photo->setM_bPositioningEnable(boolAttribute(element, "cg"));
            photo->setM_bAutoEdit(boolAttribute(element, "ae"));
        }
    }

    // The last combo box "s" directly under the document's root "f" with that id.
    std::shared_ptr<CComboBoxRTAtt> comboOfRoot(const std::string& id) {
        std::shared_ptr<CComboBoxRTAtt> found;
        // A document whose root is not "f" has no such combo box.
        if (!isNamed(root, "f")) return found;
        for (const xmlNode* child : elements(root)) {
            // An absent "i" never equals the id. Each match is parsed afresh into a new attribute,
            // distinct from the one readRoot builds for the same element, and a later match
            // replaces an earlier one.
            if (!isNamed(child, "s") || richtextxml::attribute(child, "i") != id) continue;
            found = as<CComboBoxRTAtt>(
                ParseCtrlRTAtt(kRTCtrlComboBox, child, &Reader::ParseComboRTAtt));
        }
        return found;
    }

    void ParseTableGridRTAtt(const Attribute& attribute, const xmlNode* element) {
        auto grid = as<CTableGridRTAtt>(attribute);
        grid->setM_szDs(richtextxml::attribute(element, "ds"));
        grid->setM_szFz(richtextxml::attribute(element, "fz"));
        grid->setM_szGs(richtextxml::attribute(element, "gs"));
        // "fz" is "rows:columns": "2:1" freezes 2 rows and 1 column, while a single number freezes
        // nothing.
        if (auto fz = grid->m_szFz()) {
            auto parts = componentsSeparatedByString(*fz, ":");
            if (parts.size() > 1) {
                grid->setM_freezeRowNum(static_cast<unsigned>(Value(parts[0]).intValue()));
                grid->setM_freezeColNum(static_cast<unsigned>(Value(parts[1]).intValue()));
            }
        }
        grid->setM_szScan(richtextxml::attribute(element, "cen"));
        grid->setM_arSc(readScanList(element));
        grid->setM_gsaGn(readGroupSearch(element));
        std::vector<std::shared_ptr<CTableGridColumnAtt>> columns;
        for (const xmlNode* child : elements(element)) {
            // A "pc" child sets the key column; a later "pc" overwrites an earlier one.
            if (isNamed(child, "pc")) {
                grid->setM_szKeycolshowname(elementText(child));
                grid->setM_szKeycolname(richtextxml::attribute(child, "ci"));
                grid->setM_keycolmode(intAttribute(child, "m"));
                continue;
            }
            // "st" children make statistics columns (type 1, expression from "v"), "dc" children
            // make data columns (type 0), and any other child is skipped.
            const bool statistics = isNamed(child, "st");
            if (!statistics && !isNamed(child, "dc")) continue;
            auto column = std::make_shared<CTableGridColumnAtt>();
            column->setM_type(statistics ? 1 : 0);
            if (statistics) column->setM_szLexp(richtextxml::attribute(child, "v"));
            column->setM_szColshowname(elementText(child));
            column->setM_szColname(richtextxml::attribute(child, "ci"));
            column->setM_mode(intAttribute(child, "m"));
            auto h = richtextxml::attribute(child, "h");
            // A mode-6 column draws its options from a root combo box named after the colon in
            // "h". Example: h="s:city" takes the last root "s" with i="city". Every other mode
            // gets a link, which has no target when "h" is absent.
            if (column->m_mode() == 6) {
                auto parts = componentsSeparatedByString(h.value_or(""), ":");
                if (h && parts.size() > 1) column->setM_comboboxatt(comboOfRoot(parts[1]));
            } else {
                column->setM_linkatt(generatedLink(h, "0"));
            }
            column->setM_szFocus(richtextxml::attribute(child, "focus"));
            column->setM_szStat(richtextxml::attribute(child, "stat"));
            column->setM_bNa(boolAttribute(child, "na"));
            column->setM_szTf(richtextxml::attribute(child, "tf"));
            column->setM_szEditinput(richtextxml::attribute(child, "l"));
            columns.push_back(std::move(column));
        }
        grid->setM_arColumn(std::move(columns));
    }

    void ParsePositionRTAtt(const Attribute& attribute, const xmlNode* element) {
        auto position = as<CPositionRTAtt>(attribute);
        position->setM_positionmode(intAttribute(element, "m"));
        position->setM_szAk(richtextxml::attribute(element, "ak"));
        // Reads the text that the common part took from "v". Example: "31.2;121.5,x" uses the part
        // before the first "," and gives latitude 31.2 and longitude 121.5. With fewer than two
        // ";" pieces both stay as made.
        auto value = position->m_szText();
        if (isEmpty(value)) return;
        auto first = componentsSeparatedByString(*value, ",")[0];
        auto pieces = componentsSeparatedByString(first, ";");
        if (pieces.size() > 1) {
            position->setM_nLatitude(static_cast<float>(Value(pieces[0]).doubleValue()));
            position->setM_nLongitude(static_cast<float>(Value(pieces[1]).doubleValue()));
        }
    }

    void ParseTabRTAtt(const Attribute& attribute, const xmlNode* element) {
        auto tab = as<CTabRTAtt>(attribute);
        tab->setM_szDs(richtextxml::attribute(element, "ds"));
        tab->setM_szBgsds(richtextxml::attribute(element, "bgsds"));
        tab->setM_szBgsl(richtextxml::attribute(element, "bgsl"));
        tab->setM_szBgsk(richtextxml::attribute(element, "bgsk"));
        tab->setEnableProcessControl(boolAttribute(element, "rc"));
        auto children = elements(element);
        // Without children the tab keeps its items as made; every element child becomes a tab
        // item, whatever its name.
        if (children.empty()) return;
        std::vector<std::shared_ptr<CTabItemAtt>> items;
        for (const xmlNode* child : children) {
            auto item = std::make_shared<CTabItemAtt>();
            item->setM_szTitle(richtextxml::attribute(child, "t"));
            item->setM_szUrl(richtextxml::attribute(child, "url"));
            item->setM_szVisiable(richtextxml::attribute(child, "vi"));
            items.push_back(std::move(item));
        }
        tab->setM_arTabitem(std::move(items));
    }

    void ParsePanelRTAtt(const Attribute& attribute, const xmlNode* element) {
        auto panel = as<CPanelRTAtt>(attribute);
        // The controls are appended after any already in the panel's list, and that list is then
        // set as the children of its content view.
        auto list = panel->m_arCtrlatt();
        for (auto& control : readControls(element)) list->push_back(std::move(control));
        panel->contentViewRTAtt()->setArChildCtrlAtts(list);
    }

    void ParseFoldListRTAtt(const Attribute& attribute, const xmlNode* element) {
        auto fold = as<CFoldListRTAtt>(attribute);
        fold->setM_szDs(richtextxml::attribute(element, "ds"));
        fold->setM_szTitlecol(richtextxml::attribute(element, "ti"));
        fold->setM_szKeyid(richtextxml::attribute(element, "id"));
        fold->setM_szPic(richtextxml::attribute(element, "pic"));
        // A present "kp" is split even when it is empty.
        if (auto kp = richtextxml::attribute(element, "kp"))
            fold->setArChangeableKey(componentsSeparatedByString(*kp, ","));
        fold->setM_szHighlight(richtextxml::attribute(element, "highlight"));
        fold->setM_szScan(richtextxml::attribute(element, "cen"));
        fold->setM_arSc(readScanList(element));
        fold->setM_gsa(readGroupSearch(element));
        if (auto stat = richtextxml::attribute(element, "stat"); !isEmpty(stat)) {
            // Each ";"-part becomes a statistics attribute holding only that text as its content.
            for (const std::string& part : componentsSeparatedByString(*stat, ";")) {
                auto statistics = std::make_shared<CStatisticsRTAtt>();
                statistics->setM_szCont(part);
                fold->m_arStat().push_back(std::move(statistics));
            }
        }
        // Controls come only from the first element child. Each one goes into the default list as
        // a copy and into the live list as itself, and the content view is built from the live
        // list.
        if (const xmlNode* first = firstElement(element)) {
            for (auto& control : readControls(first)) {
                fold->m_arDefCtrlatt().push_back(control->copyWithZone());
                fold->m_arCtrlatt().push_back(std::move(control));
            }
        }
        fold->setContentViewRTAtt(
            rebuildStructureForCtrlAtts(fold->m_arCtrlatt(), parser.m_curFrameAtt));
    }

    void ParseRecordRTAtt(const Attribute& attribute, const xmlNode* element) {
        auto record = as<CRecordRTAtt>(attribute);
        auto tl = richtextxml::attribute(element, "tl");
        // An absent "tl" is read as empty text.
        record->setM_nRecordforduration(Value(tl.value_or("")).floatValue());
        // Mode 1 when "v" supplied text, otherwise 0.
        record->setMode(isEmpty(record->m_szText()) ? 0 : 1);
    }

    void ParseBarCodeRTAtt(const Attribute& attribute, const xmlNode* element) {
        auto code = as<CBarCodeRTAtt>(attribute);
        code->setM_codeType(intAttribute(element, "ct"));
        // Any "t" other than 2, an absent one included, gives mode 1.
        code->setM_barCodeMode(intAttribute(element, "t") == 2 ? 2 : 1);
    }

    void ParseBTPrintRTAtt(const Attribute& attribute, const xmlNode*) {
        // Caption, visibility and enabled state are fixed, overriding "c", "vi" and "rd".
        attribute->setM_szTitle(kBluetoothCaption);
        attribute->setM_szVisible("1");
        attribute->setM_szDisable("0");
    }

    void ParseDialRTAtt(const Attribute& attribute, const xmlNode* element) {
        as<CDialRTAtt>(attribute)->setM_szPhoneNumber(richtextxml::attribute(element, "v"));
    }

    void ParseSMSRTAtt(const Attribute& attribute, const xmlNode* element) {
        auto sms = as<CSMSRTAtt>(attribute);
        sms->setM_szDs(richtextxml::attribute(element, "ds"));
        sms->setM_szPhoneNumber(richtextxml::attribute(element, "ct"));
        sms->setM_szBindContentForDS(richtextxml::attribute(element, "bd"));
        sms->setM_szBindContentForCtrl(richtextxml::attribute(element, "bd2"));
        sms->setM_szSendMessageEffectiveExp(richtextxml::attribute(element, "ss"));
    }

    void ParseCascadeSelectorRTAtt(const Attribute& attribute, const xmlNode* element) {
        auto cascade = as<CCascadeSelectorRTAtt>(attribute);
        cascade->setSzTitleColName(richtextxml::attribute(element, "ti"));
        cascade->setSzIdColName(richtextxml::attribute(element, "id"));
        cascade->setSzParentidColName(richtextxml::attribute(element, "pid"));
        cascade->setContentDisplayType(intAttribute(element, "sm"));
        cascade->setContentOperateType(intAttribute(element, "cm"));
        cascade->setDataSourceType(intAttribute(element, "lm"));
        cascade->setM_szDs(richtextxml::attribute(element, "ds"));
        cascade->setDataChangeable(boolAttribute(element, "ar"));
        if (auto tv = richtextxml::attribute(element, "tv"); !isEmpty(tv)) {
            cascade->setDicKVType(readKvTypes(*tv, [](const std::string& digit) {
                // Digit mapping for cascade types: "1"→1 and "2"→0, the reverse of the combo box;
                // any other digit drops the entry.
                return digit == "1"   ? std::optional<int>(1)
                       : digit == "2" ? std::optional<int>(0)
                                      : std::nullopt;
            }));
        }
    }

    void ParseButtonRTAtt(const Attribute& attribute, const xmlNode* element) {
        auto button = as<CButtonRTAtt>(attribute);
        // The key is fixed, overriding any "k".
        button->setM_szKey("button");
        button->setPositionWithString(richtextxml::attribute(element, "pos"));
    }

    // ---- Sections ---------------------------------------------------------------------------

    static std::shared_ptr<CDataSourceView> ParseDataSourceViewAtt(const xmlNode* element) {
        auto view = std::make_shared<CDataSourceView>();
        view->setM_szDsid(attributeText(element, "i"));
        view->setM_szMaindsid(attributeText(element, "ds"));
        view->setM_szTable(attributeText(element, "tb"));
        view->setM_nOp(intAttribute(element, "op"));
        // Type 1 marks the source as a view.
        view->setM_type(1);
        for (const xmlNode* child : elements(element)) {
            auto from = std::make_shared<CFromDataSource>();
            from->setM_szDsid(attributeText(child, "ds"));
            from->setM_szTable(attributeText(child, "tb"));
            from->setM_nOp(intAttribute(child, "op"));
            from->setM_szDidcol(attributeText(child, "did"));
            from->setM_szPro(attributeText(child, "pro"));
            from->setM_bStatistics(boolAttribute(child, "stat"));
            // The columns are written with a ";" after each, so the last character goes; an
            // empty "ti" names none.
            if (auto ti = attribute(child, "ti"); !isEmpty(ti)) {
                const std::string columns =
                    text::substringToIndex(*ti, text::utf16Length(*ti) - 1);
                for (const std::string& column : componentsSeparatedByString(columns, ";")) {
                    auto param = std::make_shared<CDataSourceIOParam>();
                    param->setSzKey(column);
                    from->m_arOparam().push_back(std::move(param));
                }
            }
            auto sid = attributeText(child, "sid");
            from->setM_szSid(sid);
            // Examples: sid "ds:col" gives the column "col", "a:b:c" gives "c", and a sid without
            // ":" is used whole.
            auto colon = sid.rfind(':');
            from->setM_szSidcol(colon == std::string::npos ? sid : sid.substr(colon + 1));
            view->m_arFromdatasource().push_back(std::move(from));
        }
        return view;
    }

    static void ParseLogicExpressAtt(const xmlNode* element, const LogicExpressComplete& complete) {
        auto statements = std::make_shared<CLogicExpNodeArray>();
        const std::string expression = elementText(element);
        if (!expression.empty()) {
            CRichTextLogicExpress().createLogicExpressTreeArrayWithString(expression, *statements);
        } else {
            // A statement that yields no value.
            auto node = std::make_shared<CLogicExpNode>();
            node->setM_expressnode(std::make_shared<CExpressNode>());
            statements->push_back(std::move(node));
        }
        // The callback always runs, with the "i" attribute as given, absent included.
        complete(attribute(element, "i"), statements);
    }

    static std::shared_ptr<CRichTextTemplate> ParseRichTextTmplate(const xmlNode* element) {
        auto tmp = std::make_shared<CRichTextTemplate>();
        // The control list is created on first use; a given index inserts there, otherwise the
        // control is appended.
        auto addCtrl = [&](std::shared_ptr<CRichTextTemplateBase> ctrl, std::optional<size_t> at) {
            if (!tmp->m_arCtrl()) tmp->setM_arCtrl(CRichTextTemplateList{});
            auto& list = *tmp->m_arCtrl();
            if (at) {
                list.insert(list.begin() + static_cast<std::ptrdiff_t>(*at), std::move(ctrl));
            } else {
                list.push_back(std::move(ctrl));
            }
        };
        for (const xmlNode* child : elements(element)) {
            if (isNamed(child, "form")) {
                auto frame = std::make_shared<CRichTextFrameTmp>();
                frame->setM_szID(attribute(child, "i"));
                frame->setM_szNo(attribute(child, "no"));
                tmp->setM_frame(frame);
                // A numbered form puts the title and name/date placeholders at positions 0 and 1,
                // ahead of lists added before or after it. Example: "lsitem" then "form" yields
                // title, name/date, list.
                if (!isEmpty(frame->m_szNo())) {
                    auto title = std::make_shared<CStaticTextRTTmp>();
                    title->setM_szNo(CStaticTextRTTmp::kTitleNo);
                    auto nameDate = std::make_shared<CStaticTextRTTmp>();
                    nameDate->setM_szNo(CStaticTextRTTmp::kNameDateNo);
                    addCtrl(title, 0);
                    addCtrl(nameDate, 1);
                }
            } else if (isNamed(child, "lsitem")) {
                auto list = std::make_shared<CListRTTmp>();
                list->setM_szID(attribute(child, "i"));
                list->setM_szNo(attribute(child, "no"));
                // A list item without "no" is skipped entirely, entries and all.
                if (isEmpty(list->m_szNo())) continue;
                for (const xmlNode* entry : elements(child)) {
                    auto item = std::make_shared<CListTmpItem>();
                    item->setM_szTkey(attribute(entry, "tkey"));
                    item->setM_szSkey(attribute(entry, "skey"));
                    item->setM_szFc(attribute(entry, "fc"));
                    list->m_arListRTTmp().push_back(std::move(item));
                }
                addCtrl(list, std::nullopt);
            }
        }
        // A template with neither a form nor a list counts as none.
        if (!tmp->m_frame() && !tmp->m_arCtrl()) return nullptr;
        return tmp;
    }

    static void ParseMenuAtt(const xmlNode* element, int rttype, const MenuComplete& complete) {
        auto menu = std::make_shared<CMenuRTAtt>();
        // A query page gets one built-in item with a random id written as a signed 32-bit number,
        // visible, holding a single step with kQueryOp and jump "0"; the element is not read.
        if (rttype == kQueryPageFlags) {
            auto item = std::make_shared<CMenuItem>();
            item->setM_szTitle(kQueryCaption);
            item->setM_szID(
                std::to_string(static_cast<int32_t>(CExpressionSources::shared()->randomUInt32())));
            item->setM_bVisible(1);
            auto step = std::make_shared<CMenuItemStep>();
            step->setM_nOp(kQueryOp);
            step->setM_szTitle(kQueryCaption);
            step->setM_szJump("0");
            item->m_arMenuitemstep().push_back(std::move(step));
            menu->m_arMenuitem().push_back(std::move(item));
        } else {
            for (const xmlNode* child : elements(element)) {
                auto item = std::make_shared<CMenuItem>();
                item->setM_szTitle(attribute(child, "c"));
                item->setM_szID(attribute(child, "i"));
                // "vi" is narrowed to 8 bits before being stored.
                item->setM_bVisible(static_cast<uint8_t>(intAttribute(child, "vi")));
                for (const xmlNode* stepElement : elements(child))
                    item->m_arMenuitemstep().push_back(readStep(stepElement));
                menu->m_arMenuitem().push_back(std::move(item));
            }
        }
        VisibleMenuMapList visible;
        // Only items whose visibility is exactly 1 are listed. Show indexes count the listed
        // items, while menu indexes keep positions in the full list. Example: visibilities [1,0,1]
        // give (0,0) and (1,2).
        for (size_t index = 0; index < menu->m_arMenuitem().size(); ++index) {
            const auto& item = menu->m_arMenuitem()[index];
            if (item->m_bVisible() != 1) continue;
            auto entry = std::make_shared<CVisibleMenuMap>();
            entry->setM_nShowindex(static_cast<int>(visible.size()));
            entry->setM_nMenuindex(static_cast<int>(index));
            entry->setM_szTitle(item->m_szTitle());
            visible.push_back(std::move(entry));
        }
        // The callback is optional.
        if (complete) complete(menu, visible);
    }

    static std::shared_ptr<CMenuItemStep> readStep(const xmlNode* element) {
        auto step = std::make_shared<CMenuItemStep>();
        step->setM_nOp(intAttribute(element, "op"));
        step->setM_nSt(intAttribute(element, "st"));
        step->setM_szDs(attribute(element, "ds"));
        step->setM_szDs2(attribute(element, "ds2"));
        step->setM_nSe(intAttribute(element, "se"));
        step->setM_szID(attribute(element, "id"));
        step->setM_szText(attribute(element, "v"));
        // A caption and an optional time in seconds, joined by "|".
        if (auto c = attribute(element, "c")) {
            // Example: "Save|30" gives title "Save" and time 30; without "|" the time is left as
            // made.
            auto parts = componentsSeparatedByString(*c, "|");
            step->setM_szTitle(parts[0]);
            if (parts.size() > 1) step->setM_nTime(Value(parts[1]).intValue());
        }
        step->setM_nHide(intAttribute(element, "vi"));
        step->setM_szJump(attribute(element, "j"));
        // "dm" is read only when non-empty.
        if (auto dm = attribute(element, "dm"); !isEmpty(dm)) step->setM_nDm(Value(*dm).intValue());
        step->setM_saveDataType(intAttribute(element, "vt"));
        step->setM_szSr(attribute(element, "sr"));
        // Only exactly "1" turns partial refresh on.
        step->setM_bRefreshPartial(attribute(element, "pr") == "1");
        return step;
    }

    // ---- The page -------------------------------------------------------------------------

    void readRoot(const std::shared_ptr<CRichTextFrameAtt>& frame, const xmlNode*& menuElement,
                  CRichTextLogicExpressions& expressions) {
        frame->setM_szTitle(attribute(root, "t"));
        frame->setM_szID(attribute(root, "i"));
        // The root's q is ORed into the frame's existing flags rather than replacing them.
        frame->setM_nQ(frame->m_nQ() | intAttribute(root, "q"));
        frame->setM_szDS(attribute(root, "ds"));
        if (auto onload = attribute(root, "onload"); !isEmpty(onload)) {
            frame->setM_nEvent(frame->m_nEvent() | kRTPageEventLoad);
            frame->setM_onloadeventtarget(SplitEventAttribute(onload));
        }
        if (auto onback = attribute(root, "onback"); !isEmpty(onback)) {
            frame->setM_nEvent(frame->m_nEvent() | kRTPageEventBack);
            frame->setM_onbackeventtarget(SplitEventAttribute(onback));
        }
        // "b" children are skipped before any lookup. Control elements are tried first; the named
        // sections below are checked only for elements that produce no control.
        for (const xmlNode* child : elements(root)) {
            if (isNamed(child, "b")) continue;
            if (auto attribute = ParseCtrl(child)) {
                attribute->setM_frameatt(frame);
                // A fold list's nested controls point to the frame as well.
                if (auto fold = as<CFoldListRTAtt>(attribute)) {
                    for (const auto& nested : fold->m_arCtrlatt()) nested->setM_frameatt(frame);
                }
                frame->m_arCtrlAtt().push_back(std::move(attribute));
            } else if (isNamed(child, "menu")) {
                // When several "menu" elements exist, the last one is used.
                menuElement = child;
            } else if (isNamed(child, "le")) {
                ParseLogicExpressAtt(child, [&](const OptText& id, const auto& statements) {
                    // An expression without an id cannot be named; it is skipped.
                    if (id) expressions[*id] = statements;
                });
            } else if (isNamed(child, "data")) {
                if (auto sources = CDataSource::ParseDataSourceAtt(child)) {
                    // Plain data sources and views share the frame's one source list, in document
                    // order.
                    for (auto& source : *sources) frame->m_arDs().push_back(std::move(source));
                }
            } else if (isNamed(child, "view")) {
                frame->m_arDs().push_back(ParseDataSourceViewAtt(child));
            } else if (isNamed(child, "tmp")) {
                frame->setM_template(ParseRichTextTmplate(child));
            }
        }
    }
};

namespace {

// Title rows for a numbered frame template, and each list's placeholder replaced by the
// page's item template of the same id.
void applyTemplates(CRichTextFrameAtt& frame) {
    const auto& templates = frame.m_template();
    if (!templates) return;
    auto& controls = frame.m_arCtrlAtt();
    // On a numbered form, images at the top level are sized to zero first; the class-name test
    // matches CImageRTAtt exactly. Then the two title rows are put at the front.
    if (templates->m_frame() && !isEmpty(templates->m_frame()->m_szNo())) {
        for (const auto& attribute : controls) {
            if (attribute->className() != "CImageRTAtt") continue;
            auto image = as<CImageRTAtt>(attribute);
            image->setM_nWidth(0);
            image->setM_nHeight(0);
        }
        auto titleRow = [&](const char* number, const char* key) {
            auto row = std::make_shared<CStaticTextRTAtt>();
            row->setM_nCtrltype(kRTCtrlStaticText);
            row->setM_template(templates->FindCtrlTemplete(number));
            row->setM_szKey(key);
            row->setM_szVisible("1");
            return row;
        };
        // Title first at 0, then name/date at 1, so the title stays on top.
        controls.insert(controls.begin(), titleRow(CStaticTextRTTmp::kTitleNo, "qzfttitle"));
        controls.insert(controls.begin() + 1,
                        titleRow(CStaticTextRTTmp::kNameDateNo, "qzftnamedate"));
    }
    if (!templates->m_arCtrl()) return;
    // Every control naming a template id gets the form's first template of that id.
    for (const auto& attribute : controls) {
        const auto placeholder = attribute->m_template();
        // Only bare placeholders are replaced; templates already resolved keep theirs.
        if (!placeholder || placeholder->className() != "CRichTextTemplateBase") continue;
        for (const auto& ctrlTemplate : *templates->m_arCtrl()) {
            if (placeholder->m_szID() != ctrlTemplate->m_szID()) continue;
            attribute->setM_template(ctrlTemplate);
            break;
        }
    }
}

// Edits whose value names a logic expression ("le:" and its id) take its value.
void applyEditDefaults(const std::shared_ptr<CRichTextFrameAtt>& frame) {
    CRichTextCtrlAttList edits;
    // Matching edits are gathered during the walk and evaluated only afterwards.
    frame->EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& attribute, bool&) {
        if (attribute->m_nCtrltype() != kRTCtrlEdit) return;
        auto value = attribute->m_szText();
        if (value && startsWith(*value, "le:")) edits.push_back(attribute);
    });
    if (edits.empty()) return;
    // The evaluator is built once from the page's control values, after the caller's block has
    // run. Each edit's whole text, "le:" included, is passed to it.
    auto evaluator = frame->InitRichTextLExpWithRTCtrlKv();
    for (const auto& edit : edits)
        edit->setM_szText(evaluator.calculateExpressionWithString(edit->m_szText().value_or("")));
}

}  // namespace

CRichTextParse::CRichTextParse() = default;
CRichTextParse::~CRichTextParse() = default;

std::shared_ptr<CRichTextFrameAtt> CRichTextParse::Parse(std::string_view text,
                                                         const ModifyBlock& modifyatt) {
    m_error.reset();
    // Each call starts a new frame and keeps it in m_curFrameAtt, where list and fold readers
    // attach their views.
    m_curFrameAtt = std::make_shared<CRichTextFrameAtt>();
    const auto& frame = m_curFrameAtt;

    ReadError error;
    Document doc = read(text, &error);
    // A read failure is recorded, but work goes on with a null root, so the steps below still run
    // and a frame, never null, is returned.
    if (!doc) m_error = CRichTextParseError{error.line, error.message};
    Reader reader{*this, doc ? xmlDocGetRootElement(doc.get()) : nullptr};

    const xmlNode* menuElement = nullptr;
    CRichTextLogicExpressions expressions;
    if (reader.root) reader.readRoot(frame, menuElement, expressions);

    // Only top-level controls are checked for the full-screen flag.
    for (const auto& attribute : frame->m_arCtrlAtt()) {
        if (setsFullScreenFlag(attribute->m_nCtrltype()))
            frame->setM_nQ(frame->m_nQ() | kFullScreenPageFlag);
    }
    if (!expressions.empty()) frame->setM_dicLexp(std::move(expressions));
    applyTemplates(*frame);
    rebuildStructureForFrameAtt(frame);
    if (modifyatt) modifyatt(frame);
    applyEditDefaults(frame);
    // The menu comes last so it sees the final q. Example: a page with q=1 and a full-screen
    // control ends with q=0x11, so it gets its element menu rather than the query menu.
    Reader::ParseMenuAtt(menuElement, frame->m_nQ(),
                         [&](const auto& menu, const VisibleMenuMapList& visible) {
                             frame->setM_menu(menu);
                             frame->setM_arVisiblemenumap(visible);
                         });
    return frame;
}

std::shared_ptr<CRichTextCtrlAtt> CRichTextParse::ParseCtrl(std::string_view xml) {
    m_error.reset();
    ReadError error;
    Document doc = read(xml, &error);
    // Unlike Parse, a read failure here returns null.
    if (!doc) {
        m_error = CRichTextParseError{error.line, error.message};
        return nullptr;
    }
    Reader reader{*this, xmlDocGetRootElement(doc.get())};
    return reader.ParseCtrl(reader.root);
}

std::shared_ptr<CRichTextCtrlAtt> CRichTextParse::ParseLinkStringAtt(std::string_view xml) {
    m_error.reset();
    ReadError error;
    Document doc = read(xml, &error);
    // The read error is recorded, yet the link reader still runs on the null root.
    if (!doc) m_error = CRichTextParseError{error.line, error.message};
    Reader reader{*this, doc ? xmlDocGetRootElement(doc.get()) : nullptr};
    return reader.ParseCtrlRTAtt(kRTCtrlLink, reader.root, &Reader::ParseLinkRTAtt);
}

std::shared_ptr<CRichTextEventTarget> CRichTextParse::SplitEventAttribute(const OptText& text) {
    auto target = std::make_shared<CRichTextEventTarget>();
    // An absent text gives a target with no type.
    if (!text) return target;
    auto parts = componentsSeparatedByString(*text, ":");
    if (parts.size() < 2) return target;
    const std::string& kind = parts[0];
    // Examples: "lk:5" gives a link target with id "5", "foo:5" gives no type but still id "5",
    // and "menu:a:b" keeps "a" and ignores the rest.
    target->setM_targettype(kind == "menu" ? kRTTargetMenuItem
                            : kind == "lk" ? kRTTargetLinkCtrl
                            : kind == "cg" ? kRTTargetPositionCtrl
                                           : kRTTargetNone);
    target->setM_szTargettypeid(parts[1]);
    return target;
}

std::optional<ObjectArray<CDataSource>> CRichTextParse::ParseDataSourceAtt(std::string_view xml) {
    // Read failures in this and the following entry points are not recorded in m_error; the
    // readers just get a null element.
    Document doc = read(xml);
    return CDataSource::ParseDataSourceAtt(doc ? xmlDocGetRootElement(doc.get()) : nullptr);
}

std::shared_ptr<CDataSourceView> CRichTextParse::ParseDataSourceViewAtt(std::string_view xml) {
    Document doc = read(xml);
    return Reader::ParseDataSourceViewAtt(doc ? xmlDocGetRootElement(doc.get()) : nullptr);
}

void CRichTextParse::ParseLogicExpressAtt(std::string_view xml,
                                          const LogicExpressComplete& complete) {
    Document doc = read(xml);
    Reader::ParseLogicExpressAtt(doc ? xmlDocGetRootElement(doc.get()) : nullptr, complete);
}

void CRichTextParse::ParseMenuAtt(const OptText& xml, int rttype, const MenuComplete& complete) {
    Document doc;
    // A query page, or an absent or empty menu text, is never read.
    if (rttype != kQueryPageFlags && !isEmpty(xml)) doc = read(*xml);
    Reader::ParseMenuAtt(doc ? xmlDocGetRootElement(doc.get()) : nullptr, rttype, complete);
}

std::shared_ptr<CRichTextTemplate> CRichTextParse::ParseRichTextTmplate(std::string_view xml) {
    Document doc = read(xml);
    return Reader::ParseRichTextTmplate(doc ? xmlDocGetRootElement(doc.get()) : nullptr);
}

std::shared_ptr<CViewRTAtt> CRichTextParse::rebuildStructureForCtrlAtts(
    const CRichTextCtrlAttList& attributes, const std::shared_ptr<CRichTextFrameAtt>& frame) {
    auto root = std::make_shared<CViewRTAtt>();
    root->setM_frameatt(frame);
    CRichTextCtrlAttList run;
    auto result = std::make_shared<CRichTextCtrlAttList>();
    // Wraps the pending run of ordinary controls into one new panel under the root, then starts a
    // new run.
    auto flush = [&] {
        if (run.empty()) return;
        auto wrapper = CPanelRTAtt::make();
        wrapper->setParentCtrlAtt(root);
        wrapper->contentViewRTAtt()->setArChildCtrlAtts(
            std::make_shared<CRichTextCtrlAttList>(std::move(run)));
        run.clear();
        result->push_back(std::move(wrapper));
    };
    for (const auto& attribute : attributes) {
        // Each control is registered with the frame when one is given.
        if (frame) frame->updateCtrlAtt(*attribute);
        // Full-screen controls and panels stand alone and end the current run. Example: [e, t,
        // panel, e] becomes [panel(e, t), panel, panel(e)].
        if (attribute->asFullScreenCtrlAtt() || isPanel(*attribute)) {
            flush();
            result->push_back(attribute);
        } else {
            run.push_back(attribute);
        }
    }
    flush();
    for (const auto& attribute : *result)
        if (attribute->asFullScreenCtrlAtt()) attribute->setM_szVisible("1");
    root->setArChildCtrlAtts(std::move(result));
    return root;
}

void CRichTextParse::rebuildStructureForFrameAtt(const std::shared_ptr<CRichTextFrameAtt>& frame) {
    auto& controls = frame->m_arCtrlAtt();
    auto isBottomButton = [](const Attribute& attribute) {
        auto button = as<CButtonRTAtt>(attribute);
        return attribute->m_nCtrltype() == kRTCtrlButton && button &&
               (button->position() & kButtonBottom);
    };
    // Bottom buttons move to the end while each group keeps its order. Example: [bottom1, e,
    // bottom2, t] becomes [e, t, bottom1, bottom2].
    std::stable_partition(controls.begin(), controls.end(),
                          [&](const Attribute& attribute) { return !isBottomButton(attribute); });
    frame->setRootViewRTAtt(rebuildStructureForCtrlAtts(controls, frame));

    bool fullScreen = false;
    // Searches the whole tree and stops at the first full-screen control found.
    frame->EnumRichTextCtrlAtt([&](const Attribute& attribute, bool& goOn) {
        if (attribute->asFullScreenCtrlAtt()) {
            fullScreen = true;
            goOn = false;
        }
    });
    if (!fullScreen) return;
    bool firstFullScreen = true;
    // On a full-screen page only the first full-screen child is shown, plus any table chart; a
    // panel stays shown only if it holds a button, and its non-button controls are hidden; every
    // other child is hidden.
    for (const auto& child : *frame->rootViewRTAtt()->arChildCtrlAtts()) {
        if (child->asFullScreenCtrlAtt()) {
            const bool shown = firstFullScreen || child->m_nCtrltype() == kRTCtrlTableChart;
            child->setM_szVisible(shown ? "1" : "0");
            firstFullScreen = false;
        } else if (auto panel = as<CPanelRTAtt>(child)) {
            bool hasButton = false;
            if (const auto& content = panel->contentViewRTAtt()->arChildCtrlAtts()) {
                for (const auto& nested : *content) {
                    const bool button = nested->m_nCtrltype() == kRTCtrlButton;
                    nested->setM_szVisible(button ? "1" : "0");
                    hasButton = hasButton || button;
                }
            }
            panel->setM_szVisible(hasButton ? "1" : "0");
        } else {
            child->setM_szVisible("0");
        }
    }
}
