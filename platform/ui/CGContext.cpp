#include "CGContext.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>

#include "CGContextCairo.h"
#include "NotificationCenter.h"
#include "PathGeometry.h"
#include "UIApplication.h"

// The part of the graphics state cairo does not keep for us: cairo keeps the transform,
// clip and line style (saved and restored with cairo_save / cairo_restore); colours,
// alpha, blend mode and shadow live here, on a stack restored alongside.
struct CGContextState {
    CGColor fill{0, 0, 0, 1};
    CGColor stroke{0, 0, 0, 1};
    CGFloat alpha = 1;
    CGBlendMode blendMode = CGBlendMode::Normal;
    CGShadow shadow;
};

struct CGContextImpl {
    cairo_t* cr = nullptr;
    // True for a bitmap made by createBitmap, whose surface nobody else draws into: its
    // pixels may be handed to an image whole (takeBitmapImage).
    bool ownsBitmap = false;
    CGSize size;
    CGFloat scale = 1;
    // Device transform of the base space (points): the bitmap scale, or whatever the
    // caller's cairo context had when it was wrapped.
    cairo_matrix_t base;
    std::vector<CGContextState> states{CGContextState{}};
    CGPoint textPosition;
    CGAffineTransform textMatrix;

    ~CGContextImpl() {
        if (cr) cairo_destroy(cr);
    }
};

namespace {

constexpr int kMaxBitmapSide = 16384;

// Where the pixels of a bitmap come from, and why.
//
// Bitmaps below kPooledBytes (a label, an icon, a cell's drawing) come from the heap, as
// cairo allocates them. Larger ones (a screen's drawing at 2x is 2.4 MB) are blocks mapped
// from the system, each of its own, for two reasons that pull apart:
// - Memory: a large bitmap let go of must give its pages back. From the heap it left holes
//   that kept the resident set up, and the demo tour grew by tens of MiB a pass. So a block
//   beyond the pool's bound is unmapped at once, and the pool empties on a memory warning.
// - Speed: fresh pages cost a fault and a zeroing by the kernel each, 600 of them for a
//   screen; mapping a new block for every frame, snapshot and full-screen layer made a
//   frame of 200 views five times slower than its drawing and put half of the demo tour's
//   time in the kernel. So a block let go of is kept (up to kPoolBytes, the most recently
//   given back first) and the next bitmap of the same byte length takes it, cleared.
// A bitmap that only holds pixels for a moment (a frame, a snapshot) thus reuses the
// previous one's block. Bitmaps that live on (a layer's drawing) are handed to their image
// whole (takeBitmapImage) instead of being copied.
constexpr size_t kPooledBytes = 128 * 1024;
constexpr size_t kPoolBytes = 16u << 20;

class PixelPool {
public:
    static PixelPool& shared() {
        static PixelPool* pool = [] {
            auto* made = new PixelPool;
            NotificationCenter::defaultCenter().addObserver(
                made, [made](const Notification&) { made->drain(); },
                UIApplicationDidReceiveMemoryWarningNotification);
            return made;
        }();
        return *pool;
    }

    // A block of the length (a multiple of the page size), cleared to zero; null when the
    // system refuses one.
    void* take(size_t length) {
        void* address = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (auto it = m_free.rbegin(); it != m_free.rend(); ++it) {
                if (it->length != length) continue;
                address = it->address;
                m_freeBytes -= length;
                m_free.erase(std::next(it).base());
                break;
            }
        }
        // A kept block is cleared here, which costs far less than the kernel's faulting in
        // and zeroing fresh pages one at a time.
        if (address) return std::memset(address, 0, length);
        address = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return address == MAP_FAILED ? nullptr : address;
    }

    // Keeps the block for the next bitmap of its length, dropping the oldest kept blocks
    // beyond the bound.
    void give(void* address, size_t length) {
        if (length > kPoolBytes) {
            munmap(address, length);
            return;
        }
        std::vector<Block> dropped;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_free.push_back(Block{address, length});
            m_freeBytes += length;
            while (m_freeBytes > kPoolBytes) {
                dropped.push_back(m_free.front());
                m_freeBytes -= m_free.front().length;
                m_free.erase(m_free.begin());
            }
        }
        for (const Block& block : dropped) munmap(block.address, block.length);
    }

    void drain() {
        std::vector<Block> dropped;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            dropped.swap(m_free);
            m_freeBytes = 0;
        }
        for (const Block& block : dropped) munmap(block.address, block.length);
    }

private:
    struct Block {
        void* address;
        size_t length;
    };
    std::mutex m_mutex;
    std::vector<Block> m_free;  // the most recently given back last
    size_t m_freeBytes = 0;
};

