#pragma once
// A canvas for finger drawing: touches become strokes of the current tool (pen, brush or
// fog), and everything drawn so far is kept as one image of the canvas's size at scale 1
// (nil until the first stroke ends). An eraser stroke clears pixels of that image.

#include <memory>
#include <string>

#include "CDrawingTool.h"
#include "CDrawingToolBrush.h"
#include "CDrawingToolFog.h"
#include "CDrawingToolPen.h"
#include "OptionalMethods.h"
#include "UIImage.h"
#include "UIView.h"

class CDrawingView;

enum class CDrawingViewDelegateOp { ShouldBeginDrawing, DidBeginDrawing, DidEndDrawing };

class CDrawingViewDelegate : public OptionalMethods<CDrawingViewDelegateOp> {
public:
    // Optional: NO makes the whole touch sequence draw nothing (YES when not answered).
    virtual bool drawingViewShouldBeginDrawing(CDrawingView& /*view*/) { return true; }
    // Optional: the first point of a drawing sequence is placed.
    virtual void drawingViewDidBeginDrawing(CDrawingView& /*view*/) {}
    // Optional: a drawing sequence has gone into the cached image.
    virtual void drawingViewDidEndDrawing(CDrawingView& /*view*/) {}
};

class CDrawingView : public UIView {
public:
    static constexpr int kToolPen = 0;
    static constexpr int kToolBrush = 1;
    static constexpr int kToolFog = 2;

    // Clear background, red, width 10, the brush.
    explicit CDrawingView(CGRect frame = CGRect{});

    std::string className() const override { return "CDrawingView"; }

    const std::shared_ptr<UIColor>& m_toolColor() const { return _toolColor; }
    // Stores the colour and gives it to the current tool.
    void setM_toolColor(std::shared_ptr<UIColor> color);
    float m_toolWidth() const { return _toolWidth; }
    // Stores the width and sets the current tool's line width.
    void setM_toolWidth(float width);
    int m_drawingToolType() const { return _drawingToolType; }
    // 0, 1 and 2 make the pen, the brush or the fog current (any other value keeps the
    // tool); the current tool then takes the width and colour. The eraser state stays with
    // the tool it was set on.
    void setM_drawingToolType(int type);
    const std::shared_ptr<UIImage>& m_image() const { return _image; }
    bool m_bEraser() const { return _bEraser; }
    // Blend mode clear (on) or normal (off) for the current tool.
    void setM_bEraser(bool eraser);
    const std::shared_ptr<CDrawingTool>& curTool() const { return _curTool; }
    bool beginDrawing() const { return _beginDrawing; }
    std::weak_ptr<CDrawingViewDelegate> delegate() const { return _delegate; }
    void setDelegate(std::weak_ptr<CDrawingViewDelegate> delegate) {
        _delegate = std::move(delegate);
    }

    // The cached image with the current stroke drawn over it becomes the cached image.
    void updateCacheImage();

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void drawRect(CGRect rect) override;

private:
    // Ends the sequence: the last segment, the cache, an empty path.
    void finishStroke(const UITouchSet& touches);
    // The finger this canvas follows among the touches; none when it is not there. A
    // second finger on the canvas draws nothing.
    std::shared_ptr<UITouch> trackedTouch(const UITouchSet& touches) const;

    std::shared_ptr<UIColor> _toolColor;
    float _toolWidth = 10;
    int _drawingToolType = kToolBrush;
    std::shared_ptr<UIImage> _image;
    bool _bEraser = false;
    std::shared_ptr<CDrawingToolPen> _pen;
    std::shared_ptr<CDrawingToolBrush> _brush;
    std::shared_ptr<CDrawingToolFog> _fog;
    std::shared_ptr<CDrawingTool> _curTool;
    bool _beginDrawing = false;
    std::weak_ptr<CDrawingViewDelegate> _delegate;
    std::weak_ptr<UITouch> _touch;
};
