#pragma once
// One shared file in a list: the title and short date on the first line, the download state
// icon and the progress (or "已下载") on the second; in batch mode a downloaded file shows a
// tick box at the left. The files page and the favourites page show their files with it.

#include <cstdint>
#include <memory>
#include <string>

#include "CInfoFileSummaryData.h"
#include "CInfoListCellBase.h"
#include "UIImageView.h"
#include "UILabel.h"

class CInfoFileListCell;

class CInfoFileListCellDelegate {
public:
    virtual ~CInfoFileListCellDelegate() = default;
    virtual void infoFileTableViewCellSelectedState(CInfoFileListCell& cell, bool state) = 0;
};

class CInfoFileListCell : public CInfoListCellBase {
public:
    using Delegate = CInfoFileListCellDelegate;

    // The date's size, also the progress text's.
    static constexpr CGFloat kSmallFontSize = kDateFontSize;
    static constexpr CGFloat kTitleLeft = 10;
    // The title's left edge in batch mode for a downloaded file.
    static constexpr CGFloat kTitleLeftBatch = 52;
    static constexpr CGFloat kIconSize = 18;
    static constexpr CGFloat kSelectorLeft = 16;
    static constexpr const char* kDownloadedText = "已下载";

    static std::shared_ptr<CInfoFileListCell> initWithReuseIdentifier(
        const std::string& reuseIdentifier, std::weak_ptr<CInfoFileListCellDelegate> delegate);
    explicit CInfoFileListCell(const std::string& reuseIdentifier);
    std::string className() const override { return "CInfoFileListCell"; }

    // The row height; it does not depend on the state.
    static CGFloat heightWithDownloadState(uint32_t state = 0);
    // The icon of a download state; none above 7.
    static std::string imageNameForState(uint32_t state);
    // The progress text: one decimal and a per-cent sign (0.125 → "12.5%").
    static std::string progressText(double progress);

    void updateCellWithData(const std::shared_ptr<CInfoFileSummaryData>& data,
                            bool selectorVisible);
    void updateCellWithData(const std::shared_ptr<CInfoFileSummaryData>& data, bool selectorVisible,
                            int margin);
    void updateDownloadState(uint32_t state, bool downloading);
    void updateDownloadProgress(double progress);
    void selectorClecked() override;
    // Only a downloaded file can become a favourite, so only it shows the tick box.
    bool selectorShown() const override { return m_bSelectorShown && _bDownloadOk; }

    const std::shared_ptr<UIImageView>& m_stateImageView() const { return _stateImageView; }
    const std::shared_ptr<UILabel>& m_progressLabel() const { return _progressLabel; }
    bool m_bDownloadOk() const { return _bDownloadOk; }
    // The icon shown now ("" for none).
    const std::string& stateImageName() const { return m_stateImageName; }
    std::shared_ptr<CInfoFileListCellDelegate> m_delegate() const { return _delegate.lock(); }
    void setM_delegate(std::weak_ptr<CInfoFileListCellDelegate> delegate) {
        _delegate = std::move(delegate);
    }

protected:
    void layoutContent() override;
    bool selectorMovable() const override { return _bDownloadOk; }

private:
    std::shared_ptr<UIImageView> _stateImageView;
    std::shared_ptr<UILabel> _progressLabel;
    bool _bDownloadOk = false;
    std::weak_ptr<CInfoFileListCellDelegate> _delegate;
    std::string m_stateImageName;
};
