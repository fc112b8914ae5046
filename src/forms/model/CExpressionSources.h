#pragma once
// What the functions of form expressions take from outside the form: random numbers
// ("RamInt()"), fresh ids ("Guid()") and the logged-in user's name ("UserInfo($Name#)").
//
// The process has one set of sources. The default draws from the system's random source and
// answers the name of the current user (CCurrentUser); tests install fakes so that results
// are repeatable.

#include <cstdint>
#include <memory>
#include <string>

class CExpressionSources {
public:
    virtual ~CExpressionSources() = default;

    // A uniformly random unsigned 32-bit number.
    virtual uint32_t randomUInt32();
    // A new random (version 4) UUID as upper-case 8-4-4-4-12 text.
    virtual std::string uuidString();
    // The current user's name; "" when nobody is logged in.
    virtual std::string currentUserName();

    // Installs the sources of the process; an empty pointer restores the default.
    static void setShared(std::shared_ptr<CExpressionSources> sources);
    // The installed sources, never empty.
    static std::shared_ptr<CExpressionSources> shared();
};
