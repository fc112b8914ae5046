/*
 * Reads an image's pixel size and single pixels from the cairo image surface it shares, and wraps
 * surfaces handed over by the drawing code as images. pixelAt reads one 32-bit word per pixel and
 * turns cairo's premultiplied storage back into plain components.
 */
#include "CGImage.h"

#include <algorithm>

#include "CGContextCairo.h"

CGImage::CGImage(std::shared_ptr<CGImagePixels> pixels) : m_pixels(std::move(pixels)) {}

CGImage::~CGImage() = default;

int CGImage::width() const {
    return cairo_image_surface_get_width(m_pixels->surface);
}

int CGImage::height() const {
    return cairo_image_surface_get_height(m_pixels->surface);
}

RGBA8 CGImage::pixelAt(int x, int y) const {
    cairo_surface_t* surface = m_pixels->surface;
    if (x < 0 || y < 0 || x >= width() || y >= height()) return {};
    // The flush makes sure pending cairo drawing has reached the memory read below.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint32_t pixel = *reinterpret_cast<const uint32_t*>(
        data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4);
    // RGB24 pixels leave the top byte unused, so their alpha is taken as 255.
    const bool hasAlpha = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
    const unsigned a = hasAlpha ? (pixel >> 24) & 0xff : 255;
    unsigned r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
    if (a == 0) return {0, 0, 0, 0};
    if (a < 255) {
        // Stored premultiplied: divide the alpha back out, rounding to nearest.
        r = std::min(255u, (r * 255 + a / 2) / a);
        g = std::min(255u, (g * 255 + a / 2) / a);
        b = std::min(255u, (b * 255 + a / 2) / a);
    }
    return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
            static_cast<uint8_t>(a)};
}

cairo_surface_t* surfaceOf(const CGImage& image) {
    return image.pixels()->surface;
}

CGImageRef imageFromSurface(cairo_surface_t* surface) {
    if (!surface) return nullptr;
    // The caller has given up its reference, so a surface in an error state is destroyed here and
    // no image is made.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::make_shared<const CGImage>(std::make_shared<CGImagePixels>(surface));
}
