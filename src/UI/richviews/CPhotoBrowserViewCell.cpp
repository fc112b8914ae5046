/*
 * A photo page that shows, edits and saves a text remark on a dark strip. The text view and strip
 * are made in the constructor but added as subviews only while a remark is present or being
 * edited. setRemarkOffset and remarkViewDidChangeHeight keep the strip under the text, down to the
 * page's bottom. Editing runs from start, through the keyboard notifications, to save or cancel
 * and then endEditRemark, and the delegate is told along the way. Relay forwards the text view's
 * callbacks and is cut off in the destructor.
 */
#include "CPhotoBrowserViewCell.h"

#include "CFileHelper.h"
#include "Keyboard.h"
#include "Text.h"
#include "UIFont.h"
#include "UIGestureRecognizer.h"
#include "UINotifications.h"
#include "UITextView.h"
#include "UIWindow.h"

// The text view's delegate: forwards return and height changes to the page.
class CPhotoBrowserViewCell::Relay : public GrowingTextViewDelegate {
public:
    // Holds a raw pointer, which the cell's destructor clears so that a late callback does
    // nothing.
    explicit Relay(CPhotoBrowserViewCell* cell) : m_cell(cell) {
        setResponds(
            {GrowingTextViewDelegateOp::ShouldReturn, GrowingTextViewDelegateOp::DidChangeHeight});
    }
    bool growingTextViewShouldReturn(GrowingTextView&) override {
        // With no cell left, the text view is allowed to return.
        return m_cell ? m_cell->remarkViewShouldReturn() : true;
    }
    void growingTextViewDidChangeHeight(GrowingTextView&, CGFloat height) override {
        if (m_cell) m_cell->remarkViewDidChangeHeight(height);
    }
    CPhotoBrowserViewCell* m_cell;
};

CPhotoBrowserViewCell::CPhotoBrowserViewCell(CGRect frame) : CImageBrowserViewCell(frame) {
    const CGFloat w = frame.size.width, h = frame.size.height;
    // Starts just below the page's bottom edge (y = h), 20 high, with 1 to 4 lines; it is not
    // editable until startEditRemark.
    m_remarkView = std::make_shared<GrowingTextView>(CGRectMake(0, h, w, kRemarkHeight));
    m_remarkView->setMinNumberOfLines(1);
    m_remarkView->setMaxNumberOfLines(4);
    m_remarkView->setReturnKeyType(UIReturnKeyDone);
    m_remarkView->setFont(UIFont::systemFontOfSize(14));
    m_remarkView->setBackgroundColor(UIColor::clearColor());
    m_remarkView->internalTextView().setBackgroundColor(UIColor::clearColor());
    m_remarkView->internalTextView().setTextColor(UIColor::whiteColor());
    m_remarkView->setContentInset(UIEdgeInsets{0, 15, 0, 15});
    m_remarkView->internalTextView().setEditable(false);
    m_relay = std::make_shared<Relay>(this);
    m_remarkView->setDelegate(m_relay);

    // Same frame as the text; black at half alpha behind it.
    m_remarkBgView = std::make_shared<UIView>(m_remarkView->frame());
    m_remarkBgView->setBackgroundColor(UIColor::blackColor());
    m_remarkBgView->setAlpha(kStripAlpha);

    // Covers the page but is inserted only while editing, so that a tap on the photo cancels the
    // edit.
    m_tapBgView = std::make_shared<UIView>(bounds());
    m_tapBgView->setBackgroundColor(UIColor::clearColor());
    m_tapBgView->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
        this, [this](UIGestureRecognizer&) { tapBgViewTrigger(); }));
}

CPhotoBrowserViewCell::~CPhotoBrowserViewCell() {
    // Cuts the relay off and drops the keyboard observers, whose blocks capture this.
    m_relay->m_cell = nullptr;
    NotificationCenterExtend::removeObserver(this);
}

void CPhotoBrowserViewCell::updateWithCellInfo(
    const std::shared_ptr<CImageBrowserViewCellInfo>& info) {
    CImageBrowserViewCell::updateWithCellInfo(info);
    auto photo = std::dynamic_pointer_cast<CPhotoBrowserViewCellInfo>(info);
    // Info of another class gives an empty remark at offset 0.
    setRemark(photo ? photo->remark() : std::string());
    setRemarkOffset(photo ? photo->remarkOffset() : 0);
}

void CPhotoBrowserViewCell::prepareForReuse() {
    // A recycled page never carries an open editor: endEditRemark drops the keyboard and observers
    // and lets the browser re-enable paging.
    if (m_editing) endEditRemark();
    CImageBrowserViewCell::prepareForReuse();
}

