#pragma once
// One content of a screen's custom navigation bar item (the centre title, the left or the
// right button): the view shown at its position, a title, an enabled flag and the
// position. Every change is told to the item view showing the content (its delegate),
// which rearranges its holders.

#include <memory>
#include <optional>
#include <string>

#include "UIView.h"
#include "Value.h"

class CCustomNavigationBarItemContent;

// Positions of a content in its item.
enum : int32_t {
    kNavigationBarPositionCenter = 0,
    kNavigationBarPositionLeft = 1,
    kNavigationBarPositionRight = 2,
};

// Implemented by the item view that shows the contents; every operation is sent.
class CustomNavigationBarItemContentDelegate {
public:
    virtual ~CustomNavigationBarItemContentDelegate() = default;
    virtual void customNavigationBarItemContentModifyCustomViewPosition(
        CCustomNavigationBarItemContent& content, const std::shared_ptr<UIView>& view,
        int32_t position) = 0;
    virtual void customNavigationBarItemContentModifyCustomViewWithWidth(
        CCustomNavigationBarItemContent& content, const std::shared_ptr<UIView>& view,
        CGFloat width) = 0;
    virtual void customNavigationBarItemContentModifyTitle(
        CCustomNavigationBarItemContent& content, const std::optional<std::string>& title) = 0;
    virtual void customNavigationBarItemContentIsEnableCustomView(
        CCustomNavigationBarItemContent& content, bool enable) = 0;
};

class CCustomNavigationBarItemContent : public Object {
public:
    CCustomNavigationBarItemContent() = default;
    std::string className() const override { return "CCustomNavigationBarItemContent"; }

    const std::shared_ptr<UIView>& customview() const { return m_customview; }
    // Keeps the view (none: no view) and tells the delegate.
    void setCustomview(std::shared_ptr<UIView> view);
    const std::optional<std::string>& m_szTitle() const { return m_title; }
    // Keeps the title and tells the delegate.
    void setM_szTitle(std::optional<std::string> title);
    bool m_bEnable() const { return m_enable; }
    // Keeps the flag and tells the delegate (whose holder then takes touches or not).
    void setM_bEnable(bool enable);
    int32_t m_position() const { return m_pos; }
    void setM_position(int32_t position) { m_pos = position; }
    const std::weak_ptr<CustomNavigationBarItemContentDelegate>& m_delegate() const {
        return m_del;
    }
    void setM_delegate(std::weak_ptr<CustomNavigationBarItemContentDelegate> delegate) {
        m_del = std::move(delegate);
    }
    // Tells the delegate to give the custom view the width.
    void modifyCustomViewWidth(CGFloat width);

private:
    std::optional<std::string> m_title;
    std::shared_ptr<UIView> m_customview;
    bool m_enable = true;
    int32_t m_pos = kNavigationBarPositionCenter;
    std::weak_ptr<CustomNavigationBarItemContentDelegate> m_del;
};
