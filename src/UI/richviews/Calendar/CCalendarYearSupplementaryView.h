#pragma once
// The title band of a year in the year layout: a red band with a title across it.

#include <memory>
#include <string>

#include "UICollectionViewCell.h"
#include "UILabel.h"

class CCalendarYearSupplementaryView : public UICollectionReusableView {
public:
    explicit CCalendarYearSupplementaryView(CGRect frame = CGRect{});

    std::string className() const override { return "CCalendarYearSupplementaryView"; }

    const std::shared_ptr<UILabel>& titleLabel() const { return m_titleLabel; }
    void setTitleLabel(std::shared_ptr<UILabel> label) { m_titleLabel = std::move(label); }

private:
    std::shared_ptr<UILabel> m_titleLabel;
};
