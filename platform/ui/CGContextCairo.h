#pragma once
// Internal to the platform: the cairo objects behind drawing contexts and bitmaps, for
// the renderer and the text drawing code of this library, and for the platform's code that
// draws with cairo itself (the desktop window, PDF pages). Other code uses CGContext.

#include <cairo.h>

#include <memory>

#include "CGContext.h"
#include "CGImage.h"

// The pixels of a CGImage: an image surface (ARGB32, or RGB24 for opaque bitmaps) that
// nobody draws into any more.
struct CGImagePixels {
    cairo_surface_t* surface = nullptr;
    explicit CGImagePixels(cairo_surface_t* s) : surface(s) {}
    ~CGImagePixels() {
        if (surface) cairo_surface_destroy(surface);
    }
    CGImagePixels(const CGImagePixels&) = delete;
    CGImagePixels& operator=(const CGImagePixels&) = delete;
};

// The cairo context a CGContext draws with. Its transform is the context's user space
// (the bitmap scale included). Callers that change cairo state restore it.
cairo_t* cairoOf(CGContext& context);

// The cairo operator of a blend mode.
cairo_operator_t cairoOperator(CGBlendMode mode);

// Sets cairo's source, operator and clipping from the context's state as filling would,
// for code that paints with cairo directly (text). Returns the global alpha to paint with.
double prepareCairoFill(CGContext& context);

// The surface of a bitmap (never null for a CGImage made here).
cairo_surface_t* surfaceOf(const CGImage& image);

// A CGImage taking over a surface reference (the caller gives up its reference).
CGImageRef imageFromSurface(cairo_surface_t* surface);

// The pixels of a bitmap context that is done drawing (made by CGContext::createBitmap), as
// an image, without copying them: the context ends here. For a context that draws into
// something else, a copy (makeImage). Null for none.
CGImageRef takeBitmapImage(std::unique_ptr<CGContext> context);

// A context drawing into an existing cairo context (which it references); the size is
// that of the destination in points and the scale that cairo's transform already applies.
std::unique_ptr<CGContext> contextForCairo(cairo_t* cr, CGSize size, CGFloat scale);
