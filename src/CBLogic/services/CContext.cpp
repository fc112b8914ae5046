#include "CContext.h"

#include <utility>

#include "Bundle.h"
#include "CGWService.h"
#include "CRequestAddress.h"
#include "CSessionOut.h"
#include "ConsoleLog.h"
#include "FileManager.h"
#include "PropertyList.h"

namespace {

std::mutex g_contextMutex;
std::shared_ptr<CContext> g_context;

void publish(std::shared_ptr<CContext> context) {
    std::shared_ptr<CContext> old;
    {
        std::lock_guard lock(g_contextMutex);
        old = std::exchange(g_context, std::move(context));
    }
    // The old context is released outside the lock.
}

// The gateway service's endpoints, read from the context of the moment.
class ContextEndpointProvider : public CGWEndpointProvider {
public:
    std::shared_ptr<CRequestAddress> gatewayAddress() override {
        auto context = CContext::GetContext();
        if (!context) return nullptr;
        std::string ip;
        int32_t port = 0;
        context->read([&](const CContextFields& f) {
            ip = f.m_szVip;
            port = f.m_nVport;
        });
        return socketAddress(ip, port);
    }
    std::shared_ptr<CRequestAddress> enterpriseServerAddress() override {
        auto context = CContext::GetContext();
        if (!context) return nullptr;
        std::string ip;
        int32_t port = 0;
        context->read([&](const CContextFields& f) {
            ip = f.m_szEip;
            port = f.m_nEport;
        });
        return socketAddress(ip, port);
    }
    std::shared_ptr<CRequestAddress> restAddress() override {
        auto context = CContext::GetContext();
        if (!context) return nullptr;
        std::string site = context->HTTPaddress();
        if (site.empty()) return nullptr;
        return CRequestAddress::initWithWebsite(std::move(site));
    }

private:
    // No host or no valid port is no endpoint: the call is not sent.
    static std::shared_ptr<CRequestAddress> socketAddress(std::string ip, int32_t port) {
        if (ip.empty() || port <= 0 || port > 65535) return nullptr;
        return CRequestAddress::initWithIP(std::move(ip), static_cast<uint32_t>(port));
    }
};

// Fills the gateway service's slots: the endpoints of the context and the session-expiry
// hook. Every operation that creates a context does it, so that the gateway reaches the
// context's servers however the context came to be.
void installGatewaySlots() {
    static const auto provider = std::make_shared<ContextEndpointProvider>();
    CGWService::setEndpointProvider(provider);
    CSessionOutInternal::install();
}

// Values of a configuration list, read leniently: a number or a numeric text both give an
// integer or a flag; a text key holding a number gives its decimal text; a missing key or a
// value of another kind gives 0, NO or empty.
int32_t intOf(const Dictionary& cfg, const char* key) {
    return cfg.get(key).intValue();
}

bool flagOf(const Dictionary& cfg, const char* key) {
    return cfg.get(key).boolValue();
}

std::string textOf(const Dictionary& cfg, const char* key) {
    return cfg.get(key).stringValue();
}

std::optional<Dictionary> dictionaryOf(const Dictionary& cfg, const char* key) {
    if (auto* d = cfg.get(key).dictionary()) return *d;
    return std::nullopt;
}

std::string joinURL(const std::string& base, const std::string& path) {
    if (base.empty()) return path;
    if (path.empty()) return base;
    const bool baseSlash = base.back() == '/';
    const bool pathSlash = path.front() == '/';
    if (baseSlash && pathSlash) return base + path.substr(1);
    if (baseSlash || pathSlash) return base + path;
    return base + "/" + path;
}

std::optional<std::string> downloadURL(size_t index, const std::string& path) {
    auto context = CContext::GetContext();
    if (!context) return std::nullopt;
    auto addresses = context->fileHTTPaddress();
    if (addresses.size() <= index || addresses[index].empty()) return std::nullopt;
    return joinURL(addresses[index], path);
}

std::string bundleSysCfgPath() {
    return Bundle::main().pathForResource("syscfg", "plist").value_or("");
}

}  // namespace

// --- The one context -----------------------------------------------------------------------

void CContext::initContext() {
    installGatewaySlots();
    std::lock_guard lock(g_contextMutex);
    if (!g_context) g_context = std::make_shared<CContext>(Passkey{});
}

