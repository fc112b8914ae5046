#pragma once
// Internal to platform/ui: PNG and JPEG bytes to and from bitmaps.

#include <cstddef>
#include <cstdint>

#include "CGImage.h"
#include "Value.h"

// The largest bitmap side decoded; larger images are refused before any pixel memory is
// taken.
inline constexpr int kMaxDecodedSide = 16384;

// A bitmap of PNG or JPEG bytes (told apart by their signatures); null when the bytes are
// neither, corrupt, or too large.
CGImageRef decodeImage(const uint8_t* bytes, size_t size);

// The orientation tag (1…8) of a JPEG's Exif data: how its stored pixels are turned and
// mirrored for showing upright. 1 (as stored) for other bytes, a JPEG without the tag, or a
// tag that cannot be read.
int jpegExifOrientation(const uint8_t* bytes, size_t size);

// Encoded bitmaps; empty on failure. JPEG quality is 0…1; transparent areas come out
// black (the pixels are stored premultiplied).
Data encodePNG(const CGImage& image);
Data encodeJPEG(const CGImage& image, double quality);
