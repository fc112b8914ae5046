#include "CUserCfg.h"

#include "CContext.h"
#include "PropertyList.h"

std::string CUserCfg::path() {
    auto context = CContext::GetContext();
    if (!context) return {};
    std::string userpath = context->m_szUserpath();
    if (userpath.empty()) return {};
    return userpath + "/" + kFileName;
}

bool CUserCfg::saveValue(const Value& value, const std::string& key) {
    const std::string file = path();
    // The update reads a list that does not parse as empty and would write it back holding
    // this key alone.
    if (file.empty() || !PropertyList::readDictionary(file)) return false;
    return PropertyList::updateDictionary(file, [&](Dictionary& cfg) {
        if (value.isNil())
            cfg.remove(key);
        else
            cfg.set(key, value);
    });
}