const cairo_user_data_key_t kBlockKey{};

struct PooledBlock {
    void* address;
    size_t length;
};

void giveBackWhenDestroyed(void* data) {
    auto* block = static_cast<PooledBlock*>(data);
    PixelPool::shared().give(block->address, block->length);
    delete block;
}

// An image surface of the format and pixel size, cleared: from the pool when it is large,
// from cairo otherwise. Check its status.
cairo_surface_t* createSurface(cairo_format_t format, int width, int height) {
    const int stride = cairo_format_stride_for_width(format, width);
    const size_t bytes = stride > 0 ? static_cast<size_t>(stride) * static_cast<size_t>(height) : 0;
    if (bytes < kPooledBytes) return cairo_image_surface_create(format, width, height);
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t length = (bytes + page - 1) / page * page;
    void* address = PixelPool::shared().take(length);
    if (!address) return cairo_image_surface_create(format, width, height);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(address), format, width, height, stride);
    auto* block = new PooledBlock{address, length};
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &kBlockKey, block, giveBackWhenDestroyed) !=
            CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        giveBackWhenDestroyed(block);
        return cairo_image_surface_create(format, width, height);
    }
    return surface;
}

double clampUnit(CGFloat v) {
    if (std::isnan(v)) return 0;
    return std::clamp(v, 0.0, 1.0);
}

}  // namespace

cairo_operator_t cairoOperator(CGBlendMode mode) {
    switch (mode) {
        case CGBlendMode::Normal:
            return CAIRO_OPERATOR_OVER;
        case CGBlendMode::Multiply:
            return CAIRO_OPERATOR_MULTIPLY;
        case CGBlendMode::Screen:
            return CAIRO_OPERATOR_SCREEN;
        case CGBlendMode::Overlay:
            return CAIRO_OPERATOR_OVERLAY;
        case CGBlendMode::Darken:
            return CAIRO_OPERATOR_DARKEN;
        case CGBlendMode::Lighten:
            return CAIRO_OPERATOR_LIGHTEN;
        case CGBlendMode::ColorDodge:
            return CAIRO_OPERATOR_COLOR_DODGE;
        case CGBlendMode::ColorBurn:
            return CAIRO_OPERATOR_COLOR_BURN;
        case CGBlendMode::SoftLight:
            return CAIRO_OPERATOR_SOFT_LIGHT;
        case CGBlendMode::HardLight:
            return CAIRO_OPERATOR_HARD_LIGHT;
        case CGBlendMode::Difference:
            return CAIRO_OPERATOR_DIFFERENCE;
        case CGBlendMode::Exclusion:
            return CAIRO_OPERATOR_EXCLUSION;
        case CGBlendMode::Hue:
            return CAIRO_OPERATOR_HSL_HUE;
        case CGBlendMode::Saturation:
            return CAIRO_OPERATOR_HSL_SATURATION;
        case CGBlendMode::Color:
            return CAIRO_OPERATOR_HSL_COLOR;
        case CGBlendMode::Luminosity:
            return CAIRO_OPERATOR_HSL_LUMINOSITY;
        case CGBlendMode::Clear:
            return CAIRO_OPERATOR_CLEAR;
        case CGBlendMode::Copy:
            return CAIRO_OPERATOR_SOURCE;
        case CGBlendMode::SourceIn:
            return CAIRO_OPERATOR_IN;
        case CGBlendMode::SourceOut:
            return CAIRO_OPERATOR_OUT;
        case CGBlendMode::SourceAtop:
            return CAIRO_OPERATOR_ATOP;
        case CGBlendMode::DestinationOver:
            return CAIRO_OPERATOR_DEST_OVER;
        case CGBlendMode::DestinationIn:
            return CAIRO_OPERATOR_DEST_IN;
        case CGBlendMode::DestinationOut:
            return CAIRO_OPERATOR_DEST_OUT;
        case CGBlendMode::DestinationAtop:
            return CAIRO_OPERATOR_DEST_ATOP;
        case CGBlendMode::XOR:
            return CAIRO_OPERATOR_XOR;
        // No darkening sum in cairo: the closest is the darker of the two.
        case CGBlendMode::PlusDarker:
            return CAIRO_OPERATOR_DARKEN;
        case CGBlendMode::PlusLighter:
            return CAIRO_OPERATOR_ADD;
    }
    return CAIRO_OPERATOR_OVER;
}

