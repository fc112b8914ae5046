#pragma once
// One row of the offline data-source list, 50 points high: the data source's name, the date
// of its file, "空数据" for an empty source, and a ring showing its download.

#include <cstdint>
#include <memory>
#include <string>

#include "CProgressRingView.h"
#include "UILabel.h"
#include "UITableViewCell.h"

class CEntDSDataCell : public UITableViewCell {
public:
    static constexpr double kRowHeight = 50;
    static constexpr CGFloat kRingSize = 30;

    // The ring state for a download state; nothing when the ring stays as it is. State 4 also
    // fills the ring.
    static std::optional<int32_t> ringStateForDownloadState(uint32_t state);

    explicit CEntDSDataCell(const std::string& reuseIdentifier);
    std::string className() const override { return "CEntDSDataCell"; }

    const std::shared_ptr<CProgressRingView>& progressView() const { return _progressView; }
    const std::shared_ptr<UILabel>& titleLable() const { return _titleLable; }
    const std::shared_ptr<UILabel>& dateLable() const { return _dateLable; }
    const std::shared_ptr<UILabel>& abnormalInfoLable() const { return _abnormalInfoLable; }

    void setDownloadState(uint32_t state);
    void setDownloadProgress(float fraction);

    void didMoveToSuperview() override;
    void layoutSubviews() override;

private:
    void layoutRow();

    std::shared_ptr<CProgressRingView> _progressView;
    std::shared_ptr<UILabel> _titleLable;
    std::shared_ptr<UILabel> _dateLable;
    std::shared_ptr<UILabel> _abnormalInfoLable;
};
