#pragma once
// One notice in a list: the read mark, the title, the short date and up to two lines of the
// summary; in batch mode a tick box takes the read mark's place. The notices page and the
// favourites page show their notices with it.
//
// The row height comes from the same measurement the cell lays its summary out with, so a
// summary is never cut by its row.

#include <memory>
#include <string>

#include "CInfoListCellBase.h"
#include "CInfoNotiSummaryData.h"
#include "UIImageView.h"
#include "UILabel.h"

class CInfoNotiListCell;

class CInfoNotiListCellDelegate {
public:
    virtual ~CInfoNotiListCellDelegate() = default;
    // The tick box was tapped; `state` is its new state.
    virtual void infoNotiTableViewCellSelectedState(CInfoNotiListCell& cell, bool state) = 0;
};

class CInfoNotiListCell : public CInfoListCellBase {
public:
    using Delegate = CInfoNotiListCellDelegate;

    static constexpr CGFloat kSummaryFontSize = 13;
    static constexpr CGFloat kMarkLeft = 10;
    static constexpr CGFloat kMarkSize = 12;
    static constexpr int kSummaryLines = 2;
    // An empty summary is measured as this one-line text.
    static constexpr const char* kEmptySummaryText = "placeHolder";
    static constexpr const char* kReadImage = "info_noti_read";
    static constexpr const char* kUnreadImage = "info_noti_unread";

    static std::shared_ptr<CInfoNotiListCell> initWithReuseIdentifier(
        const std::string& reuseIdentifier, std::weak_ptr<CInfoNotiListCellDelegate> delegate);
    explicit CInfoNotiListCell(const std::string& reuseIdentifier);
    std::string className() const override { return "CInfoNotiListCell"; }

    // The row height for a summary in a table of the width: the title's line, the summary's
    // wrapped height (at most two lines, at least one) and the gaps.
    static CGFloat heightWithSummary(const std::optional<std::string>& summary, CGFloat width);
    // The summary's wrapped height in a row of the width (at most two lines), as measured
    // and cut to whole points for the row height; the label takes the measured lines whole.
    static CGFloat summaryTextHeight(const std::optional<std::string>& summary, CGFloat width);
    static CGFloat summaryHeight(const std::optional<std::string>& summary, CGFloat width);
    // Where the title (and the summary) start for a margin.
    static CGFloat titleLeft(int margin);

    void updateCellWithData(const std::shared_ptr<CInfoNotiSummaryData>& data,
                            bool selectorVisible);
    void updateCellWithData(const std::shared_ptr<CInfoNotiSummaryData>& data, bool selectorVisible,
                            int margin);
    // The title's colour and the read mark.
    void setCellViewReadState(bool read) override;
    void selectorClecked() override;

    const std::shared_ptr<UIImageView>& m_topicImageView() const { return _topicImageView; }
    const std::shared_ptr<UILabel>& m_summaryLabel() const { return _summaryLabel; }
    std::shared_ptr<CInfoNotiListCellDelegate> m_delegate() const { return _delegate.lock(); }
    void setM_delegate(std::weak_ptr<CInfoNotiListCellDelegate> delegate) {
        _delegate = std::move(delegate);
    }

protected:
    void layoutContent() override;

private:
    std::shared_ptr<UIImageView> _topicImageView;
    std::shared_ptr<UILabel> _summaryLabel;
    std::weak_ptr<CInfoNotiListCellDelegate> _delegate;
    std::optional<std::string> m_summary;
};
