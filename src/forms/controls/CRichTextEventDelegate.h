#pragma once
// What the owner of a form page hears of the page's events: the control events, which the
// controls send with the event target of their attribute, and the page's load and back
// events, which the page view sends. The form screen runs the target it is given.

#include <memory>

#include "CRichTextEventTarget.h"

class CRichText;
class CRichTextCtrl;

class CRichTextEventDelegate {
public:
    using Target = std::shared_ptr<CRichTextEventTarget>;

    virtual ~CRichTextEventDelegate() = default;

    virtual void OnClick(const Target& /*target*/, CRichTextCtrl& /*ctrl*/) {}
    virtual void OnChange(const Target& /*target*/, CRichTextCtrl& /*ctrl*/) {}
    virtual void OnSpecial1(const Target& /*target*/, CRichTextCtrl& /*ctrl*/) {}
    // Declared for owners that share the protocol; nothing sends it.
    virtual void OnSpecial2(const Target& /*target*/, CRichTextCtrl& /*ctrl*/) {}
    virtual void OnF(const Target& /*target*/, CRichTextCtrl& /*ctrl*/) {}
    virtual void OnBack(const Target& /*target*/, CRichText& /*richtext*/) {}
    virtual void OnLoad(const Target& /*target*/, CRichText& /*richtext*/) {}
    virtual void OnValueChange(const Target& /*target*/, CRichTextCtrl& /*ctrl*/) {}
};
