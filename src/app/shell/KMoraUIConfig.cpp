/*
 * Reads the bundle's UI property list once per process into one shared object whose flags, hotline
 * and colours are fixed at construction. A missing or unreadable file gives an empty dictionary
 * and so every default.
 */
#include "KMoraUIConfig.h"

#include <mutex>

#include "Bundle.h"
#include "PropertyList.h"
#include "UIColorExtend.h"

namespace {

constexpr uint32_t kMoraUIConfigBlue = 0x3498DB;

// A boolean key; a missing key, or one of another kind, is NO.
bool moraUIConfigFlag(const Dictionary& cfg, std::string_view key) {
    const Value* value = cfg.find(key);
    // A string value also goes through boolValue, so its text decides the flag.
    return value && (value->isNumber() || value->isString()) && value->boolValue();
}

std::string moraUIConfigText(const Dictionary& cfg, std::string_view key) {
    const Value* value = cfg.find(key);
    // Values that are not strings read as empty.
    return value && value->isString() ? *value->string() : std::string();
}

}  // namespace

std::shared_ptr<KMoraUIConfig> KMoraUIConfig::config() {
    static std::once_flag once;
    static std::shared_ptr<KMoraUIConfig> shared;
    // call_once makes concurrent first calls build a single object.
    std::call_once(once, [] {
        Dictionary cfg;
        if (auto path = Bundle::main().pathForResource(kFileName, "")) cfg = readConfigFile(*path);
        shared = std::make_shared<KMoraUIConfig>(cfg);
    });
    return shared;
}

Dictionary KMoraUIConfig::readConfigFile(const std::string& path) {
    return PropertyList::readDictionary(path).value_or(Dictionary{});
}

std::shared_ptr<UIColor> KMoraUIConfig::colorFromString(std::string_view text) {
    // Empty text falls back to kMoraUIConfigBlue, and "yellow" is the only name recognised;
    // anything else is parsed as hex text.
    if (text.empty()) return UIColorExtend::colorWithHex(kMoraUIConfigBlue);
    if (text == "yellow") return UIColorExtend::colorWithHex(0xFFEA00);
    return UIColorExtend::colorWithHexString(text);
}

KMoraUIConfig::KMoraUIConfig(const Dictionary& cfg) {
    m_hasLoginLogo = moraUIConfigFlag(cfg, "hasloginlogo");
    m_hotlineNumber = moraUIConfigText(cfg, "hotlinenumber");
    const std::string btnColor = moraUIConfigText(cfg, "loginbtncolor");
    const auto blue = UIColorExtend::colorWithHex(kMoraUIConfigBlue);
    // With a login button colour set, the page text turns white and the button text takes
    // kMoraUIConfigBlue. Without one, kMoraUIConfigBlue colours the button and the page text, and
    // the button text is white.
    if (!btnColor.empty()) {
        m_loginBtnColor = colorFromString(btnColor);
        m_loginPageTextColor = UIColor::whiteColor();
        m_loginBtnTextColor = blue;
        m_loginOfflineTextColor = UIColor::whiteColor();
        m_aboutUsCompanyColor = UIColor::whiteColor();
        m_aboutUsVersionColor = UIColor::whiteColor();
    } else {
        m_loginBtnColor = blue;
        m_loginPageTextColor = blue;
        m_loginBtnTextColor = UIColor::whiteColor();
        m_loginOfflineTextColor = UIColor::grayColor();
        m_aboutUsCompanyColor = UIColorExtend::colorWithHex(0x4A99D3);
        m_aboutUsVersionColor = UIColorExtend::colorWithHex(0x72767D);
    }
    // This colour is kMoraUIConfigBlue in both cases.
    m_loginOfflineRanderColor = blue;
    m_allowTaste = moraUIConfigFlag(cfg, "allowtaste");
    m_allowRegist = moraUIConfigFlag(cfg, "allowregist");
}
