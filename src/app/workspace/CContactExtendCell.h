#pragma once
// The action row under an opened contact: "打电话", "发短信" and "详细信息", each a third of
// the row wide, image above title.

#include <memory>
#include <string>

#include "CCustomButtonEx.h"
#include "OptionalMethods.h"
#include "UITableViewCell.h"

class CContactExtendCell;

enum class CContactExtendCellDelegateOp { CallBtnClicked, SmsBtnClicked, DetailBtnClicked };

class CContactExtendCellDelegate : public OptionalMethods<CContactExtendCellDelegateOp> {
public:
    virtual void contextExtendCellCallBtnClicked(CContactExtendCell& /*cell*/) {}
    virtual void contextExtendSmsCallBtnClicked(CContactExtendCell& /*cell*/) {}
    virtual void contextExtendDetalCallBtnClicked(CContactExtendCell& /*cell*/) {}
};

class CContactExtendCell : public UITableViewCell, public CCustomButtonExDelegate {
public:
    static constexpr double kButtonHeight = 50;
    static constexpr double kImageBox = 26;
    static constexpr double kTitleTop = 30;

    explicit CContactExtendCell(const std::string& reuseIdentifier);
    std::string className() const override { return "CContactExtendCell"; }

    // Makes the buttons (needs the cell owned by a shared pointer, as their delegate).
    void createButtons();

    const std::shared_ptr<CCustomButtonEx>& callButton() const { return m_callButton; }
    const std::shared_ptr<CCustomButtonEx>& smsButton() const { return m_smsButton; }
    const std::shared_ptr<CCustomButtonEx>& detailButton() const { return m_detailButton; }
    const std::weak_ptr<CContactExtendCellDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CContactExtendCellDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

    void didMoveToSuperview() override;
    void layoutSubviews() override;

    // CCustomButtonExDelegate: the image fitted in a box centred near the top, the title
    // below it.
    CGRect customButtonExImageContentRect(CCustomButtonEx& button, CGRect contentRect) override;
    CGRect customButtonExTitleContentRect(CCustomButtonEx& button, CGRect contentRect) override;
    std::shared_ptr<UIFont> titleFontInCustomButtonEx(CCustomButtonEx& button) override;

private:
    std::shared_ptr<CCustomButtonEx> makeButton(const std::string& title, const std::string& image,
                                                const std::string& imageHighlighted,
                                                CContactExtendCellDelegateOp op);
    void layoutButtons();

    std::shared_ptr<CCustomButtonEx> m_callButton;
    std::shared_ptr<CCustomButtonEx> m_smsButton;
    std::shared_ptr<CCustomButtonEx> m_detailButton;
    std::weak_ptr<CContactExtendCellDelegate> m_delegate;
};
