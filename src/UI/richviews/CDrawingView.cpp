/*
 * Turns one finger's touch sequence into a stroke of the current tool, and folds each finished
 * stroke into a cached image. touchesBegan asks the delegate, remembers the finger weakly and
 * starts the tool's path. touchesMoved adds segments and asks for a redraw. Ended or cancelled
 * adds a last segment, draws cache plus stroke into a new image and empties the path. drawRect
 * shows the cached image under the stroke in progress, so only the live stroke is stroked again
 * each frame. Each kind of tool is created once and kept across switches.
 */
#include "CDrawingView.h"

#include "UIGraphics.h"
#include "UITouch.h"

CDrawingView::CDrawingView(CGRect frame) : UIView(frame) {
    setBackgroundColor(UIColor::clearColor());
    _toolColor = UIColor::redColor();
    _toolWidth = 10;
    // Runs after the colour and width are set, so the brush it creates picks up red and width 10
    // through the setters below.
    setM_drawingToolType(kToolBrush);
}

void CDrawingView::setM_toolColor(std::shared_ptr<UIColor> color) {
    _toolColor = std::move(color);
    // The colour is stored even with no tool, and reaches whichever tool setM_drawingToolType
    // later makes current.
    if (_curTool) _curTool->setM_toolColor(_toolColor);
}

void CDrawingView::setM_toolWidth(float width) {
    _toolWidth = width;
    // Applied as the path's line width; the tool's own width field is not touched.
    if (_curTool) _curTool->setLineWidth(width);
}

void CDrawingView::setM_drawingToolType(int type) {
    _drawingToolType = type;
    switch (type) {
        case kToolPen:
            // Created once and reused, so switching back finds the same tool with the blend mode
            // it was left with.
            if (!_pen) _pen = std::make_shared<CDrawingToolPen>();
            _curTool = _pen;
            break;
        case kToolBrush:
            if (!_brush) _brush = std::make_shared<CDrawingToolBrush>();
            _curTool = _brush;
            break;
        case kToolFog:
            if (!_fog) _fog = std::make_shared<CDrawingToolFog>();
            _curTool = _fog;
            break;
        default:
            break;
    }
    // Re-applies the view's width and colour so a new or reused tool matches the latest settings;
    // the blend mode is not re-applied.
    setM_toolWidth(_toolWidth);
    setM_toolColor(_toolColor);
}

void CDrawingView::setM_bEraser(bool eraser) {
    _bEraser = eraser;
    if (_curTool)
        _curTool->setM_blendMode(eraser ? CDrawingTool::kBlendModeClear
                                        : CDrawingTool::kBlendModeNormal);
}

void CDrawingView::updateCacheImage() {
    const CGSize size = bounds().size;
    // A zero-sized canvas makes no image, and finishStroke then empties the path, so that stroke
    // is lost.
    if (size.width <= 0 || size.height <= 0) return;
    // Not opaque, so a clear-mode stroke leaves transparent pixels; scale 1 gives one pixel per
    // point.
    UIGraphicsBeginImageContextWithOptions(size, false, 1);
    // The previous image goes first and the stroke over it, so an eraser stroke removes pixels of
    // earlier strokes.
    if (_image) _image->drawAtPoint(CGPointZero);
    if (_curTool) _curTool->draw();
    _image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
}

std::shared_ptr<UITouch> CDrawingView::trackedTouch(const UITouchSet& touches) const {
    // Matching is by pointer identity with the remembered finger; once that touch is destroyed,
    // nothing matches.
    auto tracked = _touch.lock();
    for (const auto& touch : touches)
        if (touch == tracked) return touch;
    return nullptr;
}

void CDrawingView::touchesBegan(const UITouchSet& touches, UIEvent*) {
    // A finger already draws: the others add nothing.
    if (_touch.lock() || touches.empty()) return;
    auto delegate = _delegate.lock();
    // Yes by default, so a delegate that does not answer still lets drawing start; a refusal holds
    // for the whole sequence, since moved and ended check this flag.
    _beginDrawing = true;
    if (delegate && delegate->responds(CDrawingViewDelegateOp::ShouldBeginDrawing))
        _beginDrawing = delegate->drawingViewShouldBeginDrawing(*this);
    if (!_beginDrawing) return;
    // Only the first touch of the set is followed.
    _touch = touches.front();
    // Drops any path left in the tool before starting at the finger.
    _curTool->removeAllPoints();
    _curTool->setInitialPoint(touches.front()->locationInView(this));
    if (delegate && delegate->responds(CDrawingViewDelegateOp::DidBeginDrawing))
        delegate->drawingViewDidBeginDrawing(*this);
}

void CDrawingView::touchesMoved(const UITouchSet& touches, UIEvent*) {
    if (!_beginDrawing) return;
    auto touch = trackedTouch(touches);
    if (!touch) return;
    // Only the path grows here; the cache is updated once at the end, and drawRect draws the path
    // over it meanwhile.
    _curTool->moveFromPoint(touch->previousLocationInView(this), touch->locationInView(this));
    setNeedsDisplay();
}

void CDrawingView::finishStroke(const UITouchSet& touches) {
    if (!_beginDrawing) return;
    auto touch = trackedTouch(touches);
    if (!touch) return;
    // Frees the canvas for the next finger's touchesBegan.
    _touch.reset();
    _curTool->moveFromPoint(touch->previousLocationInView(this), touch->locationInView(this));
    updateCacheImage();
    // Emptying the path after caching stops drawRect from drawing the stroke twice, once in the
    // image and once live.
    _curTool->removeAllPoints();
    setNeedsDisplay();
    auto delegate = _delegate.lock();
    if (delegate && delegate->responds(CDrawingViewDelegateOp::DidEndDrawing))
        delegate->drawingViewDidEndDrawing(*this);
}

void CDrawingView::touchesEnded(const UITouchSet& touches, UIEvent*) {
    finishStroke(touches);
}

// A cancelled sequence is kept in the image like an ended one.
void CDrawingView::touchesCancelled(const UITouchSet& touches, UIEvent*) {
    finishStroke(touches);
}

void CDrawingView::drawRect(CGRect) {
    // The cache is stretched to the bounds, so after a resize the older strokes scale with the
    // view.
    if (_image) _image->drawInRect(bounds());
    if (_curTool) _curTool->draw();
}
