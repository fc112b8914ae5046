#pragma once
// The title of a registration row: the title in 14 points and, for a required row, a red
// "*" 5 points to its right. The view is as wide as what it shows.

#include <memory>
#include <string>

#include "UILabel.h"
#include "UIView.h"

class CRegistTitleView : public UIView {
public:
    static std::shared_ptr<CRegistTitleView> viewWithTitle(const std::string& title,
                                                           bool isNecessary);

    CRegistTitleView() : UIView(CGRectMake(0, 0, 100, 44)) {}
    std::string className() const override { return "CRegistTitleView"; }

    const std::shared_ptr<UILabel>& titleLabel() const { return m_titleLabel; }
    // None for a row that is not required.
    const std::shared_ptr<UILabel>& starLabel() const { return m_starLabel; }

private:
    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<UILabel> m_starLabel;
};
