/*
 * Parses form definitions with libxml2 and offers small helpers for reading the tree. read first
 * refuses oversized or attribute-heavy texts with a cheap scan. It then parses with network
 * access, DTD loading and entity substitution off, under a process-wide loader that refuses every
 * external entity; prepare installs that loader once, before the first parse. On failure read
 * returns an empty Document and, when asked, a ReadError with a line and a message. The helpers
 * take nodes of a parsed document, treat null as empty and look only at element children.
 */
#include "RichTextXml.h"

#include <cstring>
#include <limits>
#include <mutex>

#include "Text.h"
#include "Value.h"

namespace richtextxml {

namespace {

// Definitions never name outside resources; any attempt to load one (a DTD, an external
// entity, an XInclude) is refused before it opens a file or a connection.
xmlParserInputPtr refuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) {
    // Returning null makes libxml2 treat the load as failed.
    return nullptr;
}

void prepare() {
    static std::once_flag once;
    // call_once runs the init and the global loader setup once, even when several threads call
    // read at the same time.
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalEntity);
    });
}

// Never XML_PARSE_NOENT, DTDLOAD, DTDATTR, XINCLUDE or HUGE.
constexpr int kOptions = XML_PARSE_NOBLANKS | XML_PARSE_NOCDATA | XML_PARSE_NONET |
                         XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Walks node and its following siblings, adding text and CDATA contents and descending into
// elements; other node kinds add nothing. The children of "<a>x<b>y</b>z</a>" give "xyz".
void appendText(const xmlNode* node, std::string& out) {
    for (const xmlNode* child = node; child; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            if (child->content) out += reinterpret_cast<const char*>(child->content);
        } else if (child->type == XML_ELEMENT_NODE) {
            appendText(child->children, out);
        }
    }
}

// Why a text is refused before parsing: longer than kMaxDocumentBytes, or an element with
// more than kMaxAttributes attributes (libxml2 compares each attribute with all the earlier
// ones of its element). One pass over the text; quotes are followed inside tags only.
std::optional<ReadError> refusedBeforeParsing(std::string_view text) {
    if (text.size() > kMaxDocumentBytes)
        return ReadError{
            // kMaxDocumentBytes >> 20 expresses the limit in MiB for the message.
            0, "the text is longer than " + std::to_string(kMaxDocumentBytes >> 20) + " MiB"};
    int line = 1;
    size_t i = 0;
    // Moves i past the first end after i, or to the end of the text when none follows, counting
    // the newlines it passes so error lines stay right.
    const auto skipPast = [&](std::string_view end) {
        const size_t at = text.find(end, i);
        const size_t stop = at == std::string_view::npos ? text.size() : at + end.size();
        for (; i < stop; ++i)
            if (text[i] == '\n') ++line;
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') ++line;
        // Outside a tag only newlines matter, and a '<' as the last character starts nothing.
        if (c != '<' || i + 1 >= text.size()) {
            ++i;
            continue;
        }
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("<!--")) {
            skipPast("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            skipPast("]]>");
        } else if (rest.starts_with("<?")) {
            skipPast("?>");
        } else if (rest[1] == '!' || rest[1] == '/') {
            ++i;
        } else {
            // The error reports the line where the tag opens, even when the tag spans lines.
            const int tagLine = line;
            size_t attributes = 0;
            char quote = 0;
            for (++i; i < text.size(); ++i) {
                const char t = text[i];
                if (t == '\n') ++line;
                // An '=' inside a quoted value is not an attribute: <a x="1=2" y='3'> counts 2.
                if (quote) {
                    if (t == quote) quote = 0;
                } else if (t == '"' || t == '\'') {
                    quote = t;
                } else if (t == '=') {
                    if (++attributes > kMaxAttributes)
                        return ReadError{tagLine, "an element has more than " +
                                                      std::to_string(kMaxAttributes) +
                                                      " attributes"};
                } else if (t == '>' || t == '<') {
                    // i stays on the '>' or '<', so the outer loop steps over a '>' or starts a
                    // new tag at a '<'; a tag left open runs to the end of the text.
                    break;
                }
            }
        }
    }
    return std::nullopt;
}

}  // namespace

