#pragma once
// The head views of all tabs, each placed just left of its tab's centred title.

#include <map>
#include <memory>
#include <vector>

#include "CTabItem.h"
#include "UIView.h"

class CTabHeadsView : public UIView {
public:
    static constexpr double kAnimationDuration = 0.3;

    CTabHeadsView(CGSize itemSize, const std::vector<std::shared_ptr<CTabItem>>& items);
    std::string className() const override { return "CTabHeadsView"; }

    // Index → the head view shown for it.
    const std::map<unsigned, std::shared_ptr<UIView>>& dicHeadViews() const { return m_heads; }
    void setWithItem(const std::shared_ptr<CTabItem>& item, CGSize itemSize, unsigned index,
                     bool animated);
    void setHeadView(const std::shared_ptr<UIView>& view, unsigned index, CGRect frame,
                     bool animated);

private:
    std::map<unsigned, std::shared_ptr<UIView>> m_heads;
};
