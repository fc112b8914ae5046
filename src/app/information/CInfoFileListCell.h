#pragma once
// One shared file in a list: the title and short date on the first line, the download state
// icon and the progress (or "已下载") on the second; in batch mode a downloaded file shows a
// tick box at the left. The files page and the favourites page show their files with it.

#include <cstdint>
#include <memory>
#include <string>

#include "CCustomBaseTableViewCell.h"
#include "CInfoFileSummaryData.h"
#include "CSelector.h"
#include "UIImageView.h"
#include "UILabel.h"

class CInfoFileListCell;

class CInfoFileListCellDelegate {
public:
    virtual ~CInfoFileListCellDelegate() = default;
    virtual void infoFileTableViewCellSelectedState(CInfoFileListCell& cell, bool state) = 0;
};

class CInfoFileListCell : public CCustomBaseTableViewCell {
public:
    static constexpr CGFloat kTitleFontSize = 16;
    static constexpr CGFloat kSmallFontSize = 11;
    static constexpr uint32_t kDateColor = 0x0074AB;
    static constexpr CGFloat kTitleLeft = 10;
    // The title's left edge in batch mode for a downloaded file.
    static constexpr CGFloat kTitleLeftBatch = 52;
    static constexpr CGFloat kTitleTop = 10;
    // A full date ("2026-03-01") needs nearly all of the room at 11 points.
    static constexpr CGFloat kDateRoom = 70;
    static constexpr CGFloat kDateWidth = 66;
    static constexpr CGFloat kIconSize = 18;
    static constexpr CGFloat kSelectorLeft = 16;
    static constexpr CGFloat kSelectorSize = 20;
    static constexpr double kSelectorAnimation = 0.3;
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
    void setCellViewReadState(bool read);
    void setCellViewSelectState(bool selected);
    void selectorClecked();
    void showSelector(bool animated);
    void hideSelector(bool animated);
    bool selectorShown() const { return m_bSelectorShown && _bDownloadOk; }

    void layoutSubviews() override;

    const std::shared_ptr<UILabel>& m_titleLabel() const { return _titleLabel; }
    const std::shared_ptr<UILabel>& m_dateLabel() const { return _dateLabel; }
    const std::shared_ptr<CSelector>& m_selector() const { return _selector; }
    const std::shared_ptr<UIImageView>& m_stateImageView() const { return _stateImageView; }
    const std::shared_ptr<UILabel>& m_progressLabel() const { return _progressLabel; }
    bool m_bDownloadOk() const { return _bDownloadOk; }
    int m_margin() const { return _margin; }
    // The icon shown now ("" for none).
    const std::string& stateImageName() const { return m_stateImageName; }
    std::shared_ptr<CInfoFileListCellDelegate> m_delegate() const { return _delegate.lock(); }
    void setM_delegate(std::weak_ptr<CInfoFileListCellDelegate> delegate) {
        _delegate = std::move(delegate);
    }

private:
    void layoutContent();
    void moveSelector(bool shown, bool animated);

    std::shared_ptr<UILabel> _titleLabel;
    std::shared_ptr<UILabel> _dateLabel;
    std::shared_ptr<CSelector> _selector;
    std::shared_ptr<UIImageView> _stateImageView;
    std::shared_ptr<UILabel> _progressLabel;
    bool _bDownloadOk = false;
    int _margin = 0;
    std::weak_ptr<CInfoFileListCellDelegate> _delegate;
    std::string m_stateImageName;
    bool m_bSelectorShown = false;
};
