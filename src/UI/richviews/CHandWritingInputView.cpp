/*
 * A writing pad where one touch at a time draws strokes with a pen tool, and each finished stroke
 * starts a repeating timer. A stroke begun before kConfirmTicks ticks stops that timer, so quick
 * strokes join into one image. Otherwise the drawing is rendered, cropped to the strokes' bounds
 * grown by the line width, cleared, and passed with that rectangle to the delegate. The delegate
 * may also veto a touch before it draws.
 */
#include "CHandWritingInputView.h"

#include "UIColorExtend.h"
#include "UIGraphics.h"
#include "UITouch.h"

CHandWritingInputView::CHandWritingInputView(CGRect frame) : UIView(frame) {
    setBackgroundColor(UIColor::clearColor());
    auto pen = std::make_shared<CDrawingToolPen>();
    pen->setLineWidth(kPenWidth);
    pen->setM_toolWidth(kPenWidth);
    pen->setM_toolColor(UIColorExtend::colorWithHex(kPenColor));
    m_drawingTool = pen;
}

CHandWritingInputView::~CHandWritingInputView() {
    cancelInput();
}

void CHandWritingInputView::cancelInput() {
    if (m_timer && m_timer->isValid()) m_timer->invalidate();
    m_timer.reset();
}

void CHandWritingInputView::timeCount() {
    // Reset to zero by endStroke; reaching kConfirmTicks stops the timer before confirming, so
    // confirmInput runs once per pause.
    ++m_timeCount;
    if (m_timeCount >= kConfirmTicks) {
        cancelInput();
        confirmInput();
    }
}

void CHandWritingInputView::confirmInput() {
    if (!m_drawingTool || m_drawingTool->isEmpty()) return;
    const CGSize size = bounds().size;
    std::shared_ptr<UIImage> whole;
    if (size.width > 0 && size.height > 0) {
        UIGraphicsBeginImageContextWithOptions(size, false, 1);
        m_drawingTool->draw();
        whole = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
    }
    const CGFloat grow = m_drawingTool->lineWidth();
    // A negative inset grows the strokes' bounds by one line width on each side, e.g. bounds (10,
    // 10, 50, 20) with width 4 give (6, 6, 58, 28).
    const CGRect r = CGRectInset(m_drawingTool->bounds(), -grow, -grow);
    std::shared_ptr<UIImage> word;
    if (whole && r.size.width > 0 && r.size.height > 0) {
        UIGraphicsBeginImageContextWithOptions(r.size, false, 1);
        // Drawing the whole image shifted back by the rectangle's origin leaves only that
        // rectangle's part in the smaller context.
        whole->drawAtPoint(CGPointMake(-r.origin.x, -r.origin.y));
        word = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
    }
    // The points are cleared even when no image came out, so the next stroke starts a new word.
    m_drawingTool->removeAllPoints();
    setNeedsDisplay();
    if (!word) return;
    // The delegate may remove the pad: keep it alive for the call.
    auto keep = shared_from_this();
    if (auto delegate = m_delegate.lock()) delegate->handWritingInputView(*this, word, r);
}

std::shared_ptr<UITouch> CHandWritingInputView::trackedTouch(const UITouchSet& touches) const {
    auto tracked = m_touch.lock();
    for (const auto& touch : touches)
        if (touch == tracked) return touch;
    return nullptr;
}

void CHandWritingInputView::touchesBegan(const UITouchSet& touches, UIEvent*) {
    // One finger writes; the others add nothing.
    if (m_touch.lock() || touches.empty()) return;
    auto delegate = m_delegate.lock();
    m_shouldStartInput = true;
    if (delegate && delegate->responds(CHandWritingInputViewDelegateOp::ShouldStartInput))
        m_shouldStartInput = delegate->handWritingInputViewShouldStartInput(*this);
    if (!m_shouldStartInput) return;
    m_touch = touches.front();
    cancelInput();
    // Checked before the first point is added, so DidStartInput fires only for the first stroke of
    // an image.
    const bool firstStroke = m_drawingTool->isEmpty();
    m_drawingTool->setInitialPoint(touches.front()->locationInView(this));
    if (firstStroke && delegate &&
        delegate->responds(CHandWritingInputViewDelegateOp::DidStartInput))
        delegate->handWritingInputViewDidStartInput(*this);
}

void CHandWritingInputView::touchesMoved(const UITouchSet& touches, UIEvent*) {
    if (!m_shouldStartInput) return;
    auto touch = trackedTouch(touches);
    if (!touch) return;
    m_drawingTool->moveFromPoint(touch->previousLocationInView(this), touch->locationInView(this));
    setNeedsDisplay();
}

void CHandWritingInputView::endStroke(const UITouchSet& touches) {
    if (!m_shouldStartInput) return;
    auto touch = trackedTouch(touches);
    if (!touch) return;
    // Released so that the next touchesBegan can take a new finger.
    m_touch.reset();
    m_drawingTool->moveFromPoint(touch->previousLocationInView(this), touch->locationInView(this));
    setNeedsDisplay();
    m_timeCount = 0;
    cancelInput();
    // The timer block holds only a weak pointer, so the pad is not kept alive by its own timer,
    // and a tick after the pad is gone stops the timer.
    std::weak_ptr<Object> weakSelf = weak_from_this();
    m_timer = Timer::scheduled(kTickInterval, true, [weakSelf](Timer& timer) {
        auto self = std::static_pointer_cast<CHandWritingInputView>(weakSelf.lock());
        if (!self) {
            timer.invalidate();
            return;
        }
        self->timeCount();
    });
    // The first tick comes at once, so the tenth falls 0.9 s after the stroke.
    auto timer = m_timer;
    timer->fire();
}

void CHandWritingInputView::touchesEnded(const UITouchSet& touches, UIEvent*) {
    endStroke(touches);
}

void CHandWritingInputView::touchesCancelled(const UITouchSet& touches, UIEvent*) {
    endStroke(touches);
}

void CHandWritingInputView::drawRect(CGRect) {
    if (m_drawingTool) m_drawingTool->draw();
}
