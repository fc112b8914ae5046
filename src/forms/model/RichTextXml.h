#pragma once
// Reading of the form engine's XML documents (form definitions, mappings, workflows), which
// come from the server and are untrusted. Used by the readers' sources only: no public header
// includes it.
//
// Documents are read with blank text dropped and CDATA read as text, without substituting
// entities, loading DTDs or reaching the network, within kMaxDocumentBytes and
// kMaxAttributes and libxml2's default depth limits. Texts are taken only from text nodes, so an
// entity reference yields nothing and no declared entity is ever expanded.

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace richtextxml {

struct DocumentDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Document = std::unique_ptr<xmlDoc, DocumentDeleter>;

// Why a text could not be read: libxml2's line and message.
struct ReadError {
    int line = 0;
    std::string message;
};

// Bounds no real document approaches: a longer text, or one with an element carrying more
// attributes, is refused before it is parsed.
inline constexpr size_t kMaxDocumentBytes = size_t(4) << 20;
inline constexpr size_t kMaxAttributes = 256;

// The document of the text; empty (with the error filled) when the text is not well-formed
// or is refused by the bounds above.
Document read(std::string_view text, ReadError* error = nullptr);

// The attribute's text; nothing when the element does not carry it.
std::optional<std::string> attribute(const xmlNode* element, const char* name);
inline std::string attributeText(const xmlNode* element, const char* name) {
    return attribute(element, name).value_or("");
}
// The leading-number reading of the attribute (0 when absent or not a number).
int intAttribute(const xmlNode* element, const char* name);
// The text of the element's text and CDATA descendants, in document order.
std::string elementText(const xmlNode* element);
bool isNamed(const xmlNode* node, const char* name);
// The element children in document order.
std::vector<const xmlNode*> elements(const xmlNode* parent);
const xmlNode* firstElement(const xmlNode* parent);
bool hasChildNodes(const xmlNode* node);
// The elements at the "/"-separated path of element names below the element, in document
// order.
std::vector<const xmlNode*> elementsAtPath(const xmlNode* from, std::string_view path);

}  // namespace richtextxml
