#pragma once
// The templates of a form page ("tmp" section): the frame template that gives the page its
// two title rows, and the item templates that lists consult for the cells of their rows.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CRichTextControlAtts.h"
#include "CRichTextFields.h"
#include "Value.h"

class CRichTextTemplateBase : public Object {
public:
    std::string className() const override { return "CRichTextTemplateBase"; }

    OBRIN_RT_FIELD(std::optional<std::string>, m_szID, setM_szID)
    // "9999999" and "8888888" are the two title rows.
    OBRIN_RT_FIELD(std::optional<std::string>, m_szNo, setM_szNo)
};

// The frame template of a page; a numbered one gives the page its title rows.
class CRichTextFrameTmp : public CRichTextTemplateBase {
public:
    std::string className() const override { return "CRichTextFrameTmp"; }
};

// The template of a title row.
class CStaticTextRTTmp : public CRichTextTemplateBase {
public:
    static constexpr const char* kTitleNo = "9999999";
    static constexpr const char* kNameDateNo = "8888888";

    std::string className() const override { return "CStaticTextRTTmp"; }
};

// The item template of a list.
class CListRTTmp : public CRichTextTemplateBase {
public:
    std::string className() const override { return "CListRTTmp"; }

    // The first slot whose key equals the text without regard to case; nil when none does.
    std::shared_ptr<CListTmpItem> itemForKey(std::string_view key) const;

    OBRIN_RT_FIELD(std::vector<std::shared_ptr<CListTmpItem>>, m_arListRTTmp, setM_arListRTTmp)
};

using CRichTextTemplateList = std::vector<std::shared_ptr<CRichTextTemplateBase>>;

// All templates of one page.
class CRichTextTemplate : public Object {
public:
    std::string className() const override { return "CRichTextTemplate"; }

    // The first control template with that number; nil when there is none.
    std::shared_ptr<CRichTextTemplateBase> FindCtrlTemplete(std::string_view number) const;

    OBRIN_RT_FIELD(std::shared_ptr<CRichTextFrameTmp>, m_frame, setM_frame)
    // Title-row and list item templates; nil until the first one is added.
    OBRIN_RT_FIELD(std::optional<CRichTextTemplateList>, m_arCtrl, setM_arCtrl)
};
