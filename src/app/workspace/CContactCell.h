#pragma once
// One contact of the address book: the head image, the name, and a phone button near the
// right edge that reports to the delegate.

#include <memory>
#include <string>

#include "OptionalMethods.h"
#include "UIButton.h"
#include "UITableViewCell.h"

class CContactCell;

enum class CContactCellDelegateOp { CallBtnClicked };

class CContactCellDelegate : public OptionalMethods<CContactCellDelegateOp> {
public:
    virtual void contextCellCallBtnClicked(CContactCell& /*cell*/) {}
};

class CContactCell : public UITableViewCell {
public:
    static constexpr double kPhoneButtonSize = 50;
    // The phone button's left edge lies this far before the content view's right edge.
    static constexpr double kPhoneButtonInset = 75;

    explicit CContactCell(const std::string& reuseIdentifier);
    std::string className() const override { return "CContactCell"; }

    const std::weak_ptr<CContactCellDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CContactCellDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    const std::shared_ptr<UIButton>& phoneButton() const { return m_phoneButton; }

    void layoutSubviews() override;

private:
    std::weak_ptr<CContactCellDelegate> m_delegate;
    std::shared_ptr<UIButton> m_phoneButton;
};