std::shared_ptr<CContext> CContext::GetContext() {
    std::lock_guard lock(g_contextMutex);
    return g_context;
}

void CContext::releaseContext() {
    publish(nullptr);
}

void CContext::clearContext() {
    installGatewaySlots();
    publish(std::make_shared<CContext>(Passkey{}));
}

void CContext::loadSyscfgplist(const std::string& path) {
    installGatewaySlots();
    auto context = std::make_shared<CContext>(Passkey{});
    if (auto cfg = PropertyList::readDictionary(path)) context->m_fields = fieldsFromSysCfg(*cfg);
    publish(std::move(context));
}

CContextFields CContext::fieldsFromSysCfg(const Dictionary& cfg) {
    CContextFields f;
    f.m_szVip = textOf(cfg, "vip");
    f.m_nVport = intOf(cfg, "vport");
    f.m_nLvport = intOf(cfg, "lvport");
    f.m_szEip = textOf(cfg, "eip");
    f.m_nEport = intOf(cfg, "eport");
    f.m_szHip = textOf(cfg, "hip");
    f.m_nHport = intOf(cfg, "hport");
    f.m_szPip = textOf(cfg, "pip");
    f.m_nPport = intOf(cfg, "pport");
    f.m_szLVSip1 = textOf(cfg, "lvsip1");
    f.m_nLVSport1 = intOf(cfg, "lvsport1");
    f.m_szLVSip2 = textOf(cfg, "lvsip2");
    f.m_nLVSport2 = intOf(cfg, "lvsport2");
    f.m_dicLastuser = dictionaryOf(cfg, "lastuser");
    f.m_szVersionname = textOf(cfg, "versionname");
    f.m_nVersionno = intOf(cfg, "versionno");
    f.m_nBuildno = intOf(cfg, "buildno");
    f.m_nClienttypeno = intOf(cfg, "clienttypeno");
    f.m_bGetuserinfo = flagOf(cfg, "userinfo");
    f.m_szGetepinfo = textOf(cfg, "epinfo");
    f.m_bDatasecurity = flagOf(cfg, "datasecurity");
    f.m_bBgrecvmsg = flagOf(cfg, "bgrecvmsg");
    f.m_bDownloaddata = flagOf(cfg, "downloaddata");
    f.m_bUploaddata = flagOf(cfg, "uploaddata");
    f.m_bBglocation = flagOf(cfg, "bglocation");
    f.m_bLoadbalance = flagOf(cfg, "loadbalance");
    f.m_szXMPP = textOf(cfg, "xmpp");
    f.m_bIsfirstrun = flagOf(cfg, "isfirstrun");
    f.m_dicExtendkey = dictionaryOf(cfg, "extendkey");
    f.m_bMultiUserGateway = flagOf(cfg, "multiusergateway");
    f.HTTPaddress = textOf(cfg, "HTTPaddress");
    if (auto* codes = cfg.get("syscode").array()) f.arSyscode = *codes;
    if (auto* addresses = cfg.get("fileHTTPaddress").array())
        for (const Value& address : *addresses) f.fileHTTPaddress.push_back(address.stringValue());
    if (auto* info = cfg.get("updateinfo").dictionary()) {
        f.hadNewVsersion = info->get("newtag").boolValue();
        f.forceUpdate = info->get("forceupdate").boolValue();
    }
    return f;
}

// --- "syscfg.plist" ------------------------------------------------------------------------

std::string CContext::documentSysCfgPath() {
    return FileManager::documentsDirectory() + "/" + kSysCfgFileName;
}

