#pragma once
// What an event of a control or a page does: read from an event attribute that joins a kind
// and an id with ":". The page owner receives the target with every event and acts on it.

#include <optional>
#include <string>

#include "CRichTextFields.h"
#include "Value.h"

enum RichTextEventTargetType : int {
    kRTTargetNone = 0,
    kRTTargetMenuItem = 1,
    kRTTargetLinkCtrl = 2,
    kRTTargetPositionCtrl = 3,
};

class CRichTextEventTarget : public Object {
public:
    std::string className() const override { return "CRichTextEventTarget"; }

    OBRIN_RT_FIELD(int, m_targettype, setM_targettype, kRTTargetNone)
    // The id of the menu item or control.
    OBRIN_RT_FIELD(std::optional<std::string>, m_szTargettypeid, setM_szTargettypeid)
};
