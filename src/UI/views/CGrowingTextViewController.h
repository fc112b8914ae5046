#pragma once
// A small overlay screen that edits one piece of text: a dimmed backdrop and, sliding in
// above the keyboard, an input bar holding a growing text view of one to five lines that
// grows upwards as the text wraps. The return key (Done) hands the text to the delegate; a
// tap on the backdrop cancels. Neither ends editing by itself: the delegate ends it with
// endEditComplete and removes the view.

#include <functional>
#include <memory>
#include <string>

#include "GrowingTextView.h"
#include "NotificationCenter.h"
#include "OptionalMethods.h"
#include "UIViewController.h"

class CGrowingTextViewController;

enum class CGrowingTextViewControllerDelegateOp { DidEndEdit, CancelEdit };

// Both operations are required: they are always sent.
class CGrowingTextViewControllerDelegate
    : public OptionalMethods<CGrowingTextViewControllerDelegateOp> {
public:
    // The user confirmed the text with the return key.
    virtual void growingTextViewControllerDidEndEdit(CGrowingTextViewController&,
                                                     const std::string& /*text*/) {}
    // The user tapped the backdrop.
    virtual void growingTextViewControllerCancelEdit(CGrowingTextViewController&) {}
};

class CGrowingTextViewController : public UIViewController {
public:
    static constexpr double kFadeDuration = 0.3;
    static constexpr double kBackdropAlpha = 0.5;
    static constexpr int kMaxLines = 5;
    // The bar is this much taller than its text view.
    static constexpr CGFloat kBarPadding = 4;

    // Keeps the frame, the starting text and the delegate (not kept alive); nothing is
    // built before the view loads.
    CGrowingTextViewController(CGRect frame, std::string text,
                               std::weak_ptr<CGrowingTextViewControllerDelegate> delegate);
    ~CGrowingTextViewController() override;
    std::string className() const override { return "CGrowingTextViewController"; }

    void loadView() override;
    void viewDidLoad() override;

    // Observes the keyboard, fades the backdrop in and starts editing.
    void begainEdit();
    // Fades the backdrop out and ends editing at once; once the fade has ended, stops
    // observing and calls the block.
    void endEditComplete(std::function<void()> complete);

    const std::shared_ptr<UIView>& m_bgView() const { return _bgView; }
    const std::shared_ptr<UIView>& m_skinView() const { return _skinView; }
    const std::shared_ptr<GrowingTextView>& m_textView() const { return _textView; }
    std::weak_ptr<CGrowingTextViewControllerDelegate> m_delegate() const { return _delegate; }
    const std::string& m_szText() const { return _szText; }

private:
    class Relay;
    friend class Relay;

    void keyboardWillShow(const Notification& notification);
    void keyboardWillHide(const Notification& notification);
    // Moves the bar to its new origin with the keyboard's timing.
    void moveBar(const Notification& notification, bool showing);
    void backdropTapped();

    std::shared_ptr<UIView> _bgView;
    std::shared_ptr<UIView> _skinView;
    std::shared_ptr<GrowingTextView> _textView;
    std::weak_ptr<CGrowingTextViewControllerDelegate> _delegate;
    std::string _szText;
    CGRect _frame;
    std::shared_ptr<Relay> m_relay;
};
