#pragma once
// The process-wide expander of offline data-source packages, as the form screen asks it: the
// downloads of packages still running, each with the id of the data source it brings. While
// no expander is registered there are no such downloads and nothing waits for one.

#include <functional>
#include <memory>
#include <string>

class CEntDSDataExpand {
public:
    // One running download: the data source it brings, what it shows and where it comes from.
    struct Download {
        std::string dsid;
        std::string content;
        std::string url;
    };
    using DownloadVisitor = std::function<void(const Download& download)>;

    virtual ~CEntDSDataExpand() = default;

    // The registered expander; none while none is registered.
    static std::shared_ptr<CEntDSDataExpand> GetEntDataExpand();
    static void setEntDataExpand(std::shared_ptr<CEntDSDataExpand> expander);

    // Each running download of the current enterprise's data-source packages.
    virtual void EnumDownloadingIndexForEnterpriseDataSourceUpdate(const DownloadVisitor& visitor);
};
