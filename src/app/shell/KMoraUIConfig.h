#pragma once
// The options of this build that the login screen, the more menu and the about screen show:
// the login logo, the quick experience and trial, the registration, the hotline number, and the
// colours that follow from the configured login button colour. Read once from the bundle's
// "uicfg.plist"; a missing or malformed file reads as empty (no logo, no hotline, nothing
// allowed, the default blue).

#include <memory>
#include <string>
#include <string_view>

#include "UIColor.h"
#include "Value.h"

class KMoraUIConfig {
public:
    static constexpr const char* kFileName = "uicfg.plist";

    // The one configuration of the process, read from the bundle on first use (any thread).
    static std::shared_ptr<KMoraUIConfig> config();

    // A configuration of the keys of a "uicfg.plist" dictionary.
    explicit KMoraUIConfig(const Dictionary& cfg);
    // The dictionary of the file at the path; empty when it is missing or unreadable.
    static Dictionary readConfigFile(const std::string& path);

    // "yellow" is 0xFFEA00; else "RRGGBB" or "RRGGBBAA", with or without "0x"; none for text
    // of another length; the default blue for empty text.
    static std::shared_ptr<UIColor> colorFromString(std::string_view text);

    bool hasLoginLogo() const { return m_hasLoginLogo; }
    bool allowTaste() const { return m_allowTaste; }
    bool allowRegist() const { return m_allowRegist; }
    const std::shared_ptr<UIColor>& loginBtnColor() const { return m_loginBtnColor; }
    const std::shared_ptr<UIColor>& loginBtnTextColor() const { return m_loginBtnTextColor; }
    const std::shared_ptr<UIColor>& loginPageTextColor() const { return m_loginPageTextColor; }
    const std::shared_ptr<UIColor>& loginOfflineTextColor() const {
        return m_loginOfflineTextColor;
    }
    const std::shared_ptr<UIColor>& loginOfflineRanderColor() const {
        return m_loginOfflineRanderColor;
    }
    const std::shared_ptr<UIColor>& aboutUsVersionColor() const { return m_aboutUsVersionColor; }
    const std::shared_ptr<UIColor>& aboutUsCompanyColor() const { return m_aboutUsCompanyColor; }
    const std::string& hotlineNumber() const { return m_hotlineNumber; }

private:
    bool m_hasLoginLogo = false;
    bool m_allowTaste = false;
    bool m_allowRegist = false;
    std::shared_ptr<UIColor> m_loginBtnColor;
    std::shared_ptr<UIColor> m_loginBtnTextColor;
    std::shared_ptr<UIColor> m_loginPageTextColor;
    std::shared_ptr<UIColor> m_loginOfflineTextColor;
    std::shared_ptr<UIColor> m_loginOfflineRanderColor;
    std::shared_ptr<UIColor> m_aboutUsVersionColor;
    std::shared_ptr<UIColor> m_aboutUsCompanyColor;
    std::string m_hotlineNumber;
};
