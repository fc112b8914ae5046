#pragma once
// The belt of a tile: a ribbon of text laid diagonally across the tile's top-right corner.

#include <memory>
#include <string>

#include "UILabel.h"
#include "UIView.h"

class CInfoBeltView : public UIView {
public:
    static constexpr CGFloat kBandHeight = 26;

    explicit CInfoBeltView(CGRect frame = CGRect{});
    std::string className() const override { return "CInfoBeltView"; }

    // Lays the ribbon out again for the new size.
    void setFrame(CGRect frame);
    void setTitle(const std::string& title);
    const std::shared_ptr<UILabel>& titleLable() const { return m_titleLable; }

private:
    CGRect bandFrame() const;

    std::shared_ptr<UILabel> m_titleLable;
};
