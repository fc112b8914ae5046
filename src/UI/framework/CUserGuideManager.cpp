#include "CUserGuideManager.h"

#include <filesystem>

#include "CFileHelper.h"
#include "FileManager.h"
#include "PropertyList.h"

namespace {

std::shared_ptr<CUserGuideManager>& shared() {
    static std::shared_ptr<CUserGuideManager> manager;
    return manager;
}

}  // namespace

CUserGuideManager::CUserGuideManager(std::string statusFilePath)
    : _userGuideStatusFilePath(std::move(statusFilePath)) {
    if (!CFileHelper::isFileExist(_userGuideStatusFilePath)) {
        PropertyList::writeDictionary(_status, _userGuideStatusFilePath, true);
    }
    // An unreadable file reads as empty; the first status written replaces it.
    if (auto stored = PropertyList::readDictionary(_userGuideStatusFilePath)) {
        _status = std::move(*stored);
    }
}

std::shared_ptr<CUserGuideManager> CUserGuideManager::userGuideManager() {
    auto& manager = shared();
    if (!manager) {
        // Before the documents path is set up, the status still belongs in the documents
        // folder, never in whatever folder the process was started from.
        std::string folder = CFileHelper::getDocumentPath();
        if (folder.empty()) folder = FileManager::documentsDirectory();
        const auto path = std::filesystem::path(folder) / kFileName;
        manager = std::make_shared<CUserGuideManager>(path.string());
    }
    return manager;
}

void CUserGuideManager::releaseUserGuideManager() {
    shared().reset();
}

int32_t CUserGuideManager::userGuideStatusForKey(const std::string& key) {
    return userGuideManager()->statusForKey(key);
}

void CUserGuideManager::setUserGuideStatus(int32_t status, const std::string& key) {
    userGuideManager()->setStatus(status, key);
}

int32_t CUserGuideManager::statusForKey(const std::string& key) const {
    const Value* value = _status.find(key);
    return value ? value->intValue() : 0;
}

bool CUserGuideManager::setStatus(int32_t status, const std::string& key) {
    _status.set(key, Value(static_cast<int64_t>(status)));
    return PropertyList::writeDictionary(_status, _userGuideStatusFilePath, true);
}
