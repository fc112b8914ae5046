#include "UIImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <mutex>
#include <set>

#include "CGContextCairo.h"
#include "ImageCodec.h"
#include "NamedImageCache.h"
#include "NotificationCenter.h"
#include "UIApplication.h"
#include "UIGraphics.h"

namespace {

// Files larger than this are not images the system shows.
constexpr std::uintmax_t kMaxImageFileSize = 64u << 20;

// The named images last asked for, bounded by the bytes of their pixels (the least recently
// asked for go first); emptied on the application's memory warning. Views keep the images
// they show, so dropping one costs at most a new read of its file.
struct NamedImageCache {
    struct Entry {
        std::shared_ptr<UIImage> image;
        std::list<std::string>::iterator use;
        size_t bytes = 0;
    };
    std::mutex mutex;
    std::map<std::string, Entry, std::less<>> images;
    std::list<std::string> uses;  // most recently asked for first
    size_t bytes = 0;
    size_t byteLimit = kNamedImageCacheBytes;
    // Names looked for in vain: screens ask for the same missing picture at every layout,
    // and each look costs four file system probes. Bounded, since names can come from forms.
    std::set<std::string, std::less<>> missing;
    static constexpr size_t kMaxMissing = 1024;
};

NamedImageCache& namedImageCache() {
    static NamedImageCache* cache = [] {
        auto* made = new NamedImageCache;
        NotificationCenter::defaultCenter().addObserver(
            made, [](const Notification&) { UIImage::clearNamedImageCache(); },
            UIApplicationDidReceiveMemoryWarningNotification);
        return made;
    }();
    return *cache;
}

size_t namedImageBytes(const UIImage& image) {
    const auto& pixels = image.cgImage();
    return pixels ? size_t(pixels->width()) * size_t(pixels->height()) * 4 : 0;
}

// Drops the least recently asked for images beyond the bound, keeping the newest. Under the
// cache's lock.
void trimNamedImages(NamedImageCache& cache) {
    while (cache.uses.size() > 1 && cache.bytes > cache.byteLimit) {
        auto oldest = cache.images.find(cache.uses.back());
        cache.bytes -= oldest->second.bytes;
        cache.images.erase(oldest);
        cache.uses.pop_back();
    }
}

bool readFile(const std::filesystem::path& path, Data& out) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxImageFileSize) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
    return static_cast<size_t>(in.gcount()) == out.size();
}

// "name@2x.png" is a scale-2 file.
CGFloat scaleOfFileName(const std::filesystem::path& path) {
    const std::string stem = path.stem().string();
    return stem.size() >= 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0 ? 2 : 1;
}

// The orientation a JPEG's Exif data gives its pixels (Up for anything else).
UIImageOrientation orientationOfBytes(const Data& bytes) {
    switch (jpegExifOrientation(bytes.data(), bytes.size())) {
        case 2:
            return UIImageOrientation::UpMirrored;
        case 3:
            return UIImageOrientation::Down;
        case 4:
            return UIImageOrientation::DownMirrored;
        case 5:
            return UIImageOrientation::LeftMirrored;
        case 6:
            return UIImageOrientation::Right;
        case 7:
            return UIImageOrientation::RightMirrored;
        case 8:
            return UIImageOrientation::Left;
        default:
            return UIImageOrientation::Up;
    }
}

std::shared_ptr<UIImage> imageOfBytes(const Data& bytes, CGFloat scale) {
    CGImageRef image = decodeImage(bytes.data(), bytes.size());
    if (!image) return nullptr;
    return UIImage::imageWithCGImage(std::move(image), scale, orientationOfBytes(bytes));
}

std::shared_ptr<UIImage> loadFile(const std::filesystem::path& path) {
    Data bytes;
    if (!readFile(path, bytes)) return nullptr;
    return imageOfBytes(bytes, scaleOfFileName(path));
}

