#pragma once
// The highlight window of a tab strip: one tab wide, it shows a second set of all titles in
// the selected colour, kept exactly over the normal titles wherever the window stands.

#include <memory>
#include <vector>

#include "CTabTitlesView.h"

class CTabTitlesMaskView : public UIView {
public:
    CTabTitlesMaskView(CGSize itemSize, const std::vector<std::shared_ptr<CTabItem>>& items,
                       const std::shared_ptr<UIColor>& selectedTitleColor);
    std::string className() const override { return "CTabTitlesMaskView"; }

    const std::shared_ptr<CTabTitlesView>& titlesView() const { return m_titlesView; }
    // Moves the window; its titles move the other way.
    void setFrame(CGRect frame);

private:
    std::shared_ptr<CTabTitlesView> m_titlesView;
};
