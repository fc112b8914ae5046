#pragma once
// One row of the form screen's wait list: a spinner, a progress bar and the progress text of
// the download of a data-source package the form needs. It hears the download manager (the
// download's progress and state, the expansion of the finished package) and tells its
// delegate, on the main thread, when the package is about to be merged and when the row is
// done: after the merge, or when the download failed or was stopped (the form then does
// not wait for a package that will not come). A row is done once.
//
// szTag, the download's URL, identifies the row everywhere.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "CDownloadManagerExpandDataPackage.h"
#include "CDownloadOperationItem.h"
#include "UIView.h"

class CRichTextViewDSDLView;
class UIActivityIndicatorView;
class UILabel;
class UIProgressView;

class CRichTextViewDSDLViewDelegate {
public:
    virtual ~CRichTextViewDSDLViewDelegate() = default;
    virtual void WillExpandDataPackage(const std::shared_ptr<CRichTextViewDSDLView>& /*view*/) {}
    // result: whether the package was merged.
    virtual void DidExpandDataPackage(const std::shared_ptr<CRichTextViewDSDLView>& /*view*/,
                                      bool /*result*/) {}
};

class CRichTextViewDSDLView : public UIView,
                              public CDownloadManagerExpandDataPackageDelegate,
                              public CDownloadOperationDelegate {
public:
    // The text while the download's size is unknown.
    static constexpr const char* kDownloadingText = "数据下载中⋯⋯";

    // Builds the row (call initWithFrame before use: it registers with the download manager).
    CRichTextViewDSDLView(CGRect frame, std::string tag);
    // mergedAfter: the package merge number (CEntDSDataExpand::lastPackageMergeNumber) taken
    // before the download was seen running; a merge of the package numbered after it that
    // ended before the row registered ends the row at once.
    static std::shared_ptr<CRichTextViewDSDLView> initWithFrame(
        CGRect frame, const std::string& tag, std::optional<uint64_t> mergedAfter = std::nullopt);
    ~CRichTextViewDSDLView() override;

    std::string className() const override { return "CRichTextViewDSDLView"; }

    const std::string& szTag() const { return m_szTag; }
    std::weak_ptr<CRichTextViewDSDLViewDelegate> m_delegate() const { return m_delegateValue; }
    void setM_delegate(std::weak_ptr<CRichTextViewDSDLViewDelegate> delegate) {
        m_delegateValue = std::move(delegate);
    }
    const std::shared_ptr<UIActivityIndicatorView>& m_act() const { return m_actView; }
    const std::shared_ptr<UIProgressView>& m_pv() const { return m_pvView; }
    const std::shared_ptr<UILabel>& m_label() const { return m_labelView; }

    // Download manager reports (any thread).
    void refreshDownloadOperationItemPercent(
        const std::shared_ptr<CDownloadOperationItem>& item) override;
    void exchangeManager(CDownloadManager& manager,
                         const std::shared_ptr<CDownloadOperationItem>& item) override;
    void DownloadFinishWillExpandDataPackage(const CMessageInstanceObj& mi) override;
    void DownloadFinishDidExpandDataPackageResutl(const CMessageInstanceObj& mi,
                                                  int32_t result) override;

    // Whether the row has told its delegate that its package is being merged (main thread).
    bool expanding() const { return m_expanding; }

    // Stops hearing the download manager; later reports change nothing.
    void RemoveDownloadingDelegate();

    // The bar's value and the text for written of total bytes.
    static std::pair<float, std::string> progressFor(int64_t total, int64_t written);

private:
    void register_(std::optional<uint64_t> mergedAfter);
    // Ends the row once, on the main thread.
    void finish(bool result);

    std::string m_szTag;
    std::weak_ptr<CRichTextViewDSDLViewDelegate> m_delegateValue;
    std::shared_ptr<UIActivityIndicatorView> m_actView;
    std::shared_ptr<UIProgressView> m_pvView;
    std::shared_ptr<UILabel> m_labelView;
    std::atomic<bool> m_detached{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_refollowed{false};  // followed again on a waiting report
    bool m_expanding = false;               // main thread only
};
