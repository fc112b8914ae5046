#pragma once
// A more-menu row that marks failed transfers: a red dot 20 points from the right edge of the
// content, shown exactly while the failure count is not 0.

#include <memory>

#include "CCommonTableViewCell.h"
#include "UIView.h"

class CMoreViewNetworkQueueCell : public CCommonTableViewCell {
public:
    static constexpr uint32_t kDotColor = 0xE74C3C;
    static constexpr CGFloat kDotSize = 8;

    explicit CMoreViewNetworkQueueCell(int style = 1, std::string reuseIdentifier = {});
    std::string className() const override { return "CMoreViewNetworkQueueCell"; }

    int numberOfFail() const { return m_numberOfFail; }
    void setNumberOfFail(int number);
    const std::shared_ptr<UIView>& errorNotation() const { return m_errorNotation; }
    void layoutSubviews() override;

private:
    std::shared_ptr<UIView> m_errorNotation;
    int m_numberOfFail = 0;
};
