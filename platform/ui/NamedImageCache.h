#pragma once
// The bound of the cache behind UIImage::imageNamed. The cache keeps the images last asked
// for within a number of bytes of their pixels; the least recently asked for go first (the
// newest stays even when it alone passes the bound). The application's memory warning
// empties it, as UIImage::clearNamedImageCache does.

#include <cstddef>

inline constexpr size_t kNamedImageCacheBytes = size_t(16) << 20;

// The pixel bytes of the images the cache holds.
size_t NamedImageCacheBytes();
// Changes the bound (tests); images beyond it go at once.
void NamedImageCacheSetLimit(size_t bytes);
