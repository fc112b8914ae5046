#pragma once
// A drawing context: a destination (a bitmap) with a graphics state (transform, clip,
// colours, line style, blend mode, alpha, shadow) and a current path.
//
// User space is in points with y pointing down and the origin at the top-left, as views
// draw; a bitmap context of scale s maps one point to s pixels. Drawing code may flip the
// transform (translate, then scale (1, −1)) to draw in a y-up frame, as text lines do.
//
// Path points are transformed by the current transform when they are added, so changing
// the transform later does not move them. Filling and stroking consume the current path.
// A context belongs to the thread that draws into it.

#include <memory>
#include <optional>
#include <vector>

#include "CGAffineTransform.h"
#include "CGGradient.h"
#include "CGImage.h"
#include "CGPath.h"
#include "Geometry.h"
#include "UIColor.h"

// How drawn colour combines with what is there: the separable and non-separable blend
// modes, then the Porter-Duff modes (clear, copy, source-in …).
enum class CGBlendMode {
    Normal = 0,
    Multiply = 1,
    Screen = 2,
    Overlay = 3,
    Darken = 4,
    Lighten = 5,
    ColorDodge = 6,
    ColorBurn = 7,
    SoftLight = 8,
    HardLight = 9,
    Difference = 10,
    Exclusion = 11,
    Hue = 12,
    Saturation = 13,
    Color = 14,
    Luminosity = 15,
    // The drawn shape becomes transparent (an eraser).
    Clear = 16,
    Copy = 17,
    // The source, kept only where the destination has alpha (tinting an image).
    SourceIn = 18,
    SourceOut = 19,
    SourceAtop = 20,
    DestinationOver = 21,
    DestinationIn = 22,
    DestinationOut = 23,
    DestinationAtop = 24,
    XOR = 25,
    PlusDarker = 26,
    PlusLighter = 27,
};

enum class CGLineCap { Butt = 0, Round = 1, Square = 2 };
enum class CGLineJoin { Miter = 0, Round = 1, Bevel = 2 };
enum class CGPathDrawingMode { Fill = 0, EOFill = 1, Stroke = 2, FillStroke = 3, EOFillStroke = 4 };

// A recorded shadow (not rasterised).
struct CGShadow {
    CGSize offset;
    CGFloat blur = 0;
    // Null colour: no shadow.
    std::optional<CGColor> color;
};

struct CGContextState;
struct CGContextImpl;

class CGContext {
public:
    // A bitmap of the size in points at the scale: ceil(width × scale) × ceil(height ×
    // scale) pixels, transparent at first; an opaque one starts black and keeps full
    // alpha wherever it is drawn. Null for an empty or non-finite size or scale, or a
    // bitmap over 16384 pixels a side.
    static std::unique_ptr<CGContext> createBitmap(CGSize size, bool opaque, CGFloat scale);

    explicit CGContext(std::unique_ptr<CGContextImpl> impl);
    ~CGContext();
    CGContext(const CGContext&) = delete;
    CGContext& operator=(const CGContext&) = delete;

    // The size in points and the scale of the destination.
    CGSize size() const;
    CGFloat scale() const;
    int pixelWidth() const;
    int pixelHeight() const;
    // A snapshot of the pixels as they are now (CGBitmapContextCreateImage).
    CGImageRef makeImage() const;

    // ---- Graphics state ----
    void saveGState();
    // Unbalanced restores are ignored.
    void restoreGState();

    void setFillColor(const CGColor& color);
    void setStrokeColor(const CGColor& color);
    void setFillColorWithColor(const UIColor& color) { setFillColor(color.cgColor()); }
    void setStrokeColorWithColor(const UIColor& color) { setStrokeColor(color.cgColor()); }
    void setRGBFillColor(CGFloat r, CGFloat g, CGFloat b, CGFloat a) { setFillColor({r, g, b, a}); }
    void setRGBStrokeColor(CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
        setStrokeColor({r, g, b, a});
    }
    CGColor fillColor() const;
    CGColor strokeColor() const;

    void setLineWidth(CGFloat width);
    void setLineCap(CGLineCap cap);
    void setLineJoin(CGLineJoin join);
    void setMiterLimit(CGFloat limit);
    // Dash lengths alternate on/off; an empty list draws solid lines.
    void setLineDash(CGFloat phase, const std::vector<CGFloat>& lengths);
    CGFloat lineWidth() const;
    CGLineCap lineCap() const;
    CGLineJoin lineJoin() const;

