/*
 * Runs the handwriting board. build creates the pad and the four controls, slides the controls in,
 * then shows the first-run guide. Each word the pad confirms arrives through handWritingInputView.
 * placeWord fits it to standardSize, redraws it at photo pixel scale (m_wordZoomRate = contentSize
 * width / displayFrame width) and lays it out at m_writeLoc, which moves along lines and is
 * rewound by the delete calls. saveEdit first flushes a word still pending on the pad, then draws
 * every word view unscaled at its photo-pixel position into one image for the delegate. Words are
 * dropped while the display width or the zoom rate is zero.
 */
#include "CHandWritingView.h"

#include <cmath>

#include "CUserGuideManager.h"
#include "CUserGuideView.h"
#include "UIGraphics.h"
#include "UIImageExtend.h"

namespace {
// Changes only the x origin and keeps the size and y; the button slide animations use it.
void handWritingSetLeft(UIView& view, CGFloat left) {
    CGRect f = view.frame();
    f.origin.x = left;
    view.setFrame(f);
}
}  // namespace

// Lists only ShouldStartInput as answered, so the pad asks handWritingInputViewShouldStartInput;
// DidStartInput is not listed.
CHandWritingView::CHandWritingView(CGRect frame) : UIView(frame) {
    CHandWritingInputViewDelegate::setResponds({CHandWritingInputViewDelegateOp::ShouldStartInput});
}

// build is a separate step because it calls shared_from_this, for the pad's weak delegate and the
// guide callback, and that needs the board already owned by a shared_ptr. The plain constructor
// leaves the board without pad or controls.
std::shared_ptr<CHandWritingView> CHandWritingView::initWithFrame(CGRect frame) {
    auto board = std::make_shared<CHandWritingView>(frame);
    board->build();
    return board;
}

void CHandWritingView::build() {
    const CGFloat W = bounds().size.width, H = bounds().size.height;
    // The pad fills the board below the 52-point button row; its height is clamped to 0 on a board
    // shorter than that.
    m_inputView = std::make_shared<CHandWritingInputView>(
        CGRectMake(0, kPadTop, W, std::max<CGFloat>(0, H - kPadTop)));
    // The pad holds the board weakly while the board owns the pad, so there is no ownership cycle.
    m_inputView->setDelegate(std::static_pointer_cast<CHandWritingView>(shared_from_this()));
    addSubview(m_inputView);

    // Cancel starts just off the left edge (x = -32), and delete, selector and save start past the
    // right edge; showButtonsAnimated slides them to their rest places.
    m_cancelBtn = CCircleButton::initWithFrame(
        CGRectMake(-kButtonSize, kButtonTop, kButtonSize, kButtonSize),
        UIImage::imageNamed("pb_backarrow_normal"), UIImage::imageNamed("pb_backarrow_selected"));
    m_cancelBtn->addTarget(this, {"cancelEdit", [this](UIControl&, UIEvent*) { cancelEdit(); }},
                           UIControlEventTouchUpInside);
    addSubview(m_cancelBtn);

    m_delBtn = CCircleButton::initWithFrame(CGRectMake(W, kButtonTop, kButtonSize, kButtonSize),
                                            UIImage::imageNamed("pb_backspace_normal"),
                                            UIImage::imageNamed("pb_backspace_selected"));
    // The delete button stays invisible until placeWord places the first word.
    m_delBtn->setAlpha(0);
    m_delBtn->addTarget(this, {"delLastWord", [this](UIControl&, UIEvent*) { delLastWord(); }},
                        UIControlEventTouchUpInside);
    addSubview(m_delBtn);

    m_modeSelector = std::make_shared<CExtendItemSelector>(
        CGRectMake(W + 42, kButtonTop, kButtonSize, kButtonSize),
        CExtendItemSelector::Images{UIImage::imageNamed("pb_sign_normal"),
                                    UIImage::imageNamed("pb_signligature_normal")},
        CExtendItemSelector::Images{UIImage::imageNamed("pb_sign_selected"),
                                    UIImage::imageNamed("pb_signligature_selected")},
        std::vector<std::string>{"单字输入", "连写输入"});
    m_modeSelector->setExtendDir(2);
    m_modeSelector->addTarget(
        this, {"inputModeChange:", [this](UIControl&, UIEvent*) { inputModeChange(); }},
        UIControlEventValueChanged);
    addSubview(m_modeSelector);

    m_saveBtn = CCircleButton::initWithFrame(
        CGRectMake(W + 84, kButtonTop, kButtonSize, kButtonSize),
        UIImage::imageNamed("pb_save_normal"), UIImage::imageNamed("pb_save_selected"));
    m_saveBtn->addTarget(this, {"saveEdit", [this](UIControl&, UIEvent*) { saveEdit(); }},
                         UIControlEventTouchUpInside);
    addSubview(m_saveBtn);

    // Until the owner sets the photo's rectangle and pixel size, the board's own bounds serve for
    // both, giving a zoom rate of 1.
    setDisplayFrame(bounds());
    setContentSize(bounds().size);

    // Weak capture: if the board is gone when the slide ends, no guide is shown.
    std::weak_ptr<Object> weakSelf = weak_from_this();
    showButtonsAnimated(true, [weakSelf](bool) {
        if (auto self = std::static_pointer_cast<CHandWritingView>(weakSelf.lock()))
            self->showGuideOnce();
    });
}

