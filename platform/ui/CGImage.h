#pragma once
// A bitmap: pixels of premultiplied RGBA, held read-only and shared. Images, layer
// contents and the snapshots of drawing contexts are CGImages. Its size is in pixels;
// UIImage adds the scale that turns pixels into points.

#include <cstdint>
#include <memory>

struct CGImagePixels;

// One pixel, not premultiplied: components 0…255.
struct RGBA8 {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 0;
    friend bool operator==(const RGBA8&, const RGBA8&) = default;
};

class CGImage {
public:
    // Made by the drawing code and the decoders of this library.
    explicit CGImage(std::shared_ptr<CGImagePixels> pixels);
    ~CGImage();
    CGImage(const CGImage&) = delete;
    CGImage& operator=(const CGImage&) = delete;

    int width() const;
    int height() const;
    // The pixel at (x, y) from the top-left; transparent outside the image.
    RGBA8 pixelAt(int x, int y) const;

    const std::shared_ptr<CGImagePixels>& pixels() const { return m_pixels; }

private:
    std::shared_ptr<CGImagePixels> m_pixels;
};

using CGImageRef = std::shared_ptr<const CGImage>;
