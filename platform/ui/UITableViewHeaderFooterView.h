#pragma once
// A reusable section header or footer of a table view: a content view and a text label.

#include <memory>
#include <string>

#include "UILabel.h"
#include "UIView.h"

class UITableViewHeaderFooterView : public UIView {
public:
    explicit UITableViewHeaderFooterView(std::string reuseIdentifier = {});

    std::string className() const override { return "UITableViewHeaderFooterView"; }

    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    const std::shared_ptr<UIView>& contentView() const { return m_contentView; }
    UILabel* textLabel() { return m_textLabel.get(); }
    virtual void prepareForReuse() {}

    void layoutSubviews() override;

private:
    std::string m_reuseIdentifier;
    std::shared_ptr<UIView> m_contentView;
    std::shared_ptr<UILabel> m_textLabel;
};