// Where the stored pixels go when an image of an orientation is shown upright in `dest`:
// the unit square of the bitmap (u right, v down) onto the rectangle.
CGAffineTransform orientedPlacement(UIImageOrientation orientation, const CGRect& dest) {
    // p = pu·u + pv·v + e and q = qu·u + qv·v + f, in the unit square of the rectangle.
    double pu = 1, pv = 0, e = 0, qu = 0, qv = 1, f = 0;
    switch (orientation) {
        case UIImageOrientation::Up:
            break;
        case UIImageOrientation::Down:
            pu = -1, e = 1, qv = -1, f = 1;
            break;
        case UIImageOrientation::Right:
            pu = 0, pv = -1, e = 1, qu = 1, qv = 0;
            break;
        case UIImageOrientation::Left:
            pu = 0, pv = 1, qu = -1, qv = 0, f = 1;
            break;
        case UIImageOrientation::UpMirrored:
            pu = -1, e = 1;
            break;
        case UIImageOrientation::DownMirrored:
            qv = -1, f = 1;
            break;
        case UIImageOrientation::LeftMirrored:
            pu = 0, pv = 1, qu = 1, qv = 0;
            break;
        case UIImageOrientation::RightMirrored:
            pu = 0, pv = -1, e = 1, qu = -1, qv = 0, f = 1;
            break;
    }
    const double w = dest.size.width, h = dest.size.height;
    return CGAffineTransform{
        w * pu, h * qu, w * pv, h * qv, dest.origin.x + w * e, dest.origin.y + h * f};
}

// The source rectangle of a bitmap (pixels) drawn into a destination rectangle (points),
// stretched, or tiled at the image's scale.
void paintSlice(cairo_t* cr, cairo_surface_t* surface, double sx, double sy, double sw, double sh,
                const CGRect& dest, bool tile, CGFloat scale, CGFloat alpha) {
    if (sw <= 0 || sh <= 0 || dest.size.width <= 0 || dest.size.height <= 0) return;
    cairo_surface_t* slice = cairo_surface_create_for_rectangle(surface, sx, sy, sw, sh);
    cairo_save(cr);
    cairo_rectangle(cr, dest.origin.x, dest.origin.y, dest.size.width, dest.size.height);
    cairo_clip(cr);
    cairo_translate(cr, dest.origin.x, dest.origin.y);
    if (tile)
        cairo_scale(cr, 1 / scale, 1 / scale);
    else
        cairo_scale(cr, dest.size.width / sw, dest.size.height / sh);
    cairo_set_source_surface(cr, slice, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), tile ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
    // Repeats take exact pixels: a smoothing filter would blend each tile's edge with the
    // opposite edge of the slice.
    cairo_pattern_set_filter(cairo_get_source(cr), tile ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_surface_destroy(slice);
}

// Cap sizes along one axis for a destination extent: caps that do not fit shrink in
// proportion, leaving no middle.
void fitCaps(CGFloat first, CGFloat last, CGFloat extent, CGFloat& outFirst, CGFloat& outLast) {
    if (first + last > extent && first + last > 0) {
        outFirst = first * extent / (first + last);
        outLast = extent - outFirst;
    } else {
        outFirst = first;
        outLast = last;
    }
}

}  // namespace

UIImage::UIImage(PassKey, CGImageRef image, CGFloat scale, UIImageOrientation orientation)
    : m_image(std::move(image)),
      m_scale(scale > 0 && std::isfinite(scale) ? scale : 1),
      m_orientation(orientation) {}

std::string UIImage::namedImageDirectory() {
    const char* bundle = std::getenv("OBRIN_BUNDLE");
    const std::filesystem::path root = bundle && *bundle ? bundle : "resources";
    return (root / "images").string();
}

std::shared_ptr<UIImage> UIImage::imageNamed(std::string_view name) {
    NamedImageCache& cache = namedImageCache();
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        auto it = cache.images.find(name);
        if (it != cache.images.end()) {
            cache.uses.splice(cache.uses.begin(), cache.uses, it->second.use);
            return it->second.image;
        }
        if (cache.missing.contains(name)) return emptyImage();
    }
    if (name.empty()) return emptyImage();
    std::filesystem::path file(name);
    std::string extension = file.extension().string();
    std::string base = (file.parent_path() / file.stem()).string();
    if (extension.empty()) extension = ".png";
    const bool hasScaleSuffix = base.size() >= 3 && base.compare(base.size() - 3, 3, "@2x") == 0;

    const std::filesystem::path directory = namedImageDirectory();
    std::vector<std::filesystem::path> candidates;
    for (const auto& folder : {directory, directory.parent_path()}) {
        if (!hasScaleSuffix) candidates.push_back(folder / (base + "@2x" + extension));
        candidates.push_back(folder / (base + extension));
    }
    std::shared_ptr<UIImage> image;
    for (const auto& candidate : candidates)
        if ((image = loadFile(candidate))) break;
    if (!image) {
        std::lock_guard<std::mutex> lock(cache.mutex);
        if (cache.missing.size() >= NamedImageCache::kMaxMissing) cache.missing.clear();
        cache.missing.emplace(name);
        return emptyImage();
    }

    std::lock_guard<std::mutex> lock(cache.mutex);
    // Another thread may have loaded the same name meanwhile: keep the first.
    auto [it, inserted] = cache.images.try_emplace(std::string(name));
    if (!inserted) return it->second.image;
    cache.uses.push_front(it->first);
    it->second = {image, cache.uses.begin(), namedImageBytes(*image)};
    cache.bytes += it->second.bytes;
    trimNamedImages(cache);
    return image;
}