void CHandWritingView::showGuideOnce() {
    // Status 0 means the guide has not been shown; it is set to 1 right after showing, so each
    // guide key is shown once.
    if (CUserGuideManager::userGuideStatusForKey(kGuideKey) != 0) return;
    const CGRect b = bounds();
    std::vector<std::shared_ptr<CUserGuideUnit>> units{
        CUserGuideUnit::unitWithType(CUserGuideUnitCircle, m_cancelBtn->frame(),
                                     "点击这里返回，取消您的涂鸦", nullptr),
        CUserGuideUnit::unitWithType(CUserGuideUnitCircle, m_modeSelector->frame(),
                                     "点击这里可以切换输入模式，包括单字输入和连写输入", nullptr),
        CUserGuideUnit::unitWithType(
            CUserGuideUnitText,
            CGRectMake(b.origin.x + 40, b.origin.y + 100, b.size.width - 80, b.size.height - 200),
            "在屏幕上书写您想要的文字，写完后等待一秒，程序会将您的文字缩放为合适的大小，放置在图"
            "片合适的位置。\n切换输入模式会清空之前的输入。\n连写模式只能输入一次。",
            nullptr)};
    CUserGuideView::userGuideViewWithUnits(units, {})->show();
    CUserGuideManager::setUserGuideStatus(1, kGuideKey);
}

void CHandWritingView::showDeleteGuideOnce() {
    if (CUserGuideManager::userGuideStatusForKey(kDeleteGuideKey) != 0) return;
    CUserGuideView::userGuideViewWithUnits(
        {CUserGuideUnit::unitWithType(CUserGuideUnitCircle, m_delBtn->frame(),
                                      "点击这里可删除先前的输入", nullptr)},
        {})
        ->show();
    CUserGuideManager::setUserGuideStatus(1, kDeleteGuideKey);
}

void CHandWritingView::recomputeZoomRate() {
    // Maps display points to photo pixels, e.g. 3000 pixels over 375 points gives 8. A
    // non-positive display width gives 0, and placeWord then drops every word.
    m_wordZoomRate =
        m_displayFrame.size.width > 0 ? m_contentSize.width / m_displayFrame.size.width : 0;
}

void CHandWritingView::setDisplayFrame(CGRect frame) {
    m_displayFrame = frame;
    // Example: cancel at y 15 with size 32 has bottom 47; a frame at y 0 gives offset y = 47 + 10
    // - 0 = 57, so the first line sits below the button.
    const CGFloat cancelBottom = m_cancelBtn ? CGRectGetMaxY(m_cancelBtn->frame()) : 0;
    if (frame.origin.y < cancelBottom)
        m_writeLocOffset = CGPointMake(kLineMargin, cancelBottom + kLineMargin - frame.origin.y);
    else
        m_writeLocOffset = CGPointMake(kLineMargin, kLineMargin);
    // Restarts at the first line; words already placed keep their places.
    m_writeLoc =
        CGPointMake(frame.origin.x + m_writeLocOffset.x, frame.origin.y + m_writeLocOffset.y);
    recomputeZoomRate();
}

