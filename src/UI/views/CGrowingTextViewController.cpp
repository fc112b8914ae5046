/*
 * Builds the editing overlay when the view loads: a clear root view, a black backdrop that starts
 * invisible and cancels on tap, and a bar (_skinView) holding a growing text view between two
 * stretched skin images. begainEdit starts observing the keyboard, fades the backdrop in and
 * focuses the text view. The keyboard's show and hide notifications then slide the bar onto the
 * keyboard or back out. A Relay, owned by the controller, is the text view's delegate: it turns
 * the return key into the confirm callback and keeps the bar's bottom fixed as the text grows.
 * endEditComplete reverses the fade and stops observing once the fade ends.
 */
#include "CGrowingTextViewController.h"

#include <algorithm>

#include "CFileHelper.h"
#include "Keyboard.h"
#include "UIColor.h"
#include "UIFont.h"
#include "UIGestureRecognizer.h"
#include "UIImage.h"
#include "UIImageView.h"
#include "UINotifications.h"
#include "UITextView.h"
#include "UIViewExtend.h"

namespace {

// Loads the named image and stretches it with a left cap of 13 and a top cap of 22; a missing
// image gives an empty image view. The mask lets the skin follow the bar's size when it grows.
std::shared_ptr<UIImageView> growingTextViewControllerSkin(const char* name, CGRect frame) {
    auto image = UIImage::imageNamed(name);
    auto view = std::make_shared<UIImageView>(
        image ? image->stretchableImageWithLeftCapWidth(13, 22) : nullptr);
    view->setFrame(frame);
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    return view;
}

}  // namespace

// The growing text view's delegate on the controller's behalf; it lives as long as the
// controller.
class CGrowingTextViewController::Relay : public GrowingTextViewDelegate {
public:
    explicit Relay(CGrowingTextViewController& owner) : m_owner(owner) {
        // Registers only the two operations this relay implements.
        setResponds({GrowingTextViewDelegateOp::ShouldChangeText,
                     GrowingTextViewDelegateOp::WillChangeHeight});
    }
    bool growingTextView(GrowingTextView& view, NSRange, const std::string& replacement) override {
        // Any other replacement is accepted as typed. The text is read before the break would be
        // inserted, so the delegate gets it without the trailing newline.
        if (replacement != "\n") return true;
        // The return key confirms; the delegate decides when editing ends, and no line
        // break is typed.
        const std::string text = view.internalTextView().text();
        if (auto delegate = m_owner._delegate.lock())
            delegate->growingTextViewControllerDidEndEdit(m_owner, text);
        return false;
    }
    void growingTextViewWillChangeHeight(GrowingTextView&, CGFloat height) override {
        UIView* bar = m_owner._skinView.get();
        if (!bar) return;
        // Keeps the bar's bottom where it is and grows it upwards: with bottom 300 and a new text
        // height of 40, the bar becomes 44 high at y 256.
        const CGFloat bottom = UIViewExtend::bottom(bar);
        CGRect f = bar->frame();
        f.size.height = height + kBarPadding;
        f.origin.y = bottom - f.size.height;
        bar->setFrame(f);
    }

private:
    CGrowingTextViewController& m_owner;
};

CGrowingTextViewController::CGrowingTextViewController(
    CGRect frame, std::string text, std::weak_ptr<CGrowingTextViewControllerDelegate> delegate)
    : _delegate(std::move(delegate)), _szText(std::move(text)), _frame(frame) {
    // The relay keeps a reference to this controller; owning it here ties its life to the
    // controller's.
    m_relay = std::make_shared<Relay>(*this);
}

CGrowingTextViewController::~CGrowingTextViewController() {
    // The observer blocks capture this raw, so they must go before the controller does; detaching
    // the delegate stops a text view still held elsewhere from calling the relay.
    NotificationCenterExtend::removeObserver(this);
    if (_textView) _textView->setDelegate({});
}

void CGrowingTextViewController::loadView() {
    setView(std::make_shared<UIView>(_frame));
}

void CGrowingTextViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    UIView& root = *view();
    root.setBackgroundColor(UIColor::clearColor());
    root.setFrame(_frame);
    const CGSize V = root.frame().size;

    // The height 40 is only a starting value; the frame is set again once the text is in.
    _textView = std::make_shared<GrowingTextView>(CGRectMake(5, 2, V.width - 5, 40));
    _textView->setDelegate(m_relay);
    _textView->setMinNumberOfLines(1);
    _textView->setMaxNumberOfLines(kMaxLines);
    _textView->setReturnKeyType(UIReturnKeyDone);
    _textView->setFont(UIFont::systemFontOfSize(15));
    UITextView& inner = _textView->internalTextView();
    inner.setScrollIndicatorInsets(UIEdgeInsets{5, 0, 5, 0});
    inner.setText(_szText);
    _textView->setBackgroundColor(UIColor::whiteColor());
    // As tall as the starting text, but no taller than five lines: beyond them the text
    // scrolls inside.
    const CGFloat height = std::min(inner.textHeight(), _textView->maxHeight());
    _textView->setFrame(CGRectMake(5, 2, V.width - 5, height));
    _textView->refreshHeight();

    // The bar starts just beyond the root's right edge, bottom-aligned: with a 320×480 root and a
    // text height of 36 it is (320, 440, 320, 40).
    const CGFloat textHeight = _textView->frame().size.height;
    _skinView = std::make_shared<UIView>(CGRectMake(V.width, V.height - textHeight - kBarPadding,
                                                    V.width, textHeight + kBarPadding));
    _skinView->addSubview(growingTextViewControllerSkin(
        "MessageEntryBackground.png", CGRectMake(0, 0, V.width, textHeight + kBarPadding)));
    _skinView->addSubview(_textView);
    // Added after the text view, so the input-field skin lies over it with the same x and width.
    _skinView->addSubview(growingTextViewControllerSkin(
        "MessageEntryInputField.png",
        CGRectMake(_textView->frame().origin.x, 0, _textView->frame().size.width,
                   textHeight + kBarPadding)));
    root.addSubview(_skinView);

    // Covers the whole root and starts invisible; inserting it below the bar keeps the bar above
    // the dimming and outside the tap area.
    _bgView = std::make_shared<UIView>(root.bounds());
    _bgView->setBackgroundColor(UIColor::blackColor());
    _bgView->setAlpha(0);
    // A weak pointer keeps the gesture's block from holding the controller alive.
    std::weak_ptr<CGrowingTextViewController> weak =
        std::static_pointer_cast<CGrowingTextViewController>(weak_from_this().lock());
    _bgView->addGestureRecognizer(
        std::make_shared<UITapGestureRecognizer>(this, [weak](UIGestureRecognizer&) {
            if (auto self = weak.lock()) self->backdropTapped();
        }));
    root.insertSubviewBelow(_bgView, _skinView.get());
}

void CGrowingTextViewController::begainEdit() {
    // Forces the view to load so the backdrop and text view exist before they are used.
    view();
    // Removing first keeps repeated calls from registering the keyboard blocks twice.
    NotificationCenterExtend::removeObserver(this);
    NotificationCenterExtend::addObserver(
        this,
        {{UIKeyboardWillShowNotification, [this](const Notification& n) { keyboardWillShow(n); }},
         {UIKeyboardWillHideNotification, [this](const Notification& n) { keyboardWillHide(n); }}});
    auto backdrop = _bgView;
    UIView::animateWithDuration(kFadeDuration, [backdrop] { backdrop->setAlpha(kBackdropAlpha); });
    _textView->becomeFirstResponder();
}

void CGrowingTextViewController::endEditComplete(std::function<void()> complete) {
    // Loads the view for the same reason as in begainEdit.
    view();
    std::weak_ptr<CGrowingTextViewController> weak =
        std::static_pointer_cast<CGrowingTextViewController>(weak_from_this().lock());
    auto backdrop = _bgView;
    UIView::animateWithDuration(
        kFadeDuration, [backdrop] { backdrop->setAlpha(0); },
        [weak, complete = std::move(complete)](bool) {
            if (auto self = weak.lock()) NotificationCenterExtend::removeObserver(self.get());
            if (complete) complete();
        });
    _textView->resignFirstResponder();
}

void CGrowingTextViewController::keyboardWillShow(const Notification& notification) {
    moveBar(notification, true);
}

void CGrowingTextViewController::keyboardWillHide(const Notification& notification) {
    moveBar(notification, false);
}

void CGrowingTextViewController::moveBar(const Notification& notification, bool showing) {
    if (!_skinView) return;
    const CGRect keyboard =
        keyboardFrameFromValue(notification.userInfo.get(UIKeyboardFrameEndUserInfoKey));
    const double duration =
        notification.userInfo.get(UIKeyboardAnimationDurationUserInfoKey).doubleValue();
    const unsigned curve = static_cast<unsigned>(
        notification.userInfo.get(UIKeyboardAnimationCurveUserInfoKey).intValue());
    UIView* root = view().get();
    CGRect f = _skinView->frame();
    // On show the bar sits on top of the keyboard at the left edge: root height 480, keyboard 216
    // and bar 40 give y 224.
    if (showing) {
        f.origin =
            CGPointMake(0, UIViewExtend::height(root) - keyboard.size.height - f.size.height);
    } else {
        // Out to the right and down with the keyboard.
        f.origin = CGPointMake(UIViewExtend::right(root), f.origin.y + keyboard.size.height);
    }
    auto bar = _skinView;
    // The keyboard's curve value goes in as the animation's options, as it comes.
    UIView::animateWithDuration(
        duration, 0, curve, [bar, f] { bar->setFrame(f); }, nullptr);
}

void CGrowingTextViewController::backdropTapped() {
    // Only reports the tap; the delegate decides whether to end editing.
    if (auto delegate = _delegate.lock()) delegate->growingTextViewControllerCancelEdit(*this);
}
