#pragma once
// One tab's title: the head view's room, a 5-point gap and the title form one block centred
// in the tab; a title too wide is cut and wraps to two lines at most.

#include <memory>
#include <string>

#include "UILabel.h"
#include "UIView.h"

class CTabItemView : public UIView {
public:
    static constexpr double kAnimationDuration = 0.3;

    explicit CTabItemView(CGRect frame = CGRect{});
    std::string className() const override { return "CTabItemView"; }

    // Made on first use.
    const std::shared_ptr<UILabel>& titleLable();
    void setWithTitle(const std::string& title, const std::shared_ptr<UIColor>& color,
                      CGSize headViewSize, bool animated);

private:
    std::shared_ptr<UILabel> m_titleLable;
};
