#pragma once
// Internal to platform/ui: PNG and JPEG bytes to and from bitmaps.

#include <cstddef>
#include <cstdint>

#include "CGImage.h"
#include "Value.h"

// The most pixels an image may have to be decoded, more than any phone camera takes. Larger
// images are refused before any pixel memory is taken: a file of a few hundred bytes can
// declare a picture of gigabytes.
inline constexpr uint64_t kMaxDecodedPixels = 40'000'000;

// A bitmap of PNG or JPEG bytes (told apart by their signatures); null when the bytes are
// neither, too large, truncated or corrupt (a picture is never completed with made-up pixels).
CGImageRef decodeImage(const uint8_t* bytes, size_t size);

// The orientation tag (1…8) of a JPEG's Exif data: how its stored pixels are turned and
// mirrored for showing upright. 1 (as stored) for other bytes, a JPEG without the tag, or a
// tag that cannot be read.
int jpegExifOrientation(const uint8_t* bytes, size_t size);

// Encoded bitmaps; empty on failure. JPEG quality is 0…1; transparent areas come out
// black (the pixels are stored premultiplied).
Data encodePNG(const CGImage& image);
Data encodeJPEG(const CGImage& image, double quality);
