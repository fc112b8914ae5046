#pragma once
// A control that fetches one file through a simple download manager of its own into its
// attribute's store folder. Load(found, attachment) hands an existing file to the first block
// at once; otherwise it queues the download with the attachment the second block gives. A
// finished download calls neither block: the owner hears of it through the manager.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CRichTextUnitCtrl.h"
#include "CSimpelDownloadRTAtt.h"
#include "CSimpleDownloadManager.h"

class CSimpleDownloadRT : public CRichTextUnitCtrl, public CSimpleDownloadManagerDelegate {
public:
    using FoundBlock = std::function<void(const std::string& path)>;
    using AttachmentBlock = std::function<Value()>;

    CSimpleDownloadRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                      std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    ~CSimpleDownloadRT() override;
    std::string className() const override { return "CSimpleDownloadRT"; }

    std::shared_ptr<CSimpelDownloadRTAtt> m_att() const;
    const std::shared_ptr<CSimpleDownloadManager>& m_manager() const { return m_downloads; }

    // The store folder and the address's last path component; none without an address or
    // when that component names no file.
    std::optional<std::string> FileFullPath() const;
    void Load(const FoundBlock& found, const AttachmentBlock& attachment);
    void Load() {}
    void Cancel();

    void simpleDownloadManagerFinishedDownload(CSimpleDownloadManager& manager,
                                               const CSimpleDownloadTaskTagPtr& tag) override;

private:
    std::shared_ptr<CSimpleDownloadManager> m_downloads;
};
