#pragma once
// The header shown at the top of the map while a route plan is drawn: the kind of travel,
// the start and the end, and a close button. A tap on the body goes back to the plan list.
// Always 60 points high.

#include <memory>
#include <string>

#include "UIButton.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UIView.h"

class CRouteResultHeadView;

// Both operations are always sent.
class CRouteResultHeadViewDelegate {
public:
    virtual ~CRouteResultHeadViewDelegate() = default;
    virtual void routeResultHeadViewBodyClicked(CRouteResultHeadView&) = 0;
    virtual void routeResultHeadViewCancelButonClicked(CRouteResultHeadView&) = 0;
};

class CRouteResultHeadView : public UIView {
public:
    static constexpr CGFloat kHeight = 60;
    static constexpr CGFloat kColumnWidth = 46;
    static constexpr CGFloat kFontSize = 14;
    static constexpr uint32_t kLabelColor = 0x72767D;

    explicit CRouteResultHeadView(CGRect frame);
    std::string className() const override { return "CRouteResultHeadView"; }

    const std::weak_ptr<CRouteResultHeadViewDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CRouteResultHeadViewDelegate> d) { m_delegate = std::move(d); }

    int32_t searchType() const { return m_searchType; }
    // The type's icon in the left column; none for an unknown type.
    void setSearchType(int32_t type);
    const std::string& startAddr() const { return m_startAddr; }
    void setStartAddr(const std::string& addr);
    const std::string& endAddr() const { return m_endAddr; }
    void setEndAddr(const std::string& addr);

    void bodyBtnClicked();
    void cancelBtnClicked();

    const std::shared_ptr<UIButton>& m_bodyBtn() const { return _bodyBtn; }
    const std::shared_ptr<UIButton>& m_cancelBtn() const { return _cancelBtn; }
    const std::shared_ptr<UIImageView>& m_searchTypeImageView() const {
        return _searchTypeImageView;
    }
    const std::shared_ptr<UILabel>& m_startAddrLable() const { return _startAddrLable; }
    const std::shared_ptr<UILabel>& m_endAddrLable() const { return _endAddrLable; }

private:
    std::shared_ptr<UIButton> _bodyBtn;
    std::shared_ptr<UIButton> _cancelBtn;
    std::shared_ptr<UIImageView> _searchTypeImageView;
    std::shared_ptr<UIImageView> _sepLine;
    std::shared_ptr<UILabel> _startLable;
    std::shared_ptr<UILabel> _endLable;
    std::shared_ptr<UILabel> _startAddrLable;
    std::shared_ptr<UILabel> _endAddrLable;
    std::weak_ptr<CRouteResultHeadViewDelegate> m_delegate;
    int32_t m_searchType = -1;
    std::string m_startAddr;
    std::string m_endAddr;
};
