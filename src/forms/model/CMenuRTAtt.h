#pragma once
// The menu of a form page: its items, each running a sequence of steps when chosen. The form
// screen's step runner decides what a step does from its op code.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CRichTextFields.h"
#include "Value.h"

class CMenuItemStep : public Object {
public:
    std::string className() const override { return "CMenuItemStep"; }

    // The op code the step runner dispatches on.
    OBRIN_RT_FIELD(int, m_nOp, setM_nOp, 0)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szDs, setM_szDs)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szDs2, setM_szDs2)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szText, setM_szText)
    // The tip shown while the step runs.
    OBRIN_RT_FIELD(std::optional<std::string>, m_szTitle, setM_szTitle, "")
    OBRIN_RT_FIELD(int, m_nDm, setM_nDm, 0)
    OBRIN_RT_FIELD(int, m_nSt, setM_nSt, 0)
    OBRIN_RT_FIELD(int, m_nSe, setM_nSe, 0)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szID, setM_szID)
    OBRIN_RT_FIELD(int, m_nHide, setM_nHide, 0)
    // The skip condition: "le:" and an expression id, or an integer.
    OBRIN_RT_FIELD(std::optional<std::string>, m_szJump, setM_szJump)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szSr, setM_szSr)
    OBRIN_RT_FIELD(bool, m_bRefreshPartial, setM_bRefreshPartial, false)
    // Seconds the tip stays; -1 shows none.
    OBRIN_RT_FIELD(int, m_nTime, setM_nTime, -1)
    OBRIN_RT_FIELD(int, m_saveDataType, setM_saveDataType, 0)
    OBRIN_RT_FIELD(int, m_nCl, setM_nCl, 0)
};

class CMenuItem : public Object {
public:
    std::string className() const override { return "CMenuItem"; }

    OBRIN_RT_FIELD(std::optional<std::string>, m_szID, setM_szID)
    // The item is offered only when this is exactly 1.
    OBRIN_RT_FIELD(uint8_t, m_bVisible, setM_bVisible, 0)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szTitle, setM_szTitle)
    OBRIN_RT_FIELD(std::vector<std::shared_ptr<CMenuItemStep>>, m_arMenuitemstep,
                   setM_arMenuitemstep)
};

class CMenuRTAtt : public Object {
public:
    std::string className() const override { return "CMenuRTAtt"; }

    OBRIN_RT_FIELD(std::vector<std::shared_ptr<CMenuItem>>, m_arMenuitem, setM_arMenuitem)
};