namespace {

// Operators that cairo applies to the whole clip, beyond the drawn shape. The platform
// leaves the destination outside the shape alone, so these are drawn clipped to it.
bool isUnbounded(cairo_operator_t op) {
    return op == CAIRO_OPERATOR_IN || op == CAIRO_OPERATOR_OUT || op == CAIRO_OPERATOR_DEST_IN ||
           op == CAIRO_OPERATOR_DEST_ATOP;
}

// Sets the current path aside while clipping and painting, and puts it back after.
class PathKeeper {
public:
    explicit PathKeeper(cairo_t* cr) : m_cr(cr), m_path(cairo_copy_path(cr)) { cairo_new_path(cr); }
    ~PathKeeper() {
        cairo_new_path(m_cr);
        if (m_path->status == CAIRO_STATUS_SUCCESS) cairo_append_path(m_cr, m_path);
        cairo_path_destroy(m_path);
    }
    PathKeeper(const PathKeeper&) = delete;
    PathKeeper& operator=(const PathKeeper&) = delete;

private:
    cairo_t* m_cr;
    cairo_path_t* m_path;
};

// Adapts a cairo context to the sink of the shared shape code (user space).
struct CairoSink {
    cairo_t* cr;
    bool hasCurrentPoint() const { return cairo_has_current_point(cr); }
    CGPoint currentPoint() const {
        double x = 0, y = 0;
        cairo_get_current_point(cr, &x, &y);
        return {x, y};
    }
    void moveTo(CGPoint p) { cairo_move_to(cr, p.x, p.y); }
    void lineTo(CGPoint p) {
        if (!cairo_has_current_point(cr))
            cairo_move_to(cr, p.x, p.y);
        else
            cairo_line_to(cr, p.x, p.y);
    }
    void curveTo(CGPoint c1, CGPoint c2, CGPoint p) {
        if (!cairo_has_current_point(cr)) cairo_move_to(cr, c1.x, c1.y);
        cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, p.x, p.y);
    }
    void close() { cairo_close_path(cr); }
};

bool validPoint(CGFloat x, CGFloat y) {
    return std::isfinite(x) && std::isfinite(y);
}

