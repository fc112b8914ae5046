#pragma once
// One notice in a list: the read mark, the title, the short date and up to two lines of the
// summary; in batch mode a tick box takes the read mark's place. The notices page and the
// favourites page show their notices with it.
//
// The row height comes from the same measurement the cell lays its summary out with, so a
// summary is never cut by its row.

#include <memory>
#include <string>

#include "CCustomBaseTableViewCell.h"
#include "CInfoNotiSummaryData.h"
#include "CSelector.h"
#include "UIImageView.h"
#include "UILabel.h"

class CInfoNotiListCell;

class CInfoNotiListCellDelegate {
public:
    virtual ~CInfoNotiListCellDelegate() = default;
    // The tick box was tapped; `state` is its new state.
    virtual void infoNotiTableViewCellSelectedState(CInfoNotiListCell& cell, bool state) = 0;
};

class CInfoNotiListCell : public CCustomBaseTableViewCell {
public:
    static constexpr CGFloat kTitleFontSize = 16;
    static constexpr CGFloat kDateFontSize = 11;
    static constexpr CGFloat kSummaryFontSize = 13;
    static constexpr uint32_t kDateColor = 0x0074AB;
    static constexpr CGFloat kMarkLeft = 10;
    static constexpr CGFloat kMarkSize = 12;
    static constexpr CGFloat kTitleTop = 10;
    // Room kept right of the title for the date, and the date's width: a full date
    // ("2026-03-01") needs nearly all of it at 11 points.
    static constexpr CGFloat kDateRoom = 70;
    static constexpr CGFloat kDateWidth = 66;
    static constexpr CGFloat kSelectorSize = 20;
    static constexpr int kSummaryLines = 2;
    static constexpr double kSelectorAnimation = 0.3;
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
    void setCellViewReadState(bool read);
    void setCellViewSelectState(bool selected);
    void selectorClecked();
    void showSelector(bool animated);
    void hideSelector(bool animated);
    bool selectorShown() const { return m_bSelectorShown; }

    void layoutSubviews() override;

    const std::shared_ptr<UIImageView>& m_topicImageView() const { return _topicImageView; }
    const std::shared_ptr<UILabel>& m_titleLabel() const { return _titleLabel; }
    const std::shared_ptr<UILabel>& m_dateLabel() const { return _dateLabel; }
    const std::shared_ptr<UILabel>& m_summaryLabel() const { return _summaryLabel; }
    const std::shared_ptr<CSelector>& m_selector() const { return _selector; }
    int m_margin() const { return _margin; }
    std::shared_ptr<CInfoNotiListCellDelegate> m_delegate() const { return _delegate.lock(); }
    void setM_delegate(std::weak_ptr<CInfoNotiListCellDelegate> delegate) {
        _delegate = std::move(delegate);
    }

private:
    void layoutContent();
    void moveSelector(bool shown, bool animated);

    std::shared_ptr<UIImageView> _topicImageView;
    std::shared_ptr<UILabel> _titleLabel;
    std::shared_ptr<UILabel> _dateLabel;
    std::shared_ptr<UILabel> _summaryLabel;
    std::shared_ptr<CSelector> _selector;
    int _margin = 0;
    std::weak_ptr<CInfoNotiListCellDelegate> _delegate;
    std::optional<std::string> m_summary;
    bool m_bSelectorShown = false;
};
