#pragma once
// The map screen's tool box: list the pins (type 0), search a range affair by area (type 1),
// or both with a cancel (type 2). 40 points high; it keeps its right edge and grows to the
// left.

#include <memory>
#include <string>

#include "UIButton.h"
#include "UIImageView.h"
#include "UIView.h"

class CMapAffairHeadView;

// All three are always sent.
class CMapAffairHeadViewDelegate {
public:
    virtual ~CMapAffairHeadViewDelegate() = default;
    virtual void mapAffairHeadViewListBtnClicked(CMapAffairHeadView&) = 0;
    virtual void mapAffairHeadViewSearchBtnClicked(CMapAffairHeadView&) = 0;
    virtual void mapAffairHeadViewCancelBtnClicked(CMapAffairHeadView&) = 0;
};

class CMapAffairHeadView : public UIView {
public:
    static constexpr CGFloat kSide = 40;
    static constexpr double kChangeDuration = 0.25;

    explicit CMapAffairHeadView(int32_t type);
    std::string className() const override { return "CMapAffairHeadView"; }

    const std::weak_ptr<CMapAffairHeadViewDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CMapAffairHeadViewDelegate> d) { m_delegate = std::move(d); }

    int32_t type() const { return m_type; }
    // Changes only to another type.
    void setType(int32_t type, bool animated);
    void changeType(int32_t type, bool animated);

    void listBtnClicked();
    void searchBtnClicked();
    void cancelBtnClicked();

    const std::shared_ptr<UIButton>& listBtn() const { return m_listBtn; }
    const std::shared_ptr<UIButton>& searchBtn() const { return m_searchBtn; }
    const std::shared_ptr<UIButton>& cancelBtn() const { return m_cancelBtn; }
    const std::shared_ptr<UIImageView>& sepLine() const { return m_sepLine; }

private:
    void layoutForType(int32_t type);
    void finishType(int32_t type);

    std::shared_ptr<UIButton> m_listBtn;
    std::shared_ptr<UIButton> m_searchBtn;
    std::shared_ptr<UIButton> m_cancelBtn;
    std::shared_ptr<UIImageView> m_sepLine;
    std::weak_ptr<CMapAffairHeadViewDelegate> m_delegate;
    int32_t m_type = -1;
};
