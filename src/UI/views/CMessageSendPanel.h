#pragma once
// The input bar at the bottom of a comment screen: a growing text view of one to three
// lines inside a framed input picture, and a send button at the right. When the text grows
// or shrinks by a line the bar grows or shrinks upwards, its bottom edge kept. Every event
// goes to one delegate.

#include <memory>
#include <string>

#include "GrowingTextView.h"
#include "OptionalMethods.h"
#include "UIButton.h"
#include "UIImageView.h"
#include "UIView.h"

class CMessageSendPanel;

enum class CMessageSendPanelDelegateOp {
    SendText,
    ShouldBeginEdit,
    ShouldEndEdit,
    DidBeginEdit,
    DidEndEdit,
    TextDidChanged,
    FrameDidChanged,
    FrameWillChanged,
};

// Every operation is optional; questions not answered are taken as yes.
class CMessageSendPanelDelegate : public OptionalMethods<CMessageSendPanelDelegateOp> {
public:
    // The send button was pressed; the text as it is (the panel neither clears it nor
    // ends editing).
    virtual void MessagePanelSendText(CMessageSendPanel&, const std::string& /*text*/) {}
    virtual bool MessagePanelShouldBeginEdit(CMessageSendPanel&) { return true; }
    virtual bool MessagePanelShouldEndEdit(CMessageSendPanel&) { return true; }
    virtual void MessagePanelDidBeginEdit(CMessageSendPanel&) {}
    virtual void MessagePanelDidEndEdit(CMessageSendPanel&) {}
    virtual void MessagePanelTextDidChanged(CMessageSendPanel&) {}
    // The text view finished changing its height to `height`.
    virtual void MessagePanelFrameDidChanged(CMessageSendPanel&, CGFloat /*height*/) {}
    // The text view is about to take `height`; the panel has already been resized.
    virtual void MessagePanelFrameWillChanged(CMessageSendPanel&, CGFloat /*height*/) {}
};

class CMessageSendPanel : public UIView {
public:
    static constexpr CGFloat kTextViewWidth = 260;
    static constexpr CGFloat kFontSize = 15;

    explicit CMessageSendPanel(CGRect frame = CGRect{});
    ~CMessageSendPanel() override;
    std::string className() const override { return "CMessageSendPanel"; }

    // The text being written: owners read, clear and resign it.
    const std::shared_ptr<GrowingTextView>& m_textView() const { return _textView; }
    // The send button.
    const std::shared_ptr<UIButton>& m_doneBtn() const { return _doneBtn; }
    std::weak_ptr<CMessageSendPanelDelegate> m_delegate() const { return _delegate; }
    void setM_delegate(std::weak_ptr<CMessageSendPanelDelegate> delegate) {
        _delegate = std::move(delegate);
    }

    // Reports the text to the delegate.
    void DoneBtnClick();

private:
    class Relay;
    friend class Relay;

    std::shared_ptr<GrowingTextView> _textView;
    std::shared_ptr<UIButton> _doneBtn;
    std::weak_ptr<CMessageSendPanelDelegate> _delegate;
    std::shared_ptr<Relay> m_relay;
};
