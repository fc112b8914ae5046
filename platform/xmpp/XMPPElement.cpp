/*
 * Builds and serializes XMPP element trees. Attributes are an ordered list in which each name
 * appears once. Each child element is stored twice: in m_children, for lookup by name, and in
 * m_nodes, where it sits among the text nodes so that stringValue and XMLString keep document
 * order. The order of addChild and addText calls is therefore the order of the element's content.
 */
#include "XMPPElement.h"

namespace {

// Quotes and apostrophes are escaped only when attribute is true, because XMLString wraps
// attribute values in double quotes. For example, a"b becomes a&quot;b as an attribute value but
// stays a"b as text. Bytes are copied one at a time, so UTF-8 passes through unchanged.
void appendEscaped(std::string& out, const std::string& text, bool attribute) {
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += attribute ? "&quot;" : "\"";
                break;
            case '\'':
                out += attribute ? "&apos;" : "'";
                break;
            default:
                out += c;
        }
    }
}

}  // namespace

// A linear scan. addAttribute keeps names unique, so the first match is the only one. An attribute
// with an empty value yields an empty string, which differs from nullopt for a missing attribute.
std::optional<std::string> XMPPElement::attributeStringValueForName(const std::string& name) const {
    for (const auto& [key, value] : m_attributes)
        if (key == name) return value;
    return std::nullopt;
}

// Setting an existing name replaces its value in place and keeps its position in XMLString's
// output. A new name is appended.
void XMPPElement::addAttribute(const std::string& name, const std::string& value) {
    for (auto& [key, old] : m_attributes) {
        if (key == name) {
            old = value;
            return;
        }
    }
    m_attributes.emplace_back(name, value);
}

void XMPPElement::addChild(Ptr child) {
    // A null child is not stored, so stringValue and XMLString can dereference every element node.
    if (!child) return;
    m_children.push_back(child);
    m_nodes.push_back({std::move(child), {}});
}

// Searches only the direct children, not deeper descendants.
XMPPElement::Ptr XMPPElement::elementForName(const std::string& name) const {
    for (const auto& child : m_children)
        if (child->name() == name) return child;
    return nullptr;
}

std::string XMPPElement::stringValue() const {
    std::string out;
    // Recurses into child elements, so the recursion is as deep as the tree.
    for (const auto& node : m_nodes) out += node.element ? node.element->stringValue() : node.text;
    return out;
}

void XMPPElement::addText(std::string text) {
    m_nodes.push_back({nullptr, std::move(text)});
}

// The optional equals "chat" only when the attribute exists with exactly that value.
bool XMPPElement::isChatMessageWithBody() const {
    return m_name == "message" && attributeStringValueForName("type") == "chat" &&
           elementForName("body") != nullptr;
}

std::string XMPPElement::body() const {
    auto element = elementForName("body");
    return element ? element->stringValue() : std::string();
}

std::string XMPPElement::XMLString() const {
    std::string out = "<" + m_name;
    for (const auto& [key, value] : m_attributes) {
        out += " " + key + "=\"";
        appendEscaped(out, value, true);
        out += "\"";
    }
    // Only an element with no nodes at all closes itself, for example <bind xmlns="..."/>. A
    // single empty text node added by addText("") still gives <a></a>.
    if (m_nodes.empty()) return out + "/>";
    out += ">";
    for (const auto& node : m_nodes) {
        if (node.element)
            out += node.element->XMLString();
        else
            appendEscaped(out, node.text, false);
    }
    return out + "</" + m_name + ">";
}
