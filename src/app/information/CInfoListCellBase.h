#pragma once
// What a notice row and a file row have in common: the title with the short date at its
// right, the read colour of the title, and the tick box that slides in at the left in batch
// mode. Each row lays out its own second line and says where its title and tick box go.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CCustomBaseTableViewCell.h"
#include "CInfoListData.h"
#include "CSelector.h"
#include "UILabel.h"

class CInfoListCellBase : public CCustomBaseTableViewCell {
public:
    static constexpr CGFloat kTitleFontSize = 16;
    static constexpr CGFloat kDateFontSize = 11;
    static constexpr uint32_t kDateColor = 0x0074AB;
    static constexpr CGFloat kTitleTop = 10;
    // Room kept right of the title for the date, and the date's width: a full date
    // ("2026-03-01") needs nearly all of it at 11 points.
    static constexpr CGFloat kDateRoom = 70;
    static constexpr CGFloat kDateWidth = 66;
    static constexpr CGFloat kSelectorSize = 20;
    static constexpr double kSelectorAnimation = 0.3;

    // The title turns grey once read.
    virtual void setCellViewReadState(bool read);
    void setCellViewSelectState(bool selected);
    // The tick box was tapped: the row tells its delegate.
    virtual void selectorClecked() = 0;
    void showSelector(bool animated);
    void hideSelector(bool animated);
    virtual bool selectorShown() const { return m_bSelectorShown; }

    void layoutSubviews() override;

    const std::shared_ptr<UILabel>& m_titleLabel() const { return _titleLabel; }
    const std::shared_ptr<UILabel>& m_dateLabel() const { return _dateLabel; }
    const std::shared_ptr<CSelector>& m_selector() const { return _selector; }
    int m_margin() const { return _margin; }

protected:
    // The labels and the tick box are made here; the row adds them to its content view in
    // its own order. The tick box reports `selectorEvents`.
    CInfoListCellBase(const std::string& reuseIdentifier, unsigned selectorEvents);

    // Title, date, marks and the tick box's mode, then the layout.
    void showItem(const CInfoListData& data, const std::optional<std::string>& title,
                  const std::optional<Date>& date, bool selectorVisible);
    virtual void layoutContent() = 0;
    // Whether the tick box may move in or out now.
    virtual bool selectorMovable() const { return true; }
    // The first line: the title from `left`, the date at the right edge.
    void layoutTitleLine(CGFloat left, CGFloat width, CGFloat lineHeight);
    // The tick box at `left`, centred on `middle`, or out of sight left of the row.
    void layoutSelector(bool shown, CGFloat left, CGFloat middle);

    std::shared_ptr<UILabel> _titleLabel;
    std::shared_ptr<UILabel> _dateLabel;
    std::shared_ptr<CSelector> _selector;
    int _margin = 0;
    bool m_bSelectorShown = false;

private:
    void moveSelector(bool shown, bool animated);
};
