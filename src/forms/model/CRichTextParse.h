#pragma once
// Reads a form definition, the XML text that carries a form's layout and behaviour, into a
// page model: the control attributes and the page tree, the data sources and views, the
// logic expressions, the templates and the menu.
//
// Definitions come from the server and are untrusted. Any text yields a page model; a text
// that is not well-formed XML (or nests deeper than kMaxDepth) yields the empty page and a
// parse error with the line and libxml2's message. No definition loads a file, reaches the
// network or expands a declared entity.
//
// A parser serves one call: make one, call one operation, drop it. It holds no shared state,
// so separate parsers may run on separate threads. Random tree-node keys and query-menu ids
// come from CExpressionSources::shared().

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CDataSource.h"
#include "CDataSourceView.h"
#include "CLogicExpNode.h"
#include "CMenuRTAtt.h"
#include "CRichTextContainerAtts.h"
#include "CRichTextControlAtts.h"
#include "CRichTextEventTarget.h"
#include "CRichTextFrameAtt.h"
#include "CRichTextTemplate.h"
#include "CVisibleMenuMap.h"

// Why a definition could not be read.
struct CRichTextParseError {
    int line = 0;
    std::string message;
};

class CRichTextParse {
public:
    // Gives the page what it needs from the caller before the edit defaults and the menu.
    using ModifyBlock = std::function<void(const std::shared_ptr<CRichTextFrameAtt>& page)>;
    using LogicExpressComplete =
        std::function<void(const std::optional<std::string>& id,
                           const std::shared_ptr<CLogicExpNodeArray>& statements)>;
    using VisibleMenuMapList = std::vector<std::shared_ptr<CVisibleMenuMap>>;
    using MenuComplete = std::function<void(const std::shared_ptr<CMenuRTAtt>& menu,
                                            const VisibleMenuMapList& visible)>;

    // Elements nested deeper than this are refused.
    static constexpr int kMaxDepth = 256;

    CRichTextParse();
    ~CRichTextParse();
    CRichTextParse(const CRichTextParse&) = delete;
    CRichTextParse& operator=(const CRichTextParse&) = delete;

    // The page of a definition; the modify block (may be empty) runs after the structure
    // rebuild and before the edits' "le:" defaults and the menu.
    std::shared_ptr<CRichTextFrameAtt> Parse(std::string_view text, const ModifyBlock& modifyatt);
    // One control element's attribute; nil when the text is no control element.
    std::shared_ptr<CRichTextCtrlAtt> ParseCtrl(std::string_view xml);
    // The link attribute of an "lk" element.
    std::shared_ptr<CRichTextCtrlAtt> ParseLinkStringAtt(std::string_view xml);
    // An event text: kind and id joined by ":".
    static std::shared_ptr<CRichTextEventTarget> SplitEventAttribute(
        const std::optional<std::string>& text);

    // Section readers, each taking the section element's text.
    std::optional<ObjectArray<CDataSource>> ParseDataSourceAtt(std::string_view xml);
    std::shared_ptr<CDataSourceView> ParseDataSourceViewAtt(std::string_view xml);
    void ParseLogicExpressAtt(std::string_view xml, const LogicExpressComplete& complete);
    void ParseMenuAtt(const std::optional<std::string>& xml, int rttype,
                      const MenuComplete& complete);
    std::shared_ptr<CRichTextTemplate> ParseRichTextTmplate(std::string_view xml);

    // Wraps a list of attributes into a root view: full-screen attributes and panels as they
    // are, runs of other attributes in wrapper panels.
    static std::shared_ptr<CViewRTAtt> rebuildStructureForCtrlAtts(
        const CRichTextCtrlAttList& attributes, const std::shared_ptr<CRichTextFrameAtt>& frame);
    // Moves bottom buttons to the end, rebuilds the page's root view and applies the
    // visibility of a page that holds a full-screen control.
    static void rebuildStructureForFrameAtt(const std::shared_ptr<CRichTextFrameAtt>& frame);

    // The page being built by Parse.
    const std::shared_ptr<CRichTextFrameAtt>& curFrameAtt() const { return m_curFrameAtt; }
    // Why the last text could not be read; nil when it was read.
    const std::optional<CRichTextParseError>& parseError() const { return m_error; }

private:
    struct Reader;

    std::shared_ptr<CRichTextFrameAtt> m_curFrameAtt;
    std::optional<CRichTextParseError> m_error;
};
