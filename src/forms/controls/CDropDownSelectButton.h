#pragma once
// A small outlined button that shows the title of the chosen entry of a list and offers the
// list in a popup menu when tapped; choosing another entry sends the value-changed event.
// The menu is made on the first tap and kept: new titles reach it only after
// invalidOldPopupView. Used by the table chart's statistics selector and the feedback screen.
//
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "CPopupView.h"
#include "UIColor.h"
#include "UIControl.h"
#include "UILabel.h"

class CDropDownSelectButton : public UIControl, public CPopupMenuViewDelegate {
public:
    static constexpr uint32_t kRenderingColor = 0x2083C3;
    static constexpr const char* kPlaceHolder = "--请选择--";

    explicit CDropDownSelectButton(CGRect frame);
    ~CDropDownSelectButton() override;
    std::string className() const override { return "CDropDownSelectButton"; }

    bool hasBorder() const { return m_hasBorder; }
    void setHasBorder(bool border) {
        m_hasBorder = border;
        setNeedsDisplay();
    }
    const std::shared_ptr<UIColor>& renderingColor() const { return m_renderingColor; }
    void setRenderingColor(std::shared_ptr<UIColor> color);
    const std::shared_ptr<UIColor>& selectedColor() const { return m_selectedColor; }
    void setSelectedColor(std::shared_ptr<UIColor> color) { m_selectedColor = std::move(color); }
    const std::string& placeHolder() const { return m_placeHolder; }
    // Shown at once, whatever the chosen entry.
    void setPlaceHolder(std::string text);
    const std::vector<std::string>& arTitles() const { return m_titles; }
    void setArTitles(std::vector<std::string> titles) { m_titles = std::move(titles); }
    int selectedIndex() const { return m_selectedIndex; }
    // The label shows the entry, or the placeholder for an index outside the titles.
    void setSelectedIndex(int index);
    std::weak_ptr<UIView> presentParentView() const { return m_presentParentView; }
    void setPresentParentView(std::weak_ptr<UIView> view) { m_presentParentView = std::move(view); }
    CGFloat borderSize() const { return m_borderSize; }
    void setBorderSize(CGFloat size) {
        m_borderSize = size;
        setNeedsDisplay();
    }
    CGFloat cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(CGFloat radius) {
        m_cornerRadius = radius;
        setNeedsDisplay();
    }
    const std::shared_ptr<UILabel>& titleLable() const { return m_titleLable; }

    void setHighlighted(bool highlighted) override;
    void touchUpInside();
    // The kept menu, made with the current titles on first use.
    const std::shared_ptr<CPopupMenuView>& popupMenu();
    void invalidOldPopupView() { m_popupMenu.reset(); }

    void clickMaskPopupViewWillClose(CPopupView& popup) override;
    void popupMenuViewDidSelectTitleAtIndex(CPopupMenuView& menu, unsigned row) override;
    void drawRect(CGRect rect) override;

private:
    bool m_hasBorder = true;
    std::shared_ptr<UIColor> m_renderingColor;
    std::shared_ptr<UIColor> m_selectedColor;
    std::string m_placeHolder = kPlaceHolder;
    std::vector<std::string> m_titles;
    int m_selectedIndex = 0;
    std::weak_ptr<UIView> m_presentParentView;
    CGFloat m_borderSize = 1;
    CGFloat m_cornerRadius = 5;
    std::shared_ptr<UILabel> m_titleLable;
    std::shared_ptr<CPopupMenuView> m_popupMenu;
};
