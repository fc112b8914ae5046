/*
 * Builds a grey input bar: a growing text view of one to three lines, centred vertically, with a
 * stretched input-field skin over it, a stretched background behind it and a send button at the
 * right. A Relay, registered as the text view's delegate and owned by the panel, passes each
 * editing event on to the panel's delegate through sendOptional. Questions the delegate leaves
 * unanswered count as yes. The relay also moves the panel's top edge as the text view's height
 * changes, so the panel grows upwards. The send button hands the current text to the delegate and
 * leaves the text view as it is.
 */
#include "CMessageSendPanel.h"

#include "UIColor.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UITextView.h"

// The growing text view's delegate on the panel's behalf; it lives as long as the panel.
class CMessageSendPanel::Relay : public GrowingTextViewDelegate {
public:
    explicit Relay(CMessageSendPanel& owner) : m_owner(owner) {
        using G = GrowingTextViewDelegateOp;
        // All nine operations are registered, so the text view sends every one of them to the
        // relay.
        setResponds({G::ShouldBeginEditing, G::ShouldEndEditing, G::DidBeginEditing,
                     G::DidEndEditing, G::ShouldChangeText, G::DidChange, G::WillChangeHeight,
                     G::DidChangeHeight, G::ShouldReturn});
    }
    using Op = CMessageSendPanelDelegateOp;

    bool growingTextViewShouldBeginEditing(GrowingTextView&) override {
        // Stays true when there is no delegate or it does not answer this operation.
        bool allowed = true;
        sendOptional(m_owner._delegate, Op::ShouldBeginEdit, [&](CMessageSendPanelDelegate& d) {
            allowed = d.MessagePanelShouldBeginEdit(m_owner);
        });
        return allowed;
    }
    bool growingTextViewShouldEndEditing(GrowingTextView&) override {
        // Same default as for beginning: editing may end unless the delegate says no.
        bool allowed = true;
        sendOptional(m_owner._delegate, Op::ShouldEndEdit, [&](CMessageSendPanelDelegate& d) {
            allowed = d.MessagePanelShouldEndEdit(m_owner);
        });
        return allowed;
    }
    void growingTextViewDidBeginEditing(GrowingTextView&) override {
        sendOptional(m_owner._delegate, Op::DidBeginEdit,
                     [&](CMessageSendPanelDelegate& d) { d.MessagePanelDidBeginEdit(m_owner); });
    }
    void growingTextViewDidEndEditing(GrowingTextView&) override {
        sendOptional(m_owner._delegate, Op::DidEndEdit,
                     [&](CMessageSendPanelDelegate& d) { d.MessagePanelDidEndEdit(m_owner); });
    }
    // Every replacement is accepted; the panel does not filter what is typed.
    bool growingTextView(GrowingTextView&, NSRange, const std::string&) override { return true; }
    void growingTextViewDidChange(GrowingTextView&) override {
        sendOptional(m_owner._delegate, Op::TextDidChanged,
                     [&](CMessageSendPanelDelegate& d) { d.MessagePanelTextDidChanged(m_owner); });
    }
    void growingTextViewWillChangeHeight(GrowingTextView& view, CGFloat height) override {
        // The panel keeps its bottom edge and grows upwards.
        const CGFloat d = height - view.frame().size.height;
        CGRect f = m_owner.frame();
        f.origin.y -= d;
        f.size.height += d;
        m_owner.setFrame(f);
        // The delegate is told after the panel's own frame has changed.
        sendOptional(m_owner._delegate, Op::FrameWillChanged, [&](CMessageSendPanelDelegate& dl) {
            dl.MessagePanelFrameWillChanged(m_owner, height);
        });
    }
    void growingTextViewDidChangeHeight(GrowingTextView&, CGFloat height) override {
        sendOptional(m_owner._delegate, Op::FrameDidChanged, [&](CMessageSendPanelDelegate& d) {
            d.MessagePanelFrameDidChanged(m_owner, height);
        });
    }
    // The return key ends editing without typing a line break.
    bool growingTextViewShouldReturn(GrowingTextView&) override { return true; }

private:
    CMessageSendPanel& m_owner;
};

