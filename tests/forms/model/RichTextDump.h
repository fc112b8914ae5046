/*
 * Turns a parsed page into plain text that golden files can be compared against line by line.
 * `dump` writes the page fields first, then expressions sorted by id, data sources, template,
 * menu, visible-menu map and top-level control types. It ends by walking the root view through
 * `attribute`. `attribute` writes the fields every control shares, passes the type-specific lines
 * to `own`, and then recurses into children two spaces deeper. `own` in turn calls `attribute` for
 * embedded combo boxes and fold content, and calls `tree` for grouped trees. The small formatters
 * write absent values as nil, so a missing value never looks like an empty one.
 */
#pragma once
// A stable text dump of a parsed form page: every field the definition reader fills, the page
// tree as the page view walks it, data sources, expressions, templates and the menu. Golden
// files under tests/forms/definitions hold the expected dumps.

#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "CRichTextParse.h"

namespace richtextdump {

// An absent text prints as the bare word nil, and an empty one prints as two quotes. This keeps
// the two cases apart in every dump line.
inline std::string q(const std::optional<std::string>& text) {
    return text ? "\"" + *text + "\"" : "nil";
}

// Prints the target type number, a colon and the quoted id, e.g. type 2 with id "x" gives `2:"x"`.
// A missing target prints nil.
inline std::string target(const std::shared_ptr<CRichTextEventTarget>& t) {
    if (!t) return "nil";
    return std::to_string(t->m_targettype()) + ":" + q(t->m_szTargettypeid());
}

// Quotes each entry and separates them with commas inside brackets, e.g. a and b give `["a","b"]`.
// An empty list gives `[]` and an absent one gives nil.
inline std::string textList(const std::optional<RTTextList>& list) {
    if (!list) return "nil";
    std::string out = "[";
    for (size_t i = 0; i < list->size(); ++i) out += (i ? "," : "") + q((*list)[i]);
    return out + "]";
}

// Writes the pairs in stored order as first:second, e.g. pairs (1,2) and (3,4) give `{1:2,3:4}`.
// An empty map gives `{}`.
inline std::string numberMap(const RTNumberMap& map) {
    std::string out = "{";
    for (size_t i = 0; i < map.size(); ++i)
        out += (i ? "," : "") + std::to_string(map[i].first) + ":" + std::to_string(map[i].second);
    return out + "}";
}

// Only the search type number is dumped, not the rest of the drop-down's settings.
inline std::string groupSearch(const std::shared_ptr<CGroupSearchAtt>& gsa) {
    return gsa ? "gsa(type=" + std::to_string(gsa->m_type()) + ")" : "nil";
}

// Shows the template's class name with its quoted id and number, so a missing id or number appears
// as nil inside the parentheses.
inline std::string templ(const std::shared_ptr<CRichTextTemplateBase>& t) {
    if (!t) return "nil";
    return t->className() + "(i=" + q(t->m_szID()) + " no=" + q(t->m_szNo()) + ")";
}

// `tree` and `own` call `link` and `attribute` before those two are defined below, so they are
// declared here first.
inline std::string link(const std::shared_ptr<CRichTextCtrlAtt>& l);

inline void attribute(std::ostringstream& out, const std::shared_ptr<CRichTextCtrlAtt>& a,
                      const std::string& indent);

inline std::string valueText(const Value& value, const std::string& indent);

// Each queue entry's value is expected to be a key/value node. Its key is the caption, and its
// value is either a nested queue (a branch) or a control (a leaf). An entry that is not such a
// node prints "node ?", and the walk goes on with the next entry.
inline void tree(std::ostringstream& out, const std::shared_ptr<CQueueDictionary>& tree,
                 const std::string& indent) {
    if (!tree) {
        out << indent << "nil\n";
        return;
    }
    for (const auto& pair : tree->arQueue()) {
        // Node keys are random numbers: tests check them apart.
        auto node = pair->idValue().objectAs<CKvPair>();
        if (!node) {
            out << indent << "node ?\n";
            continue;
        }
        const Value& caption = node->idKey();
        // A nil caption prints unquoted, so it cannot be confused with a caption whose text is the
        // word nil.
        out << indent << "node " << (caption.isNil() ? "nil" : "\"" + caption.stringValue() + "\"");
        if (auto sub = node->idValue().objectAs<CQueueDictionary>()) {
            out << " branch\n";
            // The parameter named `tree` hides the function inside this body, so the recursive
            // call has to name the namespace. Sub-branches are indented two more spaces.
            richtextdump::tree(out, sub, indent + "  ");
        } else if (auto l = node->idValue().objectAs<CRichTextCtrlAtt>()) {
            out << " leaf " << link(l) << "\n";
        } else {
            // A node whose value is neither a nested queue nor a control is still listed, so the
            // count of nodes in the dump stays exact.
            out << " leaf nil\n";
        }
    }
}

// The two flags print as 0 or 1 through `std::to_string`. The href and visibility texts go through
// `q`, so a missing one shows as nil.
inline std::string link(const std::shared_ptr<CRichTextCtrlAtt>& l) {
    if (!l) return "nil";
    return "link(type=" + std::to_string(l->m_nCtrltype()) + " h=" + q(l->m_szLink()) +
           " cp=" + std::to_string(l->m_bCP()) + " ts=" + std::to_string(l->m_bTS()) +
           " vi=" + q(l->m_szVisible()) + ")";
}

// Tries one control class after another and writes only the first that matches. If one listed
// class derives from another, the one checked first decides the output. A control matching none of
// them adds no line.
inline void own(std::ostringstream& out, const std::shared_ptr<CRichTextCtrlAtt>& a,
                const std::string& in) {
    if (auto e = std::dynamic_pointer_cast<CEditRTAtt>(a)) {
        out << in << "edit m=" << e->m_nMaxlength() << " focus=" << q(e->m_szFoucus())
            << " l=" << q(e->m_szNumtype()) << "\n";
    } else if (auto t = std::dynamic_pointer_cast<CEditAreaRTAtt>(a)) {
        out << in << "area m=" << t->m_nMaxlength() << "\n";
    } else if (auto s = std::dynamic_pointer_cast<CComboBoxRTAtt>(a)) {
        out << in << "combo tv=" << numberMap(s->m_dicKvoptype()) << " bk=" << q(s->m_bk())
            << " kn=" << q(s->m_kn()) << " orig=" << s->m_arOrigdropdownlist().size() << "\n";
        // Every current option prints on its own line, marked chosen when its check flag is
        // nonzero. The original option list is only counted.
        for (const auto& entry : s->m_arDropdownlist())
            out << in << "  option " << q(entry->m_szKey()) << "=" << q(entry->m_szValue())
                << (entry->m_nCheck() ? " chosen" : "") << "\n";
    } else if (auto g = std::dynamic_pointer_cast<CSelectGroupRTAtt>(a)) {
        for (const auto& item : g->m_arSlkv())
            out << in << "item " << q(item->szValue()) << " check=" << item->m_bCheck() << "\n";
    } else if (auto i = std::dynamic_pointer_cast<CImageRTAtt>(a)) {
        out << in << "image w=" << i->m_nWidth() << " h=" << i->m_nHeight()
            << " urls=" << textList(i->m_arImageUrls()) << "\n";
    } else if (auto st = std::dynamic_pointer_cast<CStatisticsRTAtt>(a)) {
        out << in << "stat l=" << st->m_statistacstype() << " cont=" << q(st->m_szCont())
            << " p=" << st->m_nPriority() << "\n";
    } else if (auto d = std::dynamic_pointer_cast<CDateTimerRTAtt>(a)) {
        out << in << "date m=" << d->m_nDatetimertype() << " l=" << q(d->m_szFormat()) << "\n";
    } else if (auto gc = std::dynamic_pointer_cast<CTableChartRTAtt>(a)) {
        out << in << "chart graph=" << gc->m_nDefaultgraph()
            << " statistics=" << gc->m_nDefaultstatistics() << " sd=" << q(gc->m_szShowtip())
            << " x=" << q(gc->m_szSeries()) << "\n";
        // Each sub-chart line ends with its columns written as key:value; pairs. When there is no
        // column queue, the line ends right after "cols=".
        for (const auto& sub : gc->m_arSubchart()) {
            out << in << "  sub gi=" << sub->m_nID() << " m=" << sub->m_type()
                << " title=" << q(sub->m_szTitle()) << " " << link(sub->m_linkatt()) << " cols=";
            if (sub->m_qdCol())
                for (const auto& pair : sub->m_qdCol()->arQueue())
                    out << pair->idKey().stringValue() << ":" << pair->idValue().stringValue()
                        << ";";
            out << "\n";
        }
        // Sort entries print their id and title, then each parameter as name=value in the order
        // the parameter container yields them.
        for (const auto& sort : gc->m_arStatisticssort()) {
            out << in << "  sort pi=" << sort->m_nID() << " title=" << q(sort->m_szTitle());
            for (const auto& [name, value] : sort->m_dicParam())
                out << " " << name << "=" << value.stringValue();
            out << "\n";
        }
    } else if (auto n = std::dynamic_pointer_cast<CMultipleGroupRTAtt>(a)) {
        out << in << "tree m=" << n->m_type() << "\n";
        // The grouped tree is dumped under its header line, two spaces deeper than the header.
        tree(out, n->m_qdTree(), in + "  ");
    } else if (auto ns = std::dynamic_pointer_cast<CMultipleFilterRTAtt>(a)) {
        out << in << "filter m=" << ns->m_type() << " ti=" << q(ns->m_szTitlecol())
            << " id=" << q(ns->m_szSubidcol()) << " pid=" << q(ns->m_szParentidcol()) << " "
            << link(ns->m_linkatt()) << "\n";
    } else if (auto ls = std::dynamic_pointer_cast<CListRTAtt>(a)) {
        // Covers every setting the list's search uses: scan column, search columns and the filter
        // drop-down's type. A change to search parsing therefore shows up in the golden files.
        out << in << "list m=" << ls->m_itemtype() << " sm=" << ls->m_modetype()
            << " id=" << q(ls->m_szKeyid()) << " focus=" << q(ls->m_szFoucus())
            << " row=" << q(ls->m_szRowtitle()) << " rate=" << ls->segmentRate()
            << " edit=" << q(ls->m_szEdit()) << " stat=" << q(ls->m_szStat())
            << " gs=" << q(ls->m_szGs()) << " gnstat=" << q(ls->m_szGnstat())
            << " pic=" << q(ls->m_szImage()) << " st=" << q(ls->uploadStatusField())
            << " cen=" << q(ls->m_szScan()) << " sc=" << textList(ls->m_arSc())
            << " gn=" << groupSearch(ls->m_gsaGn()) << " " << link(ls->m_linkatt())
            << " embedded=" << (ls->embeddedViewAtt() ? "yes" : "no") << "\n";
    } else if (auto cp = std::dynamic_pointer_cast<CTakePhotoRTAtt>(a)) {
        out << in << "photo wm=" << q(cp->m_szWatermarkFormat())
            << " res=" << cp->resolution().width << "x" << cp->resolution().height
            << " tm=" << cp->takeMode() << " old=" << cp->m_bOldVersion()
            << " limit=" << cp->m_nPhotoNumLimit() << " cg=" << cp->m_bPositioningEnable()
            << " ae=" << cp->m_bAutoEdit() << "\n";
    } else if (auto tb = std::dynamic_pointer_cast<CTableGridRTAtt>(a)) {
        out << in << "grid fz=" << q(tb->m_szFz()) << " rows=" << tb->m_freezeRowNum()
            << " cols=" << tb->m_freezeColNum() << " gs=" << q(tb->m_szGs())
            << " cen=" << q(tb->m_szScan()) << " sc=" << textList(tb->m_arSc())
            << " gn=" << groupSearch(tb->m_gsaGn()) << " key=" << q(tb->m_szKeycolname()) << "/"
            << q(tb->m_szKeycolshowname()) << "/" << tb->m_keycolmode() << "\n";
        for (const auto& c : tb->m_arColumn()) {
            out << in << "  column type=" << c->m_type() << " ci=" << q(c->m_szColname())
                << " name=" << q(c->m_szColshowname()) << " m=" << c->m_mode()
                << " lexp=" << q(c->m_szLexp()) << " focus=" << q(c->m_szFocus())
                << " stat=" << q(c->m_szStat()) << " na=" << c->m_bNa() << " tf=" << q(c->m_szTf())
                << " l=" << q(c->m_szEditinput()) << " " << link(c->m_linkatt()) << "\n";
            // A column with its own combo box gets that box dumped as a full control, four spaces
            // under the column line. The box's own detail lines come two spaces further in.
            if (c->m_comboboxatt()) attribute(out, c->m_comboboxatt(), in + "    ");
        }
    } else if (auto cg = std::dynamic_pointer_cast<CPositionRTAtt>(a)) {
        out << in << "position m=" << cg->m_positionmode() << " ak=" << q(cg->m_szAk())
            << " lat=" << cg->m_nLatitude() << " lng=" << cg->m_nLongitude() << "\n";
    } else if (auto tab = std::dynamic_pointer_cast<CTabRTAtt>(a)) {
        out << in << "tab bgsds=" << q(tab->m_szBgsds()) << " bgsl=" << q(tab->m_szBgsl())
            << " bgsk=" << q(tab->m_szBgsk()) << " rc=" << tab->enableProcessControl()
            << " items=" << tab->m_arTabitem().size() << "\n";
        for (const auto& item : tab->m_arTabitem())
            out << in << "  item t=" << q(item->m_szTitle()) << " url=" << q(item->m_szUrl())
                << " vi=" << q(item->m_szVisiable()) << "\n";
    } else if (auto fl = std::dynamic_pointer_cast<CFoldListRTAtt>(a)) {
        out << in << "fold ti=" << q(fl->m_szTitlecol()) << " id=" << q(fl->m_szKeyid())
            << " pic=" << q(fl->m_szPic()) << " kp=" << textList(fl->arChangeableKey())
            << " highlight=" << q(fl->m_szHighlight()) << " cen=" << q(fl->m_szScan())
            << " sc=" << textList(fl->m_arSc()) << " gn=" << groupSearch(fl->m_gsa())
            << " stat=" << fl->m_arStat().size() << " defs=" << fl->m_arDefCtrlatt().size() << "\n";
        // The fold's content view is dumped as a complete control, with its children, under a
        // "content:" line.
        if (fl->contentViewRTAtt()) {
            out << in << "  content:\n";
            attribute(out, fl->contentViewRTAtt(), in + "    ");
        }
    } else if (auto rc = std::dynamic_pointer_cast<CRecordRTAtt>(a)) {
        out << in << "record tl=" << rc->m_nRecordforduration() << " mode=" << rc->mode() << "\n";
    } else if (auto ce = std::dynamic_pointer_cast<CBarCodeRTAtt>(a)) {
        out << in << "barcode ct=" << ce->m_codeType() << " t=" << ce->m_barCodeMode() << "\n";
    } else if (auto dial = std::dynamic_pointer_cast<CDialRTAtt>(a)) {
        out << in << "dial number=" << q(dial->m_szPhoneNumber()) << "\n";
    } else if (auto sms = std::dynamic_pointer_cast<CSMSRTAtt>(a)) {
        out << in << "sms ct=" << q(sms->m_szPhoneNumber())
            << " bd=" << q(sms->m_szBindContentForDS())
            << " bd2=" << q(sms->m_szBindContentForCtrl())
            << " ss=" << q(sms->m_szSendMessageEffectiveExp()) << "\n";
    } else if (auto cs = std::dynamic_pointer_cast<CCascadeSelectorRTAtt>(a)) {
        out << in << "cascade ti=" << q(cs->szTitleColName()) << " id=" << q(cs->szIdColName())
            << " pid=" << q(cs->szParentidColName()) << " sm=" << cs->contentDisplayType()
            << " cm=" << cs->contentOperateType() << " lm=" << cs->dataSourceType()
            << " ar=" << cs->dataChangeable() << " tv=" << numberMap(cs->dicKVType()) << "\n";
    } else if (auto mb = std::dynamic_pointer_cast<CButtonRTAtt>(a)) {
        out << in << "button pos=" << mb->position() << "\n";
    }
}

// `a` is dereferenced without a check, so callers must pass a non-null control. After `shown=`,
// the visible, disabled and NA flags are written as three digits with no separators. For example,
// visible, not disabled and NA reads 101.
inline void attribute(std::ostringstream& out, const std::shared_ptr<CRichTextCtrlAtt>& a,
                      const std::string& indent) {
    out << indent << a->className() << " type=" << a->m_nCtrltype() << " i=" << q(a->m_szID())
        << " k=" << q(a->m_szKey()) << " c=" << q(a->m_szTitle()) << " v=" << q(a->m_szText())
        << " vi=" << q(a->m_szVisible()) << " rd=" << q(a->m_szDisable())
        << " na=" << q(a->m_szNA()) << " q=" << a->m_nQ() << " shown=" << a->m_bVisible()
        << a->m_bDisable() << a->m_bNA();
    // The data source, link group and template parts appear only when set. This keeps the lines of
    // plain controls short and stable.
    if (a->m_szDs()) out << " ds=" << q(a->m_szDs());
    if (a->m_szLink() || a->m_bCP() || a->m_bTS())
        out << " h=" << q(a->m_szLink()) << " cp=" << a->m_bCP() << " ts=" << a->m_bTS();
    // The five event targets appear only when the event mask is nonzero. A target that is missing
    // within that mask prints nil.
    if (a->m_nEvent()) {
        out << " events=" << a->m_nEvent() << " click=" << target(a->m_onclickeventtarget())
            << " change=" << target(a->m_onchangeeventtarget())
            << " onl=" << target(a->m_onspecial1eventtarget()) << " onf=" << target(a->m_onf())
            << " onvc=" << target(a->m_onvaluechange());
    }
    if (a->m_template()) out << " tmp=" << templ(a->m_template());
    out << "\n";
    // Type-specific lines come before the children, so a control's own details always sit right
    // under its header line.
    own(out, a, indent + "  ");
    // A control without a child list has no children to walk, and the dump just ends after its own
    // lines.
    if (const auto& children = a->arChildCtrlAtts()) {
        for (const auto& child : *children) attribute(out, child, indent + "  ");
    }
}

// Sections always come out in the same order: page line, expressions, data sources, template,
// menu, visible map, top line, then the root view.
inline std::string dump(const CRichTextFrameAtt& page) {
    std::ostringstream out;
    out << "page i=" << q(page.m_szID()) << " t=" << q(page.m_szTitle())
        << " ds=" << q(page.m_szDS()) << " q=" << page.m_nQ() << " events=" << page.m_nEvent()
        << " onload=" << target(page.m_onloadeventtarget())
        << " onback=" << target(page.m_onbackeventtarget()) << "\n";
    // Copying the expressions into a sorted map writes them in id order, whatever order
    // `m_dicLexp` iterates in. Only the number of statements is shown, and a missing statement
    // list counts as 0.
    std::map<std::string, size_t> expressions;
    for (const auto& [id, statements] : page.m_dicLexp())
        expressions[id] = statements ? statements->size() : 0;
    for (const auto& [id, count] : expressions)
        out << "le " << id << ": " << count << " statements\n";
    // Data sources are written in page order. The SQL text is added only when present, so sources
    // without SQL keep a short line.
    for (const auto& ds : page.m_arDs()) {
        out << ds->className() << " i=\"" << ds->m_szDsid() << "\" tb=\"" << ds->m_szTable()
            << "\" op=" << ds->m_nOp() << " type=" << ds->m_type();
        if (ds->m_szSQL()) out << " sql=" << q(ds->m_szSQL());
        out << "\n";
        for (const auto& p : ds->m_arIparam())
            out << "  in " << q(p->szKey()) << " r=" << p->m_relationtype() << "\n";
        for (const auto& p : ds->m_arOparam())
            out << "  out " << q(p->szKey()) << " r=" << p->m_relationtype() << "\n";
        // A view also lists its main source id and each source it draws from. The `ti=` part ends
        // that line with every output key of the source, each followed by a semicolon.
        if (auto view = std::dynamic_pointer_cast<CDataSourceView>(ds)) {
            out << "  main=\"" << view->m_szMaindsid() << "\"\n";
            for (const auto& from : view->m_arFromdatasource()) {
                out << "  from ds=\"" << from->m_szDsid() << "\" tb=\"" << from->m_szTable()
                    << "\" op=" << from->m_nOp() << " did=\"" << from->m_szDidcol() << "\" pro=\""
                    << from->m_szPro() << "\" stat=" << from->m_bStatistics() << " sid=\""
                    << from->m_szSid() << "\" sidcol=\"" << from->m_szSidcol() << "\" ti=";
                for (const auto& p : from->m_arOparam()) out << q(p->szKey()) << ";";
                out << "\n";
            }
        }
    }
    // Each template control gets its own line. List templates add one line per item with its two
    // keys and fc value.
    if (const auto& t = page.m_template()) {
        out << "template frame=" << templ(t->m_frame()) << "\n";
        if (t->m_arCtrl()) {
            for (const auto& ctrl : *t->m_arCtrl()) {
                out << "  " << templ(ctrl) << "\n";
                if (auto list = std::dynamic_pointer_cast<CListRTTmp>(ctrl))
                    for (const auto& item : list->m_arListRTTmp())
                        out << "    item tkey=" << q(item->m_szTkey())
                            << " skey=" << q(item->m_szSkey()) << " fc=" << q(item->m_szFc())
                            << "\n";
            }
        }
    }
    // Each menu item line is followed by one line for every step. The visibility flag is cast to
    // `int` so it prints as a number.
    if (const auto& menu = page.m_menu()) {
        for (const auto& item : menu->m_arMenuitem()) {
            out << "menu i=" << q(item->m_szID()) << " c=" << q(item->m_szTitle())
                << " vi=" << int(item->m_bVisible()) << "\n";
            for (const auto& s : item->m_arMenuitemstep())
                out << "  step op=" << s->m_nOp() << " ds=" << q(s->m_szDs())
                    << " ds2=" << q(s->m_szDs2()) << " v=" << q(s->m_szText())
                    << " c=" << q(s->m_szTitle()) << " time=" << s->m_nTime()
                    << " dm=" << s->m_nDm() << " st=" << s->m_nSt() << " se=" << s->m_nSe()
                    << " id=" << q(s->m_szID()) << " hide=" << s->m_nHide()
                    << " j=" << q(s->m_szJump()) << " sr=" << q(s->m_szSr())
                    << " pr=" << s->m_bRefreshPartial() << " vt=" << s->m_saveDataType() << "\n";
        }
    }
    for (const auto& entry : page.m_arVisiblemenumap())
        out << "visible show=" << entry->m_nShowindex() << " menu=" << entry->m_nMenuindex()
            << " c=" << q(entry->m_szTitle()) << "\n";
    // The top-level control types go on one line, each after a space, e.g. two controls of types 3
    // and 5 give "top: 3 5".
    out << "top:";
    for (const auto& a : page.m_arCtrlAtt()) out << " " << a->m_nCtrltype();
    out << "\n";
    // The full control tree comes from the root view alone. A page without one ends after the top
    // line.
    if (page.rootViewRTAtt()) attribute(out, page.rootViewRTAtt(), "");
    return out.str();
}

}  // namespace richtextdump