bool validRect(const CGRect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

cairo_matrix_t cairoMatrix(const CGAffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

bool invertible(const cairo_matrix_t& m) {
    const double det = m.xx * m.yy - m.yx * m.xy;
    return det != 0 && std::isfinite(det);
}

}  // namespace

// ---- Construction -------------------------------------------------------------------

std::unique_ptr<CGContext> CGContext::createBitmap(CGSize size, bool opaque, CGFloat scale) {
    if (!std::isfinite(size.width) || !std::isfinite(size.height) || !std::isfinite(scale) ||
        size.width <= 0 || size.height <= 0 || scale <= 0)
        return nullptr;
    // Pixel sizes round up, but not for the last bits of a product that should be whole.
    const double w = std::ceil(size.width * scale - 1e-6);
    const double h = std::ceil(size.height * scale - 1e-6);
    if (w < 1 || h < 1 || w > kMaxBitmapSide || h > kMaxBitmapSide) return nullptr;
    const cairo_format_t format = opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    auto impl = std::make_unique<CGContextImpl>();
    cairo_surface_t* surface = createSurface(format, static_cast<int>(w), static_cast<int>(h));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_surface_destroy(surface);  // the context holds it
    cairo_scale(cr, scale, scale);
    impl->cr = cr;
    impl->ownsBitmap = true;
    impl->size = size;
    impl->scale = scale;
    cairo_get_matrix(cr, &impl->base);
    return std::make_unique<CGContext>(std::move(impl));
}

std::unique_ptr<CGContext> contextForCairo(cairo_t* cr, CGSize size, CGFloat scale) {
    auto impl = std::make_unique<CGContextImpl>();
    impl->cr = cairo_reference(cr);
    impl->size = size;
    impl->scale = scale;
    cairo_get_matrix(cr, &impl->base);
    if (!invertible(impl->base)) cairo_matrix_init_identity(&impl->base);
    return std::make_unique<CGContext>(std::move(impl));
}

CGContext::CGContext(std::unique_ptr<CGContextImpl> impl) : m_impl(std::move(impl)) {
    cairo_set_line_width(m_impl->cr, 1);
    cairo_set_line_cap(m_impl->cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(m_impl->cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(m_impl->cr, 10);
    cairo_set_fill_rule(m_impl->cr, CAIRO_FILL_RULE_WINDING);
}

CGContext::~CGContext() = default;

cairo_t* cairoOf(CGContext& context) {
    return context.impl().cr;
}

CGContextState& CGContext::state() {
    return m_impl->states.back();
}
const CGContextState& CGContext::state() const {
    return m_impl->states.back();
}

CGSize CGContext::size() const {
    return m_impl->size;
}
CGFloat CGContext::scale() const {
    return m_impl->scale;
}

int CGContext::pixelWidth() const {
    cairo_surface_t* s = cairo_get_target(m_impl->cr);
    return cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE ? cairo_image_surface_get_width(s)
                                                                 : 0;
}

int CGContext::pixelHeight() const {
    cairo_surface_t* s = cairo_get_target(m_impl->cr);
    return cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE ? cairo_image_surface_get_height(s)
                                                                 : 0;
}

CGImageRef CGContext::makeImage() const {
    cairo_surface_t* source = cairo_get_target(m_impl->cr);
    if (cairo_surface_get_type(source) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
    cairo_surface_flush(source);
    const cairo_format_t format = cairo_image_surface_get_format(source);
    const int w = cairo_image_surface_get_width(source);
    const int h = cairo_image_surface_get_height(source);
    // A copy: the context may draw on. A caller done with the context takes its pixels
    // whole instead (takeBitmapImage).
    cairo_surface_t* copy = createSurface(format, w, h);
    if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(copy);
        return nullptr;
    }
    cairo_surface_flush(copy);
    const int fromStride = cairo_image_surface_get_stride(source);
    const int toStride = cairo_image_surface_get_stride(copy);
    const unsigned char* from = cairo_image_surface_get_data(source);
    unsigned char* to = cairo_image_surface_get_data(copy);
    for (int y = 0; y < h; ++y)
        std::memcpy(to + static_cast<size_t>(y) * toStride,
                    from + static_cast<size_t>(y) * fromStride, static_cast<size_t>(w) * 4);
    cairo_surface_mark_dirty(copy);
    return imageFromSurface(copy);
}

CGImageRef takeBitmapImage(std::unique_ptr<CGContext> context) {
    if (!context) return nullptr;
    if (!context->impl().ownsBitmap) return context->makeImage();
    cairo_surface_t* target = cairo_get_target(context->impl().cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
    cairo_surface_reference(target);
    context.reset();  // nothing draws into the surface from now on
    cairo_surface_flush(target);
    return imageFromSurface(target);
}

// ---- Graphics state -------------------------------------------------------------------

void CGContext::saveGState() {
    cairo_save(m_impl->cr);
    m_impl->states.push_back(state());
}

void CGContext::restoreGState() {
    if (m_impl->states.size() <= 1) return;
    cairo_restore(m_impl->cr);
    m_impl->states.pop_back();
}

void CGContext::setFillColor(const CGColor& color) {
    state().fill = color;
}
void CGContext::setStrokeColor(const CGColor& color) {
    state().stroke = color;
}
CGColor CGContext::fillColor() const {
    return state().fill;
}
CGColor CGContext::strokeColor() const {
    return state().stroke;
}

void CGContext::setLineWidth(CGFloat width) {
    if (std::isfinite(width) && width >= 0) cairo_set_line_width(m_impl->cr, width);
}

void CGContext::setLineCap(CGLineCap cap) {
    cairo_set_line_cap(m_impl->cr, cap == CGLineCap::Round    ? CAIRO_LINE_CAP_ROUND
                                   : cap == CGLineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                              : CAIRO_LINE_CAP_BUTT);
}

void CGContext::setLineJoin(CGLineJoin join) {
    cairo_set_line_join(m_impl->cr, join == CGLineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                                    : join == CGLineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                : CAIRO_LINE_JOIN_MITER);
}

void CGContext::setMiterLimit(CGFloat limit) {
    if (std::isfinite(limit) && limit > 0) cairo_set_miter_limit(m_impl->cr, limit);
}

void CGContext::setLineDash(CGFloat phase, const std::vector<CGFloat>& lengths) {
    // Lengths that are all zero, negative or not numbers draw solid lines.
    bool usable = !lengths.empty() && std::isfinite(phase);
    double total = 0;
    for (CGFloat l : lengths) {
        if (!std::isfinite(l) || l < 0) usable = false;
        total += l;
    }
    if (!usable || total <= 0) {
        cairo_set_dash(m_impl->cr, nullptr, 0, 0);
        return;
    }
    cairo_set_dash(m_impl->cr, lengths.data(), static_cast<int>(lengths.size()), phase);
}

CGFloat CGContext::lineWidth() const {
    return cairo_get_line_width(m_impl->cr);
}

CGLineCap CGContext::lineCap() const {
    switch (cairo_get_line_cap(m_impl->cr)) {
        case CAIRO_LINE_CAP_ROUND:
            return CGLineCap::Round;
        case CAIRO_LINE_CAP_SQUARE:
            return CGLineCap::Square;
        default:
            return CGLineCap::Butt;
    }
}

CGLineJoin CGContext::lineJoin() const {
    switch (cairo_get_line_join(m_impl->cr)) {
        case CAIRO_LINE_JOIN_ROUND:
            return CGLineJoin::Round;
        case CAIRO_LINE_JOIN_BEVEL:
            return CGLineJoin::Bevel;
        default:
            return CGLineJoin::Miter;
    }
}

void CGContext::setBlendMode(CGBlendMode mode) {
    state().blendMode = mode;
}
CGBlendMode CGContext::blendMode() const {
    return state().blendMode;
}
void CGContext::setAlpha(CGFloat alpha) {
    state().alpha = clampUnit(alpha);
}
CGFloat CGContext::alpha() const {
    return state().alpha;
}

void CGContext::setShouldAntialias(bool antialias) {
    cairo_set_antialias(m_impl->cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void CGContext::setShadow(CGSize offset, CGFloat blur) {
    // The platform's default shadow colour: black at a third.
    setShadowWithColor(offset, blur, CGColor{0, 0, 0, 1.0 / 3});
}

void CGContext::setShadowWithColor(CGSize offset, CGFloat blur, std::optional<CGColor> color) {
    state().shadow = CGShadow{offset, blur, color};
}

const CGShadow& CGContext::shadow() const {
    return state().shadow;
}

// ---- Transform ------------------------------------------------------------------------

void CGContext::translateCTM(CGFloat tx, CGFloat ty) {
    if (validPoint(tx, ty)) cairo_translate(m_impl->cr, tx, ty);
}

void CGContext::scaleCTM(CGFloat sx, CGFloat sy) {
    // A scale by zero would leave cairo unable to map points back: ignored.
    if (validPoint(sx, sy) && sx != 0 && sy != 0) cairo_scale(m_impl->cr, sx, sy);
}

void CGContext::rotateCTM(CGFloat angle) {
    if (std::isfinite(angle)) cairo_rotate(m_impl->cr, angle);
}

void CGContext::concatCTM(const CGAffineTransform& transform) {
    const cairo_matrix_t m = cairoMatrix(transform);
    if (!invertible(m) || !std::isfinite(m.x0) || !std::isfinite(m.y0)) return;
    cairo_transform(m_impl->cr, &m);
}

CGAffineTransform CGContext::getCTM() const {
    cairo_matrix_t m, baseInverse = m_impl->base, user;
    cairo_get_matrix(m_impl->cr, &m);
    cairo_matrix_invert(&baseInverse);
    cairo_matrix_multiply(&user, &m, &baseInverse);
    return {user.xx, user.yx, user.xy, user.yy, user.x0, user.y0};
}

// ---- Clipping -------------------------------------------------------------------------

void CGContext::clipToRect(const CGRect& rect) {
    clipToRects({rect});
}

void CGContext::clipToRects(const std::vector<CGRect>& rects) {
    PathKeeper keep(m_impl->cr);
    for (const CGRect& r : rects)
        if (validRect(r) && !CGRectIsNull(r)) {
            const CGRect s = CGRectStandardize(r);
            cairo_rectangle(m_impl->cr, s.origin.x, s.origin.y, s.size.width, s.size.height);
        }
    cairo_set_fill_rule(m_impl->cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(m_impl->cr);
}

void CGContext::clip() {
    cairo_set_fill_rule(m_impl->cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(m_impl->cr);
}

void CGContext::eoClip() {
    cairo_set_fill_rule(m_impl->cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(m_impl->cr);
    cairo_set_fill_rule(m_impl->cr, CAIRO_FILL_RULE_WINDING);
}

CGRect CGContext::clipBoundingBox() const {
    double x1, y1, x2, y2;
    cairo_clip_extents(m_impl->cr, &x1, &y1, &x2, &y2);
    return CGRectMake(x1, y1, x2 - x1, y2 - y1);
}

// ---- Path -----------------------------------------------------------------------------

void CGContext::beginPath() {
    cairo_new_path(m_impl->cr);
}

void CGContext::moveToPoint(CGFloat x, CGFloat y) {
    if (validPoint(x, y)) cairo_move_to(m_impl->cr, x, y);
}

void CGContext::addLineToPoint(CGFloat x, CGFloat y) {
    if (validPoint(x, y)) CairoSink{m_impl->cr}.lineTo({x, y});
}

void CGContext::addQuadCurveToPoint(CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y) {
    if (!validPoint(cpx, cpy) || !validPoint(x, y)) return;
    CairoSink sink{m_impl->cr};
    if (!sink.hasCurrentPoint()) sink.moveTo({cpx, cpy});
    CGPoint c1, c2;
    pathgeometry::quadToCubic(sink.currentPoint(), {cpx, cpy}, {x, y}, c1, c2);
    sink.curveTo(c1, c2, {x, y});
}

void CGContext::addCurveToPoint(CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x,
                                CGFloat y) {
    if (!validPoint(cp1x, cp1y) || !validPoint(cp2x, cp2y) || !validPoint(x, y)) return;
    CairoSink{m_impl->cr}.curveTo({cp1x, cp1y}, {cp2x, cp2y}, {x, y});
}

void CGContext::addArc(CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                       bool clockwise) {
    if (!validPoint(x, y)) return;
    CairoSink sink{m_impl->cr};
    pathgeometry::appendArc(sink, {x, y}, radius, startAngle, endAngle, clockwise);
}

void CGContext::addArcToPoint(CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius) {
    if (!validPoint(x1, y1) || !validPoint(x2, y2)) return;
    CairoSink sink{m_impl->cr};
    pathgeometry::appendArcToPoint(sink, {x1, y1}, {x2, y2}, radius);
}

void CGContext::addRect(const CGRect& rect) {
    if (!validRect(rect)) return;
    CGPath path;
    path.addRect(rect);
    addPath(path);
}

void CGContext::addEllipseInRect(const CGRect& rect) {
    if (!validRect(rect)) return;
    CairoSink sink{m_impl->cr};
    pathgeometry::appendEllipse(sink, rect);
}

void CGContext::addPath(const CGPath& path) {
    cairo_t* cr = m_impl->cr;
    CairoSink sink{cr};
    for (const CGPathElement& e : path.elements()) {
        switch (e.type) {
            case CGPathElementType::MoveToPoint:
                cairo_move_to(cr, e.points[0].x, e.points[0].y);
                break;
            case CGPathElementType::AddLineToPoint:
                sink.lineTo(e.points[0]);
                break;
            case CGPathElementType::AddQuadCurveToPoint: {
                if (!sink.hasCurrentPoint()) sink.moveTo(e.points[0]);
                CGPoint c1, c2;
                pathgeometry::quadToCubic(sink.currentPoint(), e.points[0], e.points[1], c1, c2);
                sink.curveTo(c1, c2, e.points[1]);
                break;
            }
            case CGPathElementType::AddCurveToPoint:
                sink.curveTo(e.points[0], e.points[1], e.points[2]);
                break;
            case CGPathElementType::CloseSubpath:
                cairo_close_path(cr);
                break;
        }
    }
}

void CGContext::closePath() {
    cairo_close_path(m_impl->cr);
}

bool CGContext::isPathEmpty() const {
    cairo_path_t* path = cairo_copy_path(m_impl->cr);
    const bool empty = path->status != CAIRO_STATUS_SUCCESS || path->num_data == 0;
    cairo_path_destroy(path);
    return empty;
}

CGPoint CGContext::getPathCurrentPoint() const {
    return CairoSink{m_impl->cr}.currentPoint();
}

CGRect CGContext::getPathBoundingBox() const {
    if (isPathEmpty()) return CGRectNull;
    double x1, y1, x2, y2;
    cairo_path_extents(m_impl->cr, &x1, &y1, &x2, &y2);
    return CGRectMake(x1, y1, x2 - x1, y2 - y1);
}

// ---- Painting -------------------------------------------------------------------------

namespace {

void setSource(cairo_t* cr, const CGColor& color, CGFloat alpha) {
    cairo_set_source_rgba(cr, clampUnit(color.red), clampUnit(color.green), clampUnit(color.blue),
                          clampUnit(color.alpha) * alpha);
}

}  // namespace

double prepareCairoFill(CGContext& context) {
    cairo_t* cr = cairoOf(context);
    const CGColor fill = context.fillColor();
    setSource(cr, fill, 1);
    cairo_set_operator(cr, cairoOperator(context.blendMode()));
    return context.alpha();
}

void CGContext::drawPath(CGPathDrawingMode mode) {
    cairo_t* cr = m_impl->cr;
    const CGContextState& s = state();
    const cairo_operator_t op = cairoOperator(s.blendMode);
    const bool fill = mode != CGPathDrawingMode::Stroke;
    const bool stroke = mode == CGPathDrawingMode::Stroke ||
                        mode == CGPathDrawingMode::FillStroke ||
                        mode == CGPathDrawingMode::EOFillStroke;
    const bool evenOdd =
        mode == CGPathDrawingMode::EOFill || mode == CGPathDrawingMode::EOFillStroke;
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_set_operator(cr, op);
    if (fill) {
        cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        setSource(cr, s.fill, s.alpha);
        cairo_append_path(cr, path);
        if (isUnbounded(op)) {
            cairo_save(cr);
            cairo_clip(cr);
            cairo_paint(cr);
            cairo_restore(cr);
        } else {
            cairo_fill(cr);
        }
    }
    if (stroke) {
        setSource(cr, s.stroke, s.alpha);
        cairo_append_path(cr, path);
        if (isUnbounded(op)) {
            // Bounded by the stroke's extents (cairo cannot clip to a stroke's outline).
            double x1, y1, x2, y2;
            cairo_stroke_extents(cr, &x1, &y1, &x2, &y2);
            cairo_new_path(cr);
            cairo_save(cr);
            cairo_rectangle(cr, x1, y1, x2 - x1, y2 - y1);
            cairo_clip(cr);
            cairo_append_path(cr, path);
            cairo_stroke(cr);
            cairo_restore(cr);
        } else {
            cairo_stroke(cr);
        }
    }
    cairo_new_path(cr);
    cairo_restore(cr);
    cairo_path_destroy(path);
}

void CGContext::fillPath() {
    drawPath(CGPathDrawingMode::Fill);
}
void CGContext::eoFillPath() {
    drawPath(CGPathDrawingMode::EOFill);
}
void CGContext::strokePath() {
    drawPath(CGPathDrawingMode::Stroke);
}

void CGContext::fillRect(const CGRect& rect) {
    fillRects({rect});
}

void CGContext::fillRects(const std::vector<CGRect>& rects) {
    PathKeeper keep(m_impl->cr);
    for (const CGRect& r : rects)
        if (validRect(r)) addRect(r);
    fillPath();
}

void CGContext::strokeRect(const CGRect& rect) {
    PathKeeper keep(m_impl->cr);
    addRect(rect);
    strokePath();
}

void CGContext::strokeRectWithWidth(const CGRect& rect, CGFloat width) {
    saveGState();
    setLineWidth(width);
    strokeRect(rect);
    restoreGState();
}

void CGContext::fillEllipseInRect(const CGRect& rect) {
    PathKeeper keep(m_impl->cr);
    addEllipseInRect(rect);
    fillPath();
}

void CGContext::strokeEllipseInRect(const CGRect& rect) {
    PathKeeper keep(m_impl->cr);
    addEllipseInRect(rect);
    strokePath();
}

void CGContext::strokeLineSegments(const std::vector<CGPoint>& points) {
    PathKeeper keep(m_impl->cr);
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        moveToPoint(points[i].x, points[i].y);
        addLineToPoint(points[i + 1].x, points[i + 1].y);
    }
    strokePath();
}

void CGContext::clearRect(const CGRect& rect) {
    if (!validRect(rect)) return;
    cairo_t* cr = m_impl->cr;
    PathKeeper keep(cr);
    cairo_save(cr);
    const CGRect r = CGRectStandardize(rect);
    cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr);
    cairo_restore(cr);
}

namespace {

cairo_pattern_t* gradientPattern(cairo_pattern_t* pattern, const CGGradient& gradient,
                                 CGFloat alpha) {
    for (const auto& stop : gradient.stops())
        cairo_pattern_add_color_stop_rgba(pattern, stop.location, clampUnit(stop.color.red),
                                          clampUnit(stop.color.green), clampUnit(stop.color.blue),
                                          clampUnit(stop.color.alpha) * alpha);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    return pattern;
}

// Half-plane through the point, on the side the direction points to, as a large polygon.
void addHalfPlane(cairo_t* cr, CGPoint through, CGFloat dx, CGFloat dy) {
    constexpr double kFar = 1e6;
    const double nx = -dy, ny = dx;  // along the boundary line
    cairo_move_to(cr, through.x + nx * kFar, through.y + ny * kFar);
    cairo_line_to(cr, through.x - nx * kFar, through.y - ny * kFar);
    cairo_line_to(cr, through.x - nx * kFar + dx * kFar, through.y - ny * kFar + dy * kFar);
    cairo_line_to(cr, through.x + nx * kFar + dx * kFar, through.y + ny * kFar + dy * kFar);
    cairo_close_path(cr);
}

}  // namespace

void CGContext::drawLinearGradient(const CGGradient& gradient, CGPoint start, CGPoint end,
                                   unsigned options) {
    if (gradient.stops().empty() || !validPoint(start.x, start.y) || !validPoint(end.x, end.y))
        return;
    cairo_t* cr = m_impl->cr;
    PathKeeper keep(cr);
    cairo_save(cr);
    const double dx = end.x - start.x, dy = end.y - start.y;
    const double length = std::hypot(dx, dy);
    if (length > 0) {
        // Without the extend options only the band between the two ends is painted.
        if (!(options & kCGGradientDrawsBeforeStartLocation)) {
            addHalfPlane(cr, start, dx / length, dy / length);
            cairo_clip(cr);
        }
        if (!(options & kCGGradientDrawsAfterEndLocation)) {
            addHalfPlane(cr, end, -dx / length, -dy / length);
            cairo_clip(cr);
        }
    }
    cairo_pattern_t* pattern = gradientPattern(
        cairo_pattern_create_linear(start.x, start.y, end.x, end.y), gradient, state().alpha);
    cairo_set_source(cr, pattern);
    cairo_set_operator(cr, cairoOperator(state().blendMode));
    cairo_paint(cr);
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
}

void CGContext::drawRadialGradient(const CGGradient& gradient, CGPoint startCenter,
                                   CGFloat startRadius, CGPoint endCenter, CGFloat endRadius,
                                   unsigned options) {
    if (gradient.stops().empty() || !validPoint(startCenter.x, startCenter.y) ||
        !validPoint(endCenter.x, endCenter.y) || !std::isfinite(startRadius) ||
        !std::isfinite(endRadius))
        return;
    startRadius = std::max<CGFloat>(startRadius, 0);
    endRadius = std::max<CGFloat>(endRadius, 0);
    cairo_t* cr = m_impl->cr;
    PathKeeper keep(cr);
    cairo_save(cr);
    // Without the extend options: nothing beyond the end circle, nothing inside the start
    // circle (exact for circles about one centre, which is how gradients here are drawn).
    if (!(options & kCGGradientDrawsAfterEndLocation)) {
        cairo_arc(cr, endCenter.x, endCenter.y, endRadius, 0, pathgeometry::kTwoPi);
        cairo_clip(cr);
    }
    if (!(options & kCGGradientDrawsBeforeStartLocation) && startRadius > 0) {
        double x1, y1, x2, y2;
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        cairo_rectangle(cr, x1, y1, x2 - x1, y2 - y1);
        cairo_new_sub_path(cr);
        cairo_arc(cr, startCenter.x, startCenter.y, startRadius, 0, pathgeometry::kTwoPi);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_clip(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    }
    cairo_pattern_t* pattern =
        gradientPattern(cairo_pattern_create_radial(startCenter.x, startCenter.y, startRadius,
                                                    endCenter.x, endCenter.y, endRadius),
                        gradient, state().alpha);
    cairo_set_source(cr, pattern);
    cairo_set_operator(cr, cairoOperator(state().blendMode));
    cairo_paint(cr);
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
}

namespace {

void paintImage(CGContext& context, const CGRect& rect, const CGImage& image, bool upright) {
    if (!validRect(rect) || CGRectIsEmpty(rect) || image.width() <= 0 || image.height() <= 0)
        return;
    cairo_t* cr = cairoOf(context);
    const CGRect r = CGRectStandardize(rect);
    PathKeeper keep(cr);
    cairo_save(cr);
    cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_clip(cr);
    if (upright) {
        cairo_translate(cr, r.origin.x, r.origin.y);
        cairo_scale(cr, r.size.width / image.width(), r.size.height / image.height());
    } else {
        cairo_translate(cr, r.origin.x, r.origin.y + r.size.height);
        cairo_scale(cr, r.size.width / image.width(), -r.size.height / image.height());
    }
    cairo_set_source_surface(cr, surfaceOf(image), 0, 0);
    // Stretched edges take the edge pixels rather than fading into transparency.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_set_operator(cr, cairoOperator(context.blendMode()));
    cairo_paint_with_alpha(cr, context.alpha());
    cairo_restore(cr);
}

}  // namespace

void CGContext::drawImage(const CGRect& rect, const CGImage& image) {
    paintImage(*this, rect, image, false);
}

void CGContext::drawImageUpright(const CGRect& rect, const CGImage& image) {
    paintImage(*this, rect, image, true);
}

// ---- Text position --------------------------------------------------------------------

void CGContext::setTextPosition(CGFloat x, CGFloat y) {
    if (validPoint(x, y)) m_impl->textPosition = {x, y};
}

CGPoint CGContext::getTextPosition() const {
    return m_impl->textPosition;
}

void CGContext::setTextMatrix(const CGAffineTransform& matrix) {
    m_impl->textMatrix = matrix;
}

CGAffineTransform CGContext::getTextMatrix() const {
    return m_impl->textMatrix;
}