void CPhotoBrowserViewCell::layoutSubviews() {
    CImageBrowserViewCell::layoutSubviews();
    m_tapBgView->setFrame(bounds());
    // A page laid out anew (its first size) keeps its remark at the offset.
    if (!m_editing && m_remarkView->frame().size.width != bounds().size.width) {
        CGRect f = m_remarkView->frame();
        f.size.width = bounds().size.width;
        m_remarkView->setFrame(f);
        setRemarkOffset(m_remarkOffset);
    }
}

void CPhotoBrowserViewCell::setRemarkOffset(CGFloat offset) {
    m_remarkOffset = offset;
    CGRect f = m_remarkView->frame();
    // E.g. a page 600 high, text 20 high, offset 55: the text sits at y 525 and the strip runs
    // from 525 to 600 (75 high). An offset of −20 puts the text at 600, just below the edge.
    f.origin.y = bounds().size.height - offset - f.size.height;
    m_remarkView->setFrame(f);
    m_remarkBgView->setFrame(
        CGRectMake(f.origin.x, f.origin.y, f.size.width, offset + f.size.height));
}

void CPhotoBrowserViewCell::setRemarkShowState(bool show) {
    // Hidden means the text's whole height below the bottom edge.
    const CGFloat target = show ? kShownOffset : -m_remarkView->frame().size.height;
    UIView::animateWithDuration(kRemarkDuration, [this, target] { setRemarkOffset(target); });
}

void CPhotoBrowserViewCell::setRemark(const std::string& remark) {
    m_remark = remark;
    m_remarkView->setText(remark);
    if (!remark.empty()) {
        // Scrolls back to the first character so that a multi-line remark shows its start.
        m_remarkView->internalTextView().scrollRangeToVisible(NSRange{0, 1});
        if (!m_remarkView->superview()) {
            addRemarkView();
        } else if (m_remarkBgView->alpha() != kStripAlpha) {
            // Set again while an earlier empty remark was taking the strip away: the removal
            // keeps both views, and the strip comes back behind the text.
            m_remarkBgView->layer()->removeAnimationForKey("opacity");
            m_remarkBgView->setAlpha(kStripAlpha);
        }
    } else if (m_remarkView->superview()) {
        // An empty remark removes the views at once (duration 0); they stay if a remark is set
        // before the completion runs.
        removeRemarkView();
    }
}

void CPhotoBrowserViewCell::addRemarkView() {
    addRemarkViewWithDuration(0, 0, [](bool) {});
}

void CPhotoBrowserViewCell::addRemarkViewWithDuration(double duration, unsigned options,
                                                      std::function<void(bool)> completion) {
    // If it is already shown, nothing changes and the completion is not called.
    if (m_remarkView->superview()) return;
    // The strip goes in first, so the text lies above it.
    addSubview(m_remarkBgView);
    addSubview(m_remarkView);
    const CGFloat P = bounds().size.height, W = bounds().size.width;
    CGRect f = m_remarkView->frame();
    f.origin.y = P - f.size.height - m_remarkOffset;
    m_remarkView->setFrame(f);
    m_remarkBgView->setFrame(CGRectMake(0, f.origin.y, W, f.size.height + m_remarkOffset));
    auto strip = m_remarkBgView;
    // The strip fades back to half alpha, since a removal leaves it at 0.
    UIView::animateWithDuration(
        duration, 0, options, [strip] { strip->setAlpha(kStripAlpha); },
        [completion = std::move(completion)](bool finished) {
            if (completion) completion(finished);
        });
}

void CPhotoBrowserViewCell::removeRemarkView() {
    removeRemarkViewWithDuration(0, 0, [](bool) {});
}

void CPhotoBrowserViewCell::removeRemarkViewWithDuration(double duration, unsigned options,
                                                         std::function<void(bool)> completion) {
    auto strip = m_remarkBgView;
    auto text = m_remarkView;
    // Weak, so a pending removal does not keep the page alive; the closure holds the two views
    // itself.
    std::weak_ptr<Object> weakSelf = weak_from_this();
    UIView::animateWithDuration(
        duration, 0, options, [strip] { strip->setAlpha(0); },
        [weakSelf, strip, text, completion = std::move(completion)](bool finished) {
            auto self = std::static_pointer_cast<CPhotoBrowserViewCell>(weakSelf.lock());
            // A remark set again before the end keeps its strip.
            if (!self || self->m_remark.empty()) {
                text->removeFromSuperview();
                strip->removeFromSuperview();
            }
            if (completion) completion(finished);
        });
}

void CPhotoBrowserViewCell::editRemark() {
    startEditRemark();
}

