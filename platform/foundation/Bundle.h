#pragma once
// The application bundle: the read-only folder of resources shipped with the program
// (configuration plists, template databases, images, sounds) and its Info.plist.

#include <optional>
#include <string>

#include "Value.h"

class Bundle {
public:
    // The application's bundle. Its folder is the first of:
    //   1. $OBRIN_BUNDLE, when set and not empty (tests point it at the source resources/);
    //   2. <directory of the executable>/resources, when it is a directory;
    //   3. <directory of the executable>/../share/obrin, when it is a directory (installed);
    //   4. otherwise <directory of the executable>/resources, which then finds nothing.
    // Decided once, on first use.
    static const Bundle& main();

    // A bundle rooted at a folder; its Info.plist is read now.
    explicit Bundle(std::string path);

    const std::string& bundlePath() const { return m_path; }

    // The path of the resource "name.type" (or "name" when type is empty; a type may be given
    // with or without its leading dot) in the bundle folder; nothing when it is not there.
    std::optional<std::string> pathForResource(const std::string& name,
                                               const std::string& type) const;

    // The contents of "Info.plist" in the bundle folder; empty when it is missing or unreadable.
    const Dictionary& infoDictionary() const { return m_info; }
    // CFBundleDisplayName, else CFBundleName; empty when neither is set.
    std::string displayName() const;
    // CFBundleShortVersionString, the version shown to users ("1.0.0").
    std::string shortVersion() const;
    // CFBundleVersion, the build number ("1").
    std::string buildNumber() const;

private:
    std::string infoString(const char* key) const;

    std::string m_path;
    Dictionary m_info;
};
