#pragma once
// One entry of a sheet's key/value list: a text key and value, the type code of the control
// that gave the value, and extra key/values of the entry (a combo box's drop-down list, a
// photo's resolution, size and file name).

#include <memory>
#include <string>

#include "CKvPair.h"
#include "CQueueDictionary.h"

class CRichTextKv : public CStringKv {
public:
    CRichTextKv();

    // A new entry with that key and value.
    static std::shared_ptr<CRichTextKv> richTextKVWithKey(std::string key, std::string value);

    std::shared_ptr<CKvPair> create() const override { return std::make_shared<CRichTextKv>(); }
    std::string className() const override { return "CRichTextKv"; }

    int m_nCtrltype() const { return m_nCtrltypeValue; }
    void setM_nCtrltype(int type) { m_nCtrltypeValue = type; }
    // Owned by the entry, created empty.
    const std::shared_ptr<CQueueDictionary>& m_qdExtendkv() const { return m_qdExtendkvValue; }

private:
    int m_nCtrltypeValue = 0;
    std::shared_ptr<CQueueDictionary> m_qdExtendkvValue;
};
