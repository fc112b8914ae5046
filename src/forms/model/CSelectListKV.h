#pragma once
// One option of a check or radio group: key, caption (the value) and whether it is ticked.

#include <memory>
#include <string>

#include "CKvPair.h"

class CSelectListKV : public CStringKv {
public:
    // The option with that key and caption, not ticked.
    static std::shared_ptr<CSelectListKV> initWithKey(std::string key, std::string value) {
        auto option = std::make_shared<CSelectListKV>();
        option->setSzKey(std::move(key));
        option->setSzValue(std::move(value));
        return option;
    }

    std::shared_ptr<CKvPair> create() const override { return std::make_shared<CSelectListKV>(); }
    std::string className() const override { return "CSelectListKV"; }

    bool m_bCheck() const { return m_bCheckValue; }
    void setM_bCheck(bool check) { m_bCheckValue = check; }

private:
    bool m_bCheckValue = false;
};