void CHandWritingView::setContentSize(CGSize size) {
    m_contentSize = size;
    recomputeZoomRate();
}

CGSize CHandWritingView::standardSize() const {
    const CGFloat w = m_displayFrame.size.width, h = m_displayFrame.size.height;
    // Single mode uses a square a sixth of the shorter side, e.g. 375×600 gives 62.5×62.5.
    if (m_mode == kModeSingle) {
        const CGFloat side = std::min(w, h) / 6;
        return CGSizeMake(side, side);
    }
    // Continuous mode takes half the shorter side's dimension and a third of the longer one, e.g.
    // portrait 375×600 gives 187.5×200.
    return w < h ? CGSizeMake(w / 2, h / 3) : CGSizeMake(w / 3, h / 2);
}

void CHandWritingView::showButtonsAnimated(bool animated, std::function<void(bool)> complete) {
    const CGFloat W = bounds().size.width;
    // The block holds its own copies of the control pointers.
    auto cancel = m_cancelBtn, del = m_delBtn, save = m_saveBtn;
    auto selector = m_modeSelector;
    UIView::animateWithDuration(
        animated ? kButtonsDuration : 0,
        [=] {
            handWritingSetLeft(*cancel, 15);
            // Laid out right to left: save 15 from the right edge, selector 10 to its left, delete
            // 10 further left. With W = 375: save 328, selector 286 (32 wide), delete 244.
            const CGFloat saveLeft = W - 15 - kButtonSize;
            handWritingSetLeft(*save, saveLeft);
            CGRect f = selector->frame();
            f.origin.x = saveLeft - 10 - f.size.width;
            selector->setFrame(f);
            handWritingSetLeft(*del, f.origin.x - 10 - kButtonSize);
        },
        [complete = std::move(complete)](bool finished) {
            if (complete) complete(finished);
        });
}

void CHandWritingView::hideButtonsAnimated(bool animated, std::function<void(bool)> complete) {
    const CGFloat W = bounds().size.width;
    auto cancel = m_cancelBtn, del = m_delBtn, save = m_saveBtn;
    auto selector = m_modeSelector;
    UIView::animateWithDuration(
        animated ? kButtonsDuration : 0,
        [=] {
            // Reverses the show layout: cancel back to -32, delete at W, selector at W + 42 and
            // save 10 past the selector's right edge.
            handWritingSetLeft(*cancel, -kButtonSize);
            handWritingSetLeft(*del, W);
            CGRect f = selector->frame();
            f.origin.x = W + kButtonSize + 10;
            selector->setFrame(f);
            handWritingSetLeft(*save, CGRectGetMaxX(f) + 10);
        },
        [complete = std::move(complete)](bool finished) {
            if (complete) complete(finished);
        });
}

bool CHandWritingView::lineFits(CGFloat lineTop) const {
    // The 1e-6 tolerance lets a line whose box ends exactly at the photo's bottom still fit
    // despite rounding.
    return lineTop + standardSize().height <= CGRectGetMaxY(m_displayFrame) + 1e-6;
}

bool CHandWritingView::handWritingInputViewShouldStartInput(CHandWritingInputView&) {
    // In continuous mode one word is the whole input, so new strokes are refused until it is
    // deleted or the mode change clears it.
    if (m_mode == kModeContinuous && !m_arWordsView.empty()) return false;
    // A touch on the pad while the mode list is open only closes the list.
    if (m_modeSelector->bIsExtend()) {
        m_modeSelector->shrink();
        return false;
    }
    // No room to lay a word out (no photo width, or the lines have reached its bottom).
    if (m_displayFrame.size.width <= 0 || m_displayFrame.size.height <= 0) return false;
    // m_writeLoc.y is the top of the next line box; once placeWord has moved it past the photo's
    // bottom, input stops here.
    if (!lineFits(m_writeLoc.y)) return false;
    return true;
}

