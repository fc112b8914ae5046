#pragma once
// An XML element of an XMPP stream: a stanza received (message, presence, IQ, stream error)
// or one to send. Received elements are copies made on the stream's thread; they are
// immutable once handed to a delegate, so any thread may read them.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class XMPPElement {
public:
    using Ptr = std::shared_ptr<XMPPElement>;

    explicit XMPPElement(std::string name) : m_name(std::move(name)) {}

    // The local name, without a namespace prefix ("error" for "stream:error").
    const std::string& name() const { return m_name; }

    std::optional<std::string> attributeStringValueForName(const std::string& name) const;
    void addAttribute(const std::string& name, const std::string& value);
    const std::vector<std::pair<std::string, std::string>>& attributes() const {
        return m_attributes;
    }

    // The child elements in document order.
    const std::vector<Ptr>& children() const { return m_children; }
    void addChild(Ptr child);
    // The first child element with the name, or null.
    Ptr elementForName(const std::string& name) const;

    // The text of the element and of all its descendants, in document order.
    std::string stringValue() const;
    // Appends a text node.
    void addText(std::string text);

    // A message of type "chat" that has a body element.
    bool isChatMessageWithBody() const;
    // The text of the body element; empty without one.
    std::string body() const;

    // The element as XML text (attributes and text escaped).
    std::string XMLString() const;

private:
    // Text nodes are kept beside the elements so that stringValue keeps document order.
    struct Node {
        Ptr element;
        std::string text;
    };

    std::string m_name;
    std::vector<std::pair<std::string, std::string>> m_attributes;
    std::vector<Ptr> m_children;
    std::vector<Node> m_nodes;
};