Document read(std::string_view text, ReadError* error) {
    prepare();
    // Texts over the limit never reach the int cast below, so it cannot overflow.
    static_assert(kMaxDocumentBytes <= static_cast<size_t>(std::numeric_limits<int>::max()));
    if (auto refused = refusedBeforeParsing(text)) {
        // The error pointer may be null, in which case only the empty result reports the failure.
        if (error) *error = std::move(*refused);
        return {};
    }
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context) {
        if (error) *error = {0, "out of memory"};
        return {};
    }
    Document doc(xmlCtxtReadMemory(context, text.data(), static_cast<int>(text.size()), nullptr,
                                   nullptr, kOptions));
    // A tree is kept only when the text is well formed and has a root element; anything else is
    // dropped, so every failure gives the same empty result.
    if (!context->wellFormed || !xmlDocGetRootElement(doc.get())) doc.reset();
    if (!doc && error) {
        const xmlError* last = xmlCtxtGetLastError(context);
        if (last && last->message) {
            std::string message = last->message;
            // Trailing newlines and spaces are trimmed from the libxml2 message.
            while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
                message.pop_back();
            *error = {last->line, message};
        } else {
            *error = {0, "the text holds no document"};
        }
    }
    // The context is freed only after its last error has been read, because that error is held by
    // the context.
    xmlFreeParserCtxt(context);
    return doc;
}

std::optional<std::string> attribute(const xmlNode* element, const char* name) {
    if (!element || element->type != XML_ELEMENT_NODE) return std::nullopt;
    // The first attribute with this name and no namespace wins; a namespaced attribute with the
    // same local name is skipped.
    for (const xmlAttr* property = element->properties; property; property = property->next) {
        if (property->ns || !property->name ||
            std::strcmp(reinterpret_cast<const char*>(property->name), name) != 0)
            continue;
        std::string value;
        appendText(property->children, value);
        // An attribute that is present but empty gives "", and an absent one gives nullopt.
        return value;
    }
    return std::nullopt;
}

int intAttribute(const xmlNode* element, const char* name) {
    auto value = attribute(element, name);
    // An absent attribute gives 0.
    return value ? Value(*value).intValue() : 0;
}

std::string elementText(const xmlNode* element) {
    std::string out;
    if (element) appendText(element->children, out);
    return out;
}

bool isNamed(const xmlNode* node, const char* name) {
    return node && node->type == XML_ELEMENT_NODE && node->name &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

std::vector<const xmlNode*> elements(const xmlNode* parent) {
    std::vector<const xmlNode*> list;
    if (!parent) return list;
    // Only element children are kept, in document order.
    for (const xmlNode* child = parent->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE) list.push_back(child);
    return list;
}

const xmlNode* firstElement(const xmlNode* parent) {
    if (!parent) return nullptr;
    for (const xmlNode* child = parent->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE) return child;
    return nullptr;
}

bool hasChildNodes(const xmlNode* node) {
    // Counts any child, text included, unlike elements.
    return node && node->children;
}

// Each "/"-separated step keeps the children with that name across every node of the current
// level. From a root, "a/b" gives every b under every a child, in document order; from itself is
// never matched.
std::vector<const xmlNode*> elementsAtPath(const xmlNode* from, std::string_view path) {
    std::vector<const xmlNode*> level{from};
    for (const std::string& step : text::componentsSeparatedByString(path, "/")) {
        std::vector<const xmlNode*> next;
        for (const xmlNode* node : level)
            for (const xmlNode* child : elements(node))
                if (isNamed(child, step.c_str())) next.push_back(child);
        level = std::move(next);
    }
    return level;
}

}  // namespace richtextxml