void CHandWritingView::handWritingInputView(CHandWritingInputView&, std::shared_ptr<UIImage> word,
                                            CGRect frame) {
    // saveEdit sets m_placingAtOnce so a flushed word lands before the image is rendered instead
    // of animating.
    placeWord(word, frame, !m_placingAtOnce);
}

void CHandWritingView::placeWord(const std::shared_ptr<UIImage>& word, CGRect frame,
                                 bool animated) {
    if (!word || m_displayFrame.size.width <= 0 || m_wordZoomRate <= 0) return;
    const CGSize box = standardSize();
    CGFloat w = frame.size.width, h = frame.size.height;
    // Only a word larger than the box is refitted, from the image's size; a smaller word keeps its
    // drawn size.
    if (w > box.width || h > box.height) UIImageExtend::caleFitImageSize(word->size(), box, &w, &h);
    if (w <= 0 || h <= 0) return;

    CGPoint loc = m_writeLoc;
    // Wraps when the word plus the right margin would pass the photo's edge: with the display at
    // 0..375, loc.x 340 and w 30 gives 380 > 375, so the word starts the next line one box height
    // down.
    if (loc.x + w + kLineMargin > CGRectGetMaxX(m_displayFrame))
        loc = CGPointMake(CGRectGetMinX(m_displayFrame) + kLineMargin, loc.y + box.height);
    // The saved image could not hold it: the lines have ended, and the pad takes no more.
    if (!lineFits(loc.y)) {
        // The word is dropped, but the wrapped location is kept so lineFits fails in
        // handWritingInputViewShouldStartInput and the pad refuses more strokes.
        m_writeLoc = loc;
        return;
    }

    // The word is redrawn at photo pixel size, at least 1×1, so saveEdit can draw it unscaled.
    // Example: 60×20 points at rate 8 gives 480×160 pixels.
    const CGSize pixels = CGSizeMake(std::max<CGFloat>(1, std::round(w * m_wordZoomRate)),
                                     std::max<CGFloat>(1, std::round(h * m_wordZoomRate)));
    UIGraphicsBeginImageContextWithOptions(pixels, false, 1);
    word->drawInRect(CGRectMake(0, 0, pixels.width, pixels.height));
    auto content = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();

    const CGFloat x = loc.x;
    CGFloat y = loc.y;
    // A single character is centred vertically in its line box; a continuous word sits at the
    // box's top.
    if (m_mode == kModeSingle) y += (box.height - h) / 2;
    // The next word starts 5 points after this one on the same line.
    m_writeLoc = CGPointMake(loc.x + w + kWordGap, loc.y);

    // The view appears at the frame the pad reported and flies to its place in the line.
    auto view = std::make_shared<UIImageView>(frame);
    view->setImage(content);
    addSubview(view);
    const CGRect target = CGRectMake(x, y, w, h);
    UIView::animateWithDuration(animated ? kWordMoveDuration : 0,
                                [view, target] { view->setFrame(target); });
    m_arWordsView.push_back(view);
    // On the first word the delete button fades in and its guide is shown once.
    if (m_arWordsView.size() == 1) {
        auto del = m_delBtn;
        UIView::animateWithDuration(animated ? kWordMoveDuration : 0, [del] { del->setAlpha(1); });
        showDeleteGuideOnce();
    }
}

void CHandWritingView::delLastWord() {
    if (m_arWordsView.empty()) return;
    m_modeSelector->shrink();
    auto view = m_arWordsView.back();
    m_arWordsView.pop_back();
    // The next word is placed where the deleted one stood.
    m_writeLoc = view->frame().origin;
    UIView::animateWithDuration(
        kDeleteDuration,
        [view] {
            view->setTransform(CGAffineTransformMakeScale(0.5, 0.5));
            view->setAlpha(0);
        },
        [view](bool) { view->removeFromSuperview(); });
    if (m_arWordsView.empty()) {
        auto del = m_delBtn;
        UIView::animateWithDuration(kDeleteDuration, [del] { del->setAlpha(0); });
    }
}