void UIImage::clearNamedImageCache() {
    NamedImageCache& cache = namedImageCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.images.clear();
    cache.uses.clear();
    cache.bytes = 0;
    cache.missing.clear();
}

size_t NamedImageCacheBytes() {
    NamedImageCache& cache = namedImageCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return cache.bytes;
}

void NamedImageCacheSetLimit(size_t bytes) {
    NamedImageCache& cache = namedImageCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.byteLimit = bytes;
    trimNamedImages(cache);
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::string& path) {
    if (path.empty()) return nullptr;
    return loadFile(path);
}

std::shared_ptr<UIImage> UIImage::imageWithData(const Data& data, CGFloat scale) {
    return imageOfBytes(data, scale);
}

std::shared_ptr<UIImage> UIImage::imageWithCGImage(CGImageRef image, CGFloat scale,
                                                   UIImageOrientation orientation) {
    if (!image) return nullptr;
    return std::make_shared<UIImage>(PassKey{}, std::move(image), scale, orientation);
}

std::shared_ptr<UIImage> UIImage::emptyImage() {
    return std::make_shared<UIImage>(PassKey{}, nullptr, 1, UIImageOrientation::Up);
}

CGSize UIImage::size() const {
    if (!m_image) return {};
    CGSize size{m_image->width() / m_scale, m_image->height() / m_scale};
    switch (m_orientation) {
        case UIImageOrientation::Left:
        case UIImageOrientation::Right:
        case UIImageOrientation::LeftMirrored:
        case UIImageOrientation::RightMirrored:
            std::swap(size.width, size.height);
            break;
        default:
            break;
    }
    return size;
}

std::shared_ptr<UIImage> UIImage::resizableImageWithCapInsets(const UIEdgeInsets& capInsets) const {
    return resizableImageWithCapInsets(capInsets, UIImageResizingMode::Tile);
}

std::shared_ptr<UIImage> UIImage::resizableImageWithCapInsets(const UIEdgeInsets& capInsets,
                                                              UIImageResizingMode mode) const {
    auto copy = std::make_shared<UIImage>(PassKey{}, m_image, m_scale, m_orientation);
    // Caps are kept within the image: negative or non-finite caps count as 0, and caps
    // that together exceed a side shrink to it.
    auto valid = [](CGFloat v) { return std::isfinite(v) && v > 0 ? v : 0; };
    const CGSize size = this->size();
    UIEdgeInsets caps{valid(capInsets.top), valid(capInsets.left), valid(capInsets.bottom),
                      valid(capInsets.right)};
    fitCaps(caps.left, caps.right, size.width, caps.left, caps.right);
    fitCaps(caps.top, caps.bottom, size.height, caps.top, caps.bottom);
    copy->m_capInsets = caps;
    copy->m_resizingMode = mode;
    copy->m_resizable = true;
    return copy;
}

std::shared_ptr<UIImage> UIImage::stretchableImageWithLeftCapWidth(int leftCapWidth,
                                                                   int topCapHeight) const {
    const CGSize size = this->size();
    const CGFloat left = std::clamp<CGFloat>(leftCapWidth, 0, size.width);
    const CGFloat top = std::clamp<CGFloat>(topCapHeight, 0, size.height);
    // The middle is the one point after the left (top) cap; a cap of 0 stretches the whole
    // image in that direction.
    const CGFloat right = left > 0 ? std::max<CGFloat>(size.width - left - 1, 0) : 0;
    const CGFloat bottom = top > 0 ? std::max<CGFloat>(size.height - top - 1, 0) : 0;
    return resizableImageWithCapInsets({top, left, bottom, right}, UIImageResizingMode::Stretch);
}

