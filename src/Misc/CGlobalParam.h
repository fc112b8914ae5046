#pragma once
// A process-wide parameter store that is never created: every operation does nothing and a
// lookup finds nothing. Kept so that callers have one place to switch a real store on.

#include <string>

#include "Value.h"

class CGlobalParam {
public:
    static void initGlobalParam() {}
    static void removeAll() {}
    static void removeAtKey(const std::string& /*key*/) {}
    static void setParamForKey(const std::string& /*key*/, const Value& /*param*/) {}
    static Value getValueAtKey(const std::string& /*key*/) { return {}; }
};