    void setBlendMode(CGBlendMode mode);
    CGBlendMode blendMode() const;
    // A global alpha multiplying everything drawn, 0…1.
    void setAlpha(CGFloat alpha);
    CGFloat alpha() const;
    void setShouldAntialias(bool antialias);

    // Shadows are recorded in the state only.
    void setShadow(CGSize offset, CGFloat blur);
    void setShadowWithColor(CGSize offset, CGFloat blur, std::optional<CGColor> color);
    const CGShadow& shadow() const;

    // ---- Transform ----
    void translateCTM(CGFloat tx, CGFloat ty);
    void scaleCTM(CGFloat sx, CGFloat sy);
    void rotateCTM(CGFloat angle);
    void concatCTM(const CGAffineTransform& transform);
    // From user space to the context's base space (points, y down; the scale of a bitmap
    // is not part of it).
    CGAffineTransform getCTM() const;

    // ---- Clipping ----
    void clipToRect(const CGRect& rect);
    void clipToRects(const std::vector<CGRect>& rects);
    // Clips to the current path (non-zero / even-odd) and consumes it.
    void clip();
    void eoClip();
    // The clip's bounding box in user space.
    CGRect clipBoundingBox() const;

    // ---- Path ----
    void beginPath();
    void moveToPoint(CGFloat x, CGFloat y);
    void addLineToPoint(CGFloat x, CGFloat y);
    void addQuadCurveToPoint(CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y);
    void addCurveToPoint(CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x,
                         CGFloat y);
    // As CGPath::addArc (clockwise speaks of a y-up plane).
    void addArc(CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                bool clockwise);
    void addArcToPoint(CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius);
    void addRect(const CGRect& rect);
    void addEllipseInRect(const CGRect& rect);
    void addPath(const CGPath& path);
    void closePath();
    bool isPathEmpty() const;
    // The current point in user space; zero without a path.
    CGPoint getPathCurrentPoint() const;
    // Bounding box of the current path in user space; null when empty.
    CGRect getPathBoundingBox() const;

    // ---- Painting ----
    void fillPath();
    void eoFillPath();
    void strokePath();
    void drawPath(CGPathDrawingMode mode);
    void fillRect(const CGRect& rect);
    void fillRects(const std::vector<CGRect>& rects);
    void strokeRect(const CGRect& rect);
    void strokeRectWithWidth(const CGRect& rect, CGFloat width);
    void fillEllipseInRect(const CGRect& rect);
    void strokeEllipseInRect(const CGRect& rect);
    // Lines between points 0–1, 2–3, …
    void strokeLineSegments(const std::vector<CGPoint>& points);
    // Makes the rectangle transparent, whatever the blend mode.
    void clearRect(const CGRect& rect);

    // Paints the clip area with the gradient (the current path is left alone). A linear
    // gradient runs along start→end; a radial one between the circles (startCenter,
    // startRadius) and (endCenter, endRadius).
    void drawLinearGradient(const CGGradient& gradient, CGPoint start, CGPoint end,
                            unsigned options);
    void drawRadialGradient(const CGGradient& gradient, CGPoint startCenter, CGFloat startRadius,
                            CGPoint endCenter, CGFloat endRadius, unsigned options);

    // Draws the image stretched into the rectangle as the platform's image drawing does
    // in its y-up frame: image row 0 along the rectangle's maximum y (so in a y-down
    // context the image shows upside down unless the caller flips). Honours blend mode,
    // alpha and clip.
    void drawImage(const CGRect& rect, const CGImage& image);
    // The same with image row 0 along the rectangle's minimum y: upright in a y-down
    // context, as views and UIImage draw.
    void drawImageUpright(const CGRect& rect, const CGImage& image);

    // ---- Text position (for CTLine::draw and CTRun::draw) ----
    // Not part of the saved state.
    void setTextPosition(CGFloat x, CGFloat y);
    CGPoint getTextPosition() const;
    void setTextMatrix(const CGAffineTransform& matrix);
    CGAffineTransform getTextMatrix() const;

    CGContextImpl& impl() { return *m_impl; }

private:
    CGContextState& state();
    const CGContextState& state() const;

    std::unique_ptr<CGContextImpl> m_impl;
};