void CHandWritingView::delAllWord() {
    if (m_arWordsView.empty()) return;
    // Moving the list out first means later calls see an empty board at once; clear() leaves the
    // moved-from vector in a known empty state.
    auto words = std::move(m_arWordsView);
    m_arWordsView.clear();
    auto del = m_delBtn;
    UIView::animateWithDuration(
        kDeleteDuration,
        [words, del] {
            for (const auto& view : words) {
                view->setTransform(CGAffineTransformMakeScale(0.5, 0.5));
                view->setAlpha(0);
            }
            del->setAlpha(0);
        },
        [words](bool) {
            for (const auto& view : words) view->removeFromSuperview();
        });
    // Rewinds to the first line's start, as setDisplayFrame computed it.
    m_writeLoc = CGPointMake(m_displayFrame.origin.x + m_writeLocOffset.x,
                             m_displayFrame.origin.y + m_writeLocOffset.y);
}

void CHandWritingView::inputModeChange() {
    const int index = static_cast<int>(m_modeSelector->curSelectedIndex());
    // The selector's index is used as the mode, so 0 and 1 match kModeSingle and kModeContinuous.
    // Picking a different mode clears all words; picking the same mode keeps them.
    if (index != m_mode) delAllWord();
    m_mode = index;
}

void CHandWritingView::cancelEdit() {
    // Stops a pending confirmation so no word arrives after cancelling. The words only fade out
    // and are not removed here.
    m_inputView->cancelInput();
    auto words = m_arWordsView;
    UIView::animateWithDuration(kDeleteDuration, [words] {
        for (const auto& view : words) view->setAlpha(0);
    });
    if (auto delegate = m_delegate.lock()) delegate->handWritingViewCancelEdit(*this);
}

void CHandWritingView::saveEdit() {
    // The word still waiting for its pause is the user's last word: it is placed at once.
    if (m_inputView->isConfirmationPending()) {
        // Stops the timer, then confirms at once while the flag makes placeWord use a zero
        // duration.
        m_inputView->cancelInput();
        m_placingAtOnce = true;
        m_inputView->confirmInput();
        m_placingAtOnce = false;
    }
    std::shared_ptr<UIImage> content;
    const CGSize size = m_contentSize;
    // An empty contentSize produces no image, but the delegate is still called, with null.
    if (size.width >= 1 && size.height >= 1) {
        UIGraphicsBeginImageContextWithOptions(size, false, 1);
        if (m_displayFrame.size.width > 0) {
            // k equals the zoom rate. Each word's offset from the photo's origin is scaled to
            // pixels, and its image, already at pixel size, is drawn unscaled: a word at (50,120)
            // with the display at (0,80) and k 8 lands at (400,320).
            const CGFloat k = size.width / m_displayFrame.size.width;
            for (const auto& view : m_arWordsView) {
                const CGRect f = view->frame();
                if (auto image = view->image())
                    image->drawAtPoint(CGPointMake(k * (f.origin.x - m_displayFrame.origin.x),
                                                   k * (f.origin.y - m_displayFrame.origin.y)));
            }
        }
        content = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
    }
    if (auto delegate = m_delegate.lock()) delegate->handWritingView(*this, content);
}

std::shared_ptr<UIImage> CHandWritingView::handWritingImage() const {
    if (m_arWordsView.empty()) return nullptr;
    // Starting from the first frame rather than an empty rect keeps the point (0,0) out of the
    // union.
    CGRect all = m_arWordsView.front()->frame();
    for (const auto& view : m_arWordsView) all = CGRectUnion(all, view->frame());
    // A union smaller than one point yields no image.
    if (all.size.width < 1 || all.size.height < 1) return nullptr;
    UIGraphicsBeginImageContextWithOptions(all.size, false, 1);
    // Each word at its place within the union.
    for (const auto& view : m_arWordsView) {
        const CGRect f = view->frame();
        // Here words are drawn at their point size in board coordinates, unlike saveEdit, which
        // works in photo pixels.
        if (auto image = view->image())
            image->drawInRect(CGRectMake(f.origin.x - all.origin.x, f.origin.y - all.origin.y,
                                         f.size.width, f.size.height));
    }
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}