void CPhotoBrowserViewCell::startEditRemark() {
    // A second start is ignored, and the observers are removed first so that they are never
    // registered twice.
    if (m_editing) return;
    m_editing = true;
    NotificationCenterExtend::removeObserver(this);
    NotificationCenterExtend::addObserver(
        this,
        {{UIKeyboardWillShowNotification, [this](const Notification& n) { keyboardWillShow(n); }},
         {UIKeyboardWillHideNotification, [this](const Notification& n) { keyboardWillHide(n); }}});
    // Kept for cancelEdit.
    m_oldRemark = m_remark;
    m_remarkView->internalTextView().setEditable(true);
    // An empty remark has no views yet, so they are added for editing.
    if (!m_remarkView->superview()) addRemarkView();
    m_remarkView->becomeFirstResponder();
    // The text view counts its positions in UTF-16 units.
    if (const size_t length = text::utf16Length(m_remark); length > 0)
        m_remarkView->internalTextView().scrollRangeToVisible(NSRange{length - 1, 1});
    // Placed below the strip, so taps over the photo hit it while the strip and text stay on top.
    insertSubviewBelow(m_tapBgView, m_remarkBgView.get());
    if (auto delegate = m_delegate.lock()) delegate->photoBrowserViewCellStartEditRemark(*this);
}

void CPhotoBrowserViewCell::endEditRemark() {
    // There is no guard: calling this when not editing still resigns and tells the delegate.
    m_editing = false;
    m_remarkView->resignFirstResponder();
    m_tapBgView->removeFromSuperview();
    m_remarkView->internalTextView().setEditable(false);
    NotificationCenterExtend::removeObserver(this);
    if (auto delegate = m_delegate.lock()) delegate->photoBrowserViewCellEndEditRemark(*this);
}

void CPhotoBrowserViewCell::tapBgViewTrigger() {
    cancelEdit();
}

void CPhotoBrowserViewCell::cancelEdit() {
    // Restores the text from before the edit; an empty old text takes the strip away.
    setRemark(m_oldRemark);
    endEditRemark();
}

void CPhotoBrowserViewCell::saveEdit() {
    setRemark(m_remarkView->text());
    endEditRemark();
    // Told after endEditRemark, when remark() already holds the saved text.
    if (auto delegate = m_delegate.lock()) delegate->photoBrowserViewCellRemarkChange(*this);
}

bool CPhotoBrowserViewCell::remarkViewShouldReturn() {
    if (m_editing) saveEdit();
    // Answers false in every case; Return saves only while editing.
    return false;
}

void CPhotoBrowserViewCell::remarkViewDidChangeHeight(CGFloat height) {
    CGRect f = m_remarkView->frame();
    // The text grows upward: e.g. a bottom of 545 and a new height of 40 put it at y 505, and the
    // strip runs from there down height + offset.
    const CGFloat bottom = CGRectGetMaxY(f);
    f.origin.y = bottom - height;
    f.size.height = height;
    m_remarkView->setFrame(f);
    m_remarkBgView->setFrame(
        CGRectMake(0, f.origin.y, bounds().size.width, height + m_remarkOffset));
}

void CPhotoBrowserViewCell::moveRemarkTop(CGFloat top, const Notification& notification) {
    const double duration =
        notification.userInfo.get(UIKeyboardAnimationDurationUserInfoKey).doubleValue();
    const unsigned curve = static_cast<unsigned>(
        notification.userInfo.get(UIKeyboardAnimationCurveUserInfoKey).intValue());
    auto text = m_remarkView;
    auto strip = m_remarkBgView;
    UIView::animateWithDuration(
        duration, 0, curve << 16,
        [text, strip, top] {
            CGRect f = text->frame();
            // Only the origins move; the heights stay.
            f.origin.y = top;
            text->setFrame(f);
            CGRect s = strip->frame();
            s.origin.y = top;
            strip->setFrame(s);
        },
        nullptr);
}

void CPhotoBrowserViewCell::keyboardWillShow(const Notification& notification) {
    const CGRect keyboard =
        keyboardFrameFromValue(notification.userInfo.get(UIKeyboardFrameEndUserInfoKey));
    // The keyboard's top in the page.
    CGFloat keyboardTop = keyboard.origin.y;
    // The keyboard frame is converted into the page's coordinates when the page has a window.
    if (UIView* w = window()) keyboardTop = convertPointFromView(CGPointMake(0, keyboardTop), w).y;
    // The text's bottom meets the keyboard's top.
    moveRemarkTop(keyboardTop - m_remarkView->frame().size.height, notification);
}

void CPhotoBrowserViewCell::keyboardWillHide(const Notification& notification) {
    // Back to the resting place that setRemarkOffset gives.
    moveRemarkTop(bounds().size.height - m_remarkView->frame().size.height - m_remarkOffset,
                  notification);
}
