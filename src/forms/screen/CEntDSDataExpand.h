#pragma once
// The expander of offline data-source packages (download target type 3): a finished download
// is merged into the table of the data source its title names, and the offline list then
// records the file's date, time and the merged change time. One process-wide instance exists
// from login to logout; the download manager's expander registry calls it on its queue.
//
// A download title is "table|file name|dsid|enc|file time|file date"; a title with fewer
// fields is not expanded.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CDownloadManagerExpandDataPackage.h"
#include "CSQLKv.h"

class CDataFileObj;
class CDownloadOperation;

class CEntDSDataExpand : public CExpandDataPackageDelegate {
public:
    // One running download as the form screen asks for it: the data source it brings, what
    // it shows (the file name) and where it comes from.
    struct Download {
        std::string dsid;
        std::string content;
        std::string url;
    };
    using DownloadVisitor = std::function<void(const Download& download)>;
    using CDataFiles = std::vector<std::shared_ptr<CDataFileObj>>;
    // (index, dsid of the title, the running download, stop).
    using DownloadingBlock =
        std::function<void(int32_t index, const std::string& dsid,
                           const std::shared_ptr<CDownloadOperation>& entry, bool& stop)>;

    static void InitEntDataExpand();
    static std::shared_ptr<CEntDSDataExpand> GetEntDataExpand();
    static void ReleaseEntDataExpand();
    // Puts this expander in the process-wide place (none: releases it).
    static void setEntDataExpand(std::shared_ptr<CEntDSDataExpand> expander);

    int32_t IsCanExpandDataPackage(const CMessageInstanceObj& mi) override;
    // The merge's result; 0 when the downloaded file is not there (the download stays) or the
    // title is not one of an offline data file. A package whose earlier merge never ended (the
    // process died in it) is given up: 60014, and its download is deleted as after any merge.
    int32_t ExpandingDataPackage(const CMessageInstanceObj& mi) override;

    // Every end of a package's merge (ExpandingDataPackage, whatever its result) is numbered,
    // in order, process-wide. A form that saw a download running takes the number first; the
    // wait row it then makes asks whether the package of its URL was merged after that, so a
    // merge that ended before the row was listening still ends the row. The number is noted
    // before the expander reports the merge to the manager's delegates: a row that registers
    // with the manager and then asks either hears the report or finds the number.
    static uint64_t lastPackageMergeNumber();
    // The result of the latest merge of the URL's package numbered after `number`; none when
    // there is none.
    static std::optional<int32_t> packageMergedAfter(const std::string& url, uint64_t number);

    // Beside a package being merged: "<package file>.merging".
    static constexpr const char* kMergingMarkSuffix = ".merging";

    // The download manager's condition for the enterprise's finished offline data-file
    // downloads, and the values of its placeholders, in order.
    struct IndexQuery {
        std::string where;
        SQLKvList binds;
    };
    static IndexQuery finishedDownloadsQuery(int32_t enterprisenumber);
    // Expands every finished offline data-file download of the enterprise.
    static void GetDownloadOKIndexsForEnterpriseDataSourceUpdateExpand(int32_t enterprisenumber);
    // Extend ids of the running downloads of the files' data sources; none when there is none.
    static std::optional<std::vector<std::string>>
    ExistSameDownloadTasksForEnterpriseDataSourceUpdate(const CDataFiles& files);
    // Extend ids of the finished downloads of the files' data sources. Waits for the
    // download manager's answer: never call it on the thread that delivers it.
    static std::vector<std::string> ExistSameDownloadOKFilesForEnterpriseDataSourceUpdate(
        int32_t filename, const CDataFiles& files);
    // Calls the block for each offline data-file download of the manager's list (whatever
    // its state).
    static void EnumDownloadingIndexForEnterpriseDataSourceUpdate(const DownloadingBlock& block);
    // Each offline data-file download still on its way (downloading, waiting or suspended):
    // a stopped or failed download brings no package, so nothing should wait for it.
    virtual void EnumDownloadingIndexForEnterpriseDataSourceUpdate(const DownloadVisitor& visitor);

    // The title's six fields split at "|", a file name or file time that holds "|" kept
    // whole; nothing for fewer than six.
    static std::optional<std::vector<std::string>> titleFields(const CMessageInstanceObj& mi);

private:
    int32_t mergePackage(const CMessageInstanceObj& mi);
};
