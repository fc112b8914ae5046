/*
 * Works out where the attribute's download address is stored locally, and either reports a file
 * that already exists or queues a download on the control's own manager. The manager is made with
 * the control. Its tasks are cancelled by Cancel and again when the control is destroyed.
 */
#include "CSimpleDownloadRT.h"

#include "FileManager.h"

CSimpleDownloadRT::CSimpleDownloadRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                                     std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CRichTextUnitCtrl(frame, std::move(attribute), std::move(ctrldelegate)),
      m_downloads(std::make_shared<CSimpleDownloadManager>()) {}

CSimpleDownloadRT::~CSimpleDownloadRT() {
    // Any task that Load queued is cancelled as the control goes away.
    m_downloads->cancelAllDownloadTask();
}

std::shared_ptr<CSimpelDownloadRTAtt> CSimpleDownloadRT::m_att() const {
    return std::dynamic_pointer_cast<CSimpelDownloadRTAtt>(CRichTextUnitCtrl::m_att());
}

std::optional<std::string> CSimpleDownloadRT::FileFullPath() const {
    const auto att = m_att();
    const auto address = att ? att->m_szDlurl() : std::nullopt;
    if (!address || address->empty()) return std::nullopt;
    const std::string& url = *address;
    // The name is whatever follows the last '/'. An address ending in ".../files/report.pdf" gives
    // "report.pdf", and one ending in '/' gives an empty name and so no path.
    const auto slash = url.find_last_of('/');
    const std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    std::string folder = att->m_szStorepath().value_or("");
    // A store folder "docs" becomes "docs/", so the result is "docs/report.pdf". With no store
    // folder the bare name is returned.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + name;
}

void CSimpleDownloadRT::Load(const FoundBlock& found, const AttachmentBlock& attachment) {
    const auto path = FileFullPath();
    if (!path) return;
    if (FileManager::fileExists(*path)) {
        if (found) found(*path);
        return;
    }
    // The control itself is handed to the manager's queue before the task is added.
    m_downloads->initDownloadQueue(std::dynamic_pointer_cast<CSimpleDownloadRT>(sharedCtrl()));
    // With no attachment block, the task is queued with an empty Value.
    m_downloads->addDownloadTask(m_att()->m_szDlurl().value_or(""), *path,
                                 attachment ? attachment() : Value());
}

void CSimpleDownloadRT::Cancel() {
    m_downloads->cancelAllDownloadTask();
}

void CSimpleDownloadRT::simpleDownloadManagerFinishedDownload(
    CSimpleDownloadManager& /*manager*/, const CSimpleDownloadTaskTagPtr& /*tag*/) {}
