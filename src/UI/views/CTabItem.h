#pragma once
// One tab of a tab strip: its title and, optionally, a small view (an icon or a badge) shown
// to the left of the title.

#include <memory>
#include <string>

#include "UIView.h"
#include "Value.h"

class CTabItem : public Object {
public:
    std::string className() const override { return "CTabItem"; }

    static std::shared_ptr<CTabItem> tabItemWithTitle(std::string title);
    static std::shared_ptr<CTabItem> tabItemWithTitle(std::string title,
                                                      std::shared_ptr<UIView> headView);

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    const std::shared_ptr<UIView>& headView() const { return m_headView; }
    void setHeadView(std::shared_ptr<UIView> view) { m_headView = std::move(view); }

private:
    std::string m_title;
    std::shared_ptr<UIView> m_headView;
};
