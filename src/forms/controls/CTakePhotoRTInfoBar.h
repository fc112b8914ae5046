#pragma once
// The strip along the bottom of a take-photo view: the current photo's number and size on the
// left, its address on the right (scrolling when long, right-aligned before the map button when
// short), the map button once located and a spinner while locating.

#include <memory>
#include <string>

#include "CTakePhotoViewDelegate.h"
#include "UIActivityIndicatorView.h"
#include "UIButton.h"
#include "UILabel.h"
#include "UIScrollView.h"

class CTakePhotoRTInfoBar : public UIView {
public:
    // Address states.
    static constexpr int kLocating = 1;
    static constexpr int kFailed = 2;
    static constexpr int kLocated = 3;
    static constexpr uint32_t kTextColor = 0x494E56;

    explicit CTakePhotoRTInfoBar(CGRect frame = CGRect{});
    std::string className() const override { return "CTakePhotoRTInfoBar"; }

    void setInfo(const std::string& text);
    void setAddr(const std::string& text, int state);
    void addrBtnClicked();

    const std::weak_ptr<CTakePhotoRTInfoBarDelegate>& m_delegate() const { return m_owner; }
    void setM_delegate(std::weak_ptr<CTakePhotoRTInfoBarDelegate> d) { m_owner = std::move(d); }
    const std::shared_ptr<UIView>& m_bgView() const { return m_background; }
    const std::shared_ptr<UILabel>& m_infoLabel() const { return m_info; }
    const std::shared_ptr<UILabel>& m_addrLabel() const { return m_addr; }
    const std::shared_ptr<UIScrollView>& m_addrScrollView() const { return m_addrScroll; }
    const std::shared_ptr<UIButton>& m_addrButton() const { return m_button; }
    const std::shared_ptr<UIActivityIndicatorView>& m_activity() const { return m_spinner; }

private:
    std::shared_ptr<UIView> m_background;
    std::shared_ptr<UILabel> m_info;
    std::shared_ptr<UILabel> m_addr;
    std::shared_ptr<UIScrollView> m_addrScroll;
    std::shared_ptr<UIButton> m_button;
    std::shared_ptr<UIActivityIndicatorView> m_spinner;
    std::weak_ptr<CTakePhotoRTInfoBarDelegate> m_owner;
};
