#pragma once
// The position control of a form page: the position icon, a two-line message with the state
// of locating or the address found, a spinner while locating, and a disclosure mark when the
// map can be opened. A tap opens the position map screen (when enabled) or retries a failed
// fix. The attribute locates and looks the address up; the control shows what it hears.
//
// States: 1 located, 2 locating failed, 3 locating, 4 looking the address up, 5 location
// service unavailable, 6 a stored value that names no coordinate.

#include <memory>
#include <string>

#include "CPositionRTAtt.h"
#include "CRichTextMapViewControllerDelegate.h"
#include "CRichTextUnitCtrl.h"
#include "UIActivityIndicatorView.h"
#include "UIImageView.h"
#include "UILabel.h"

class UIGestureRecognizer;

class CPositionRT : public CRichTextUnitCtrl,
                    public CPositionRTAttObserver,
                    public CRichTextMapViewControllerDelegate {
public:
    static constexpr const char* kMapScreenClass = "CRichTextMapViewController";
    static constexpr const char* kShowMapMessage = "点击查看地图";
    static constexpr const char* kNoAddressMessage = "暂无地址信息";
    static constexpr const char* kLocatedMessage = "定位成功";
    static constexpr const char* kFailedMessage = "定位失败，请点击重试";
    static constexpr const char* kLocatingMessage = "定位中，请稍候......";
    static constexpr const char* kAddressMessage = "定位成功，正在获取地址信息......";
    static constexpr const char* kUnavailableMessage = "定位服务未开启，请检查设置";
    static constexpr const char* kUnusableMessage = "无法识别的地址数据！";
    static constexpr const char* kUnknownPlace = "未知地点";

    CPositionRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    ~CPositionRT() override;
    std::string className() const override { return "CPositionRT"; }
    void didCreate() override;

    std::shared_ptr<CPositionRTAtt> m_att() const;

    bool m_bMapEnable() const { return m_mapEnable; }
    // Shows (once made) or hides the disclosure mark, narrowing or widening the message.
    void setM_bMapEnable(bool enable);
    void setShowMessage(const std::string& message);
    int positionState() const { return m_state; }
    void setPositionState(int state);
    void SetText(const std::optional<std::string>& text, int type) override;
    void tapGesture();
    void getPosition();
    void CancelRequest() override;

    void richTextMapViewController(UIViewController& screen, CLLocationCoordinate2D coord,
                                   const std::string& addr) override;
    void PositionRTAttDidUpdateUserLocation(const CLLocationCoordinate2D& coord) override;
    void PositionRTAttDidFailToLocateUserWithError(const NSErrorPtr& error) override;
    void PositionRTAttOnGetAddrResult(const std::shared_ptr<MapAddrResult>& result,
                                      int errorCode) override;

    const std::shared_ptr<UILabel>& m_msgLabel() const { return m_message; }
    const std::shared_ptr<UIActivityIndicatorView>& m_progress() const { return m_spinner; }
    const std::shared_ptr<UIImageView>& m_positionView() const { return m_icon; }
    const std::shared_ptr<UIImageView>& m_accessView() const { return m_access; }

private:
    bool m_mapEnable = false;
    std::shared_ptr<UILabel> m_message;
    std::shared_ptr<UIActivityIndicatorView> m_spinner;
    std::shared_ptr<UIImageView> m_icon;
    std::shared_ptr<UIImageView> m_access;
    std::shared_ptr<UIGestureRecognizer> m_tap;
    int m_state = 0;
};
