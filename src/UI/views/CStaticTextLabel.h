#pragma once
// A label that reports taps on it to its delegate; a link-like label says so by its click
// type.

#include <cstdint>
#include <memory>

#include "OptionalMethods.h"
#include "UILabel.h"

class CStaticTextLabel;

enum class CStaticTextLabelDelegateOp { Click };

class CStaticTextLabelDelegate : public OptionalMethods<CStaticTextLabelDelegateOp> {
public:
    virtual void staticTextLabelClick(CStaticTextLabel& /*label*/) {}
};

class CStaticTextLabel : public UILabel {
public:
    static constexpr int32_t kClickTypeLink = 1;

    explicit CStaticTextLabel(CGRect frame = CGRect{});
    std::string className() const override { return "CStaticTextLabel"; }

    std::weak_ptr<CStaticTextLabelDelegate> delegate() const { return m_delegate; }
    // Not kept alive by the label; turns user interaction on.
    void setDelegate(std::weak_ptr<CStaticTextLabelDelegate> delegate);
    int32_t clicktype() const { return m_clicktype; }
    void setClicktype(int32_t type) { m_clicktype = type; }

    // A touch lifted inside the label is a tap.
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

private:
    std::weak_ptr<CStaticTextLabelDelegate> m_delegate;
    int32_t m_clicktype = 0;
};
