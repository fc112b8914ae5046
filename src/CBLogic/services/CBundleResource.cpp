/*
 * Copies bundle resources into folders without replacing an existing file, and lists the bundle
 * files the client needs. Each copy is written under a temporary ".copying" name and renamed only
 * once complete.
 */
#include "CBundleResource.h"

#include "Bundle.h"
#include "FileManager.h"

bool CBundleResource::copyToFolder(const std::string& name, const std::string& type,
                                   const std::string& folder) {
    auto source = Bundle::main().pathForResource(name, type);
    if (!source || folder.empty()) return false;
    const std::string target = folder + "/" + name + "." + type;
    if (FileManager::fileExists(target)) return false;
    const std::string partial = target + ".copying";
    FileManager::removeItem(partial);  // left by a copy that was cut short
    // The rename runs only after a whole copy; when either step fails the partial file is removed,
    // so a failed call leaves the folder as it was.
    if (FileManager::copyItem(*source, partial) && FileManager::moveItem(partial, target))
        return true;
    FileManager::removeItem(partial);
    return false;
}

const std::vector<std::string>& CBundleResource::requiredFiles() {
    // Built once on the first call; the returned reference stays valid for the life of the
    // process.
    static const std::vector<std::string> kFiles = {
        "syscfg.plist",   "usercfg.plist",     "hpcfg.plist", "enterpriseinfo.db",
        "location.db",    "cleards.db",        "cipherds.db", "entcontactinfo.db",
        "information.db", "obrinlocaldata.db",
    };
    return kFiles;
}

std::vector<std::string> CBundleResource::missingRequiredFiles() {
    std::vector<std::string> missing;
    for (const std::string& file : requiredFiles())
        if (!Bundle::main().pathForResource(file, "")) missing.push_back(file);
    return missing;
}
