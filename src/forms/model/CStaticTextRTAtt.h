#pragma once
// The attribute of static texts, links and previews. A link attribute has m_szLink, m_bCP and
// m_bTS of the base set.

#include <memory>
#include <string>

#include "CRichTextCtrlAtt.h"

class CStaticTextRTAtt : public CRichTextCtrlAtt {
public:
    std::shared_ptr<CRichTextCtrlAtt> create() const override {
        return std::make_shared<CStaticTextRTAtt>();
    }
    std::string className() const override { return "CStaticTextRTAtt"; }
};