CMessageSendPanel::CMessageSendPanel(CGRect frame) : UIView(frame) {
    const CGFloat W = frame.size.width, H = frame.size.height;
    // The relay must exist before it is handed to the text view as delegate.
    m_relay = std::make_shared<Relay>(*this);
    setBackgroundColor(UIColor::grayColor());

    _textView = std::make_shared<GrowingTextView>(CGRectMake(5, 3, kTextViewWidth, 40));
    _textView->setContentInset(UIEdgeInsets{0, 5, 0, 5});
    _textView->setMinNumberOfLines(1);
    _textView->setMaxNumberOfLines(3);
    _textView->setReturnKeyType(UIReturnKeyDefault);
    _textView->setFont(UIFont::systemFontOfSize(kFontSize));
    _textView->setDelegate(m_relay);
    _textView->internalTextView().setScrollIndicatorInsets(UIEdgeInsets{5, 0, 5, 0});
    _textView->setBackgroundColor(UIColor::whiteColor());
    CGRect tf = _textView->frame();
    // Centres the text view at its current height: (H − height) / 2.
    tf.origin.y = (H - tf.size.height) / 2;
    _textView->setFrame(tf);
    _textView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);

    auto entryImage = UIImage::imageNamed("MessageEntryInputField.png");
    auto entry = std::make_shared<UIImageView>(
        entryImage ? entryImage->stretchableImageWithLeftCapWidth(13, 22) : nullptr);
    // The skin spans the panel's full height but only the text view's x and width.
    entry->setFrame(CGRectMake(tf.origin.x, 0, tf.size.width, H));
    entry->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);

    auto backgroundImage = UIImage::imageNamed("MessageEntryBackground.png");
    auto background = std::make_shared<UIImageView>(
        backgroundImage ? backgroundImage->stretchableImageWithLeftCapWidth(13, 22) : nullptr);
    background->setFrame(CGRectMake(0, 0, W, H));
    background->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                    UIViewAutoresizingFlexibleHeight);

    // The order sets the layers: background at the back, then the text view, then the skin over
    // it.
    addSubview(background);
    addSubview(_textView);
    addSubview(entry);

    _doneBtn = UIButton::buttonWithType(UIButtonType::Custom);
    _doneBtn->setFrame(CGRectMake(W - 55, 8, 50, 30));
    // Flexible left and top margins keep the button at the right edge as the panel widens or
    // grows.
    _doneBtn->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin |
                                  UIViewAutoresizingFlexibleTopMargin);
    _doneBtn->setTitleShadowColor(UIColor::colorWithWhite(0, 0.4), UIControlStateNormal);
    _doneBtn->titleLabel()->setShadowOffset(CGSizeMake(0, -1));
    _doneBtn->titleLabel()->setFont(UIFont::boldSystemFontOfSize(18));
    _doneBtn->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    _doneBtn->setBackgroundImage(UIImage::imageNamed("MessageEntrySendButton.png"),
                                 UIControlStateNormal);
    std::weak_ptr<Relay> relay = m_relay;
    _doneBtn->addTarget(this,
                        UIControlAction{"DoneBtnClick:",
                                        [this, relay](UIControl&, UIEvent*) {
                                            // The click goes through only while the relay, and so
                                            // the panel that owns it, is alive.
                                            if (relay.lock()) DoneBtnClick();
                                        }},
                        UIControlEventTouchUpInside);
    addSubview(_doneBtn);

    // The panel stretches with its superview's width and keeps its distance from the bottom.
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
}

CMessageSendPanel::~CMessageSendPanel() {
    // Detaches the relay, whose reference to this panel would dangle.
    _textView->setDelegate({});
}

void CMessageSendPanel::DoneBtnClick() {
    // The text is read at the moment of the tap and sent as it is.
    const std::string text = _textView->text();
    sendOptional(_delegate, CMessageSendPanelDelegateOp::SendText,
                 [&](CMessageSendPanelDelegate& d) { d.MessagePanelSendText(*this, text); });
}