void UIImage::drawInContext(CGContext& context, const CGRect& rect) const {
    if (!m_image || !std::isfinite(rect.origin.x) || !std::isfinite(rect.origin.y) ||
        !std::isfinite(rect.size.width) || !std::isfinite(rect.size.height))
        return;
    const CGRect dest = CGRectStandardize(rect);
    if (CGRectIsEmpty(dest)) return;
    if (!m_resizable) {
        if (m_orientation == UIImageOrientation::Up) {
            context.drawImageUpright(dest, *m_image);
            return;
        }
        context.saveGState();
        context.concatCTM(orientedPlacement(m_orientation, dest));
        context.drawImageUpright(CGRectMake(0, 0, 1, 1), *m_image);
        context.restoreGState();
        return;
    }

    const UIEdgeInsets& caps = m_capInsets;
    cairo_t* cr = cairoOf(context);
    cairo_surface_t* surface = surfaceOf(*m_image);
    const CGSize size = this->size();
    // Source edges in pixels, destination edges in points.
    const double sx[4] = {0, caps.left * m_scale, (size.width - caps.right) * m_scale,
                          static_cast<double>(m_image->width())};
    const double sy[4] = {0, caps.top * m_scale, (size.height - caps.bottom) * m_scale,
                          static_cast<double>(m_image->height())};
    CGFloat left, right, top, bottom;
    fitCaps(caps.left, caps.right, dest.size.width, left, right);
    fitCaps(caps.top, caps.bottom, dest.size.height, top, bottom);
    const double dx[4] = {dest.origin.x, dest.origin.x + left,
                          dest.origin.x + dest.size.width - right, dest.origin.x + dest.size.width};
    const double dy[4] = {dest.origin.y, dest.origin.y + top,
                          dest.origin.y + dest.size.height - bottom,
                          dest.origin.y + dest.size.height};
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_new_path(cr);
    cairo_save(cr);
    // Slices meet exactly on shared edges; without antialiasing of the clips no seam
    // shows between them.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, cairoOperator(context.blendMode()));
    // Caps that meet leave a middle of no pixels: it stretches the one pixel line where they
    // meet, so an image resizable about its centre fills any size.
    auto middle = [](const double(&edges)[4], int index, double& from, double& extent) {
        from = edges[index];
        extent = edges[index + 1] - edges[index];
        if (index == 1 && extent <= 0 && edges[3] > 0) {
            from = std::clamp(edges[1], 0.0, edges[3] - 1);
            extent = 1;
        }
    };
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Corners keep their size; the middles stretch (or tile).
            const bool tile = m_resizingMode == UIImageResizingMode::Tile && (i == 1 || j == 1);
            double x, y, w, h;
            middle(sx, i, x, w);
            middle(sy, j, y, h);
            paintSlice(cr, surface, x, y, w, h,
                       CGRectMake(dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]), tile,
                       m_scale, context.alpha());
        }
    cairo_restore(cr);
    if (path->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, path);
    cairo_path_destroy(path);
}

void UIImage::drawInRect(const CGRect& rect) const {
    drawInRect(rect, CGBlendMode::Normal, 1);
}

void UIImage::drawInRect(const CGRect& rect, CGBlendMode blendMode, CGFloat alpha) const {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    context->saveGState();
    context->setBlendMode(blendMode);
    context->setAlpha(alpha);
    drawInContext(*context, rect);
    context->restoreGState();
}

void UIImage::drawAtPoint(CGPoint point) const {
    drawInRect({point, size()});
}

void UIImage::drawAtPoint(CGPoint point, CGBlendMode blendMode, CGFloat alpha) const {
    drawInRect({point, size()}, blendMode, alpha);
}

RGBA8 UIImage::pixelAt(int x, int y) const {
    return m_image ? m_image->pixelAt(x, y) : RGBA8{};
}

bool UIImage::writePNG(const std::string& path) const {
    if (!m_image) return false;
    const Data bytes = encodePNG(*m_image);
    if (bytes.empty()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

std::string UIImage::description() const {
    const CGSize s = size();
    char buf[128];
    std::snprintf(buf, sizeof buf, "<UIImage: %gx%g @%gx%s>", s.width, s.height, m_scale,
                  m_resizable ? " resizable" : "");
    return buf;
}

Data UIImagePNGRepresentation(const UIImage& image) {
    return image.cgImage() ? encodePNG(*image.cgImage()) : Data{};
}

Data UIImageJPEGRepresentation(const UIImage& image, CGFloat compressionQuality) {
    return image.cgImage() ? encodeJPEG(*image.cgImage(), compressionQuality) : Data{};
}
