#pragma once
// One comment: the commenter and the date on the first line, the text under them (at most
// 300 points high).

#include <memory>
#include <optional>
#include <string>

#include "CInfoNotiCommentData.h"
#include "UILabel.h"
#include "UITableViewCell.h"

class CInfoNotiCommentCell : public UITableViewCell {
public:
    static constexpr CGFloat kNameFontSize = 11;
    static constexpr CGFloat kContentFontSize = 13;
    static constexpr CGFloat kMaxContentHeight = 300;
    static constexpr const char* kDateFormat = "yyyy-MM-dd HH:mm";

    explicit CInfoNotiCommentCell(const std::string& reuseIdentifier);
    std::string className() const override { return "CInfoNotiCommentCell"; }

    // The row height for a comment's text in a table of the width.
    static CGFloat heightWithContent(const std::optional<std::string>& content, CGFloat width);
    // The text's wrapped height within the width less 20, at most 300 points.
    static CGFloat contentHeight(const std::optional<std::string>& content, CGFloat width);

    void updateCellWithData(const std::shared_ptr<CInfoNotiCommentData>& data);
    void layoutSubviews() override;

    const std::shared_ptr<UILabel>& m_titleLabel() const { return _titleLabel; }
    const std::shared_ptr<UILabel>& m_dateLabel() const { return _dateLabel; }
    const std::shared_ptr<UILabel>& m_contentLabel() const { return _contentLabel; }

private:
    std::shared_ptr<UILabel> _titleLabel;
    std::shared_ptr<UILabel> _dateLabel;
    std::shared_ptr<UILabel> _contentLabel;
    std::optional<std::string> m_content;
};