void CContext::updateSyscfgplistComplete(const std::function<void(int32_t, int32_t)>& complete) {
    const std::string path = documentSysCfgPath();
    if (!PropertyList::readDictionary(path)) return;
    const std::optional<Dictionary> bundle = getMainBundleSysCfgDictionary();
    const int32_t bundleVersion = bundle ? intOf(*bundle, "versionno") : 0;
    const int32_t bundleBuild = bundle ? intOf(*bundle, "buildno") : 0;

    int32_t documentBuild = 0;
    // Read, decide and replace under the file's lock, so that a key written meanwhile by
    // another thread is not lost between the read and the write.
    PropertyList::updateDictionary(path, [&](Dictionary& document) {
        const int32_t documentVersion = intOf(document, "versionno");
        documentBuild = intOf(document, "buildno");
        // Without a bundle copy there is nothing to bring the documents copy up to.
        if (!bundle) return;
        if (documentVersion == bundleVersion && documentBuild >= bundleBuild) return;
        Dictionary replacement = *bundle;
        replacement.remove("lastuser");
        if (const Value* lastuser = document.find("lastuser"); lastuser && !lastuser->isNil())
            replacement.set("lastuser", *lastuser);
        document = std::move(replacement);
    });
    if (complete) complete(documentBuild, bundleBuild);
}

std::optional<Dictionary> CContext::getDocumentSysCfgDictionary() {
    return PropertyList::readDictionary(documentSysCfgPath());
}

std::optional<Dictionary> CContext::getMainBundleSysCfgDictionary() {
    std::string path = bundleSysCfgPath();
    if (path.empty()) return std::nullopt;
    return PropertyList::readDictionary(path);
}

bool CContext::updateDocumentSysCfg(const std::function<void(Dictionary&)>& change) {
    const std::string path = documentSysCfgPath();
    // A missing copy is made with the change alone. A copy that exists but does not read (a
    // damaged file, or a read that failed) keeps what it holds: a copy holding only the new
    // keys would lose the servers' addresses and the last user for good, while the damaged
    // one is replaced by the bundle's at the next start.
    if (FileManager::fileExists(path) && !PropertyList::readDictionary(path)) {
        ConsoleLog::write(std::string("context: the documents ") + kSysCfgFileName +
                          " does not read; nothing written");
        return false;
    }
    return PropertyList::updateDictionary(path, change);
}

bool CContext::saveSysCfgValue(const Value& value, const std::string& key) {
    return updateDocumentSysCfg([&](Dictionary& document) {
        if (value.isNil())
            document.remove(key);
        else
            document.set(key, value);
    });
}

bool CContext::saveSysCfgValue(const Dictionary& values) {
    return updateDocumentSysCfg([&](Dictionary& document) {
        for (const auto& [key, value] : values) {
            if (value.isNil())
                document.remove(key);
            else
                document.set(key, value);
        }
    });
}

bool CContext::needUpdateSyscfg() {
    auto document = getDocumentSysCfgDictionary();
    if (!document) return false;
    auto bundle = getMainBundleSysCfgDictionary();
    const int32_t bundleBuild = bundle ? intOf(*bundle, "buildno") : 0;
    return intOf(*document, "buildno") < bundleBuild;
}

void CContext::saveFirstRun(bool firstRun) {
    if (auto context = GetContext()) context->setM_bIsfirstrun(firstRun);
    saveSysCfgValue(Value(firstRun), "isfirstrun");
}

void CContext::remindNewVersion(bool remind) {
    updateDocumentSysCfg([&](Dictionary& document) {
        Dictionary info;
        if (auto* stored = document.get("updateinfo").dictionary()) info = *stored;
        info.set("remind", remind);
        document.set("updateinfo", std::move(info));
    });
}

std::optional<std::string> CContext::fileDownloadURL(const std::string& path) {
    return downloadURL(0, path);
}

std::optional<std::string> CContext::thumbImageDownloadURL(const std::string& path) {
    return downloadURL(1, path);
}

// --- Instance operations -------------------------------------------------------------------

Array CContext::updateTip() const {
    auto document = getDocumentSysCfgDictionary();
    if (!document) return {};
    if (auto* info = document->get("updateinfo").dictionary())
        if (auto* remarks = info->get("tip").array()) return *remarks;
    return {};
}

std::string CContext::newVersionName() const {
    auto document = getDocumentSysCfgDictionary();
    if (!document) return {};
    if (auto* info = document->get("updateinfo").dictionary())
        return info->get("newversionname").stringValue();
    return {};
}

CContextFields CContext::snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_fields;
}

void CContext::read(const std::function<void(const CContextFields&)>& reader) const {
    std::lock_guard lock(m_mutex);
    reader(m_fields);
}

void CContext::update(const std::function<void(CContextFields&)>& change) {
    std::lock_guard lock(m_mutex);
    change(m_fields);
}
