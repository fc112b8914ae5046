#pragma once
// One item of a screen's custom navigation bar (the centre title, the left or the right
// button): the view that shows it. The bar builders fill it; the screen base fades its view.

#include <memory>
#include <string>

#include "UIView.h"
#include "Value.h"

class CCustomNavigationBarItemContent : public Object {
public:
    std::string className() const override { return "CCustomNavigationBarItemContent"; }

    const std::shared_ptr<UIView>& customview() const { return m_customview; }
    void setCustomview(std::shared_ptr<UIView> view) { m_customview = std::move(view); }

private:
    std::shared_ptr<UIView> m_customview;
};
