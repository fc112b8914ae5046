// Saving an edited photo: a drawing (the canvas image scaled over the photo) and a signature
// (three words rendered at the photo's pixel size, then drawn over it) onto a 3264 × 2448
// camera photo, beside one plain cairo paint of a surface of that size into another; and the
// canvas's cache update at the end of a stroke on a 320 × 480 canvas.
//
// Ratios worth reading: SaveDrawing / Cairo_PlainPaint and SaveSignature / Cairo_PlainPaint
// (how many full-photo paints a save costs).

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>

#include "CDrawingView.h"
#include "CHandWritingView.h"
#include "CPhotoBrowserViewController.h"
#include "UIGraphics.h"

namespace {

// Photo size in points; the image context below is made at scale 1, so these are also its pixel
// counts, and BM_Cairo_PlainPaint converts the same two values to ints so its surfaces match the
// photo.
constexpr CGFloat kPhotoWidth = 3264;
constexpr CGFloat kPhotoHeight = 2448;

// Paints four horizontal bands into an opaque context, each a quarter of the height plus one
// point, so rounding at band edges leaves no unpainted row. For example, band 1 starts at y 612
// and is 613 rows tall. The colour runs from (0.2, 0.5, 0.8) for i 0 to (0.8, 0.5, 0.35) for i 3.
std::shared_ptr<UIImage> editBoardsPhoto() {
    UIGraphicsBeginImageContextWithOptions({kPhotoWidth, kPhotoHeight}, true, 1);
    CGContext* c = UIGraphicsGetCurrentContext();
    for (int i = 0; i < 4; ++i) {
        c->setFillColor({0.2 + 0.2 * i, 0.5, 0.8 - 0.15 * i, 1});
        c->fillRect(CGRectMake(0, kPhotoHeight * i / 4, kPhotoWidth, kPhotoHeight / 4 + 1));
    }
    // The image is taken while the context is still current; after UIGraphicsEndImageContext there
    // is no current context to read it from.
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// A canvas of 320 × 240 (the photo letterboxed on a 320 × 480 screen) with a few strokes.
std::shared_ptr<CDrawingView> editBoardsCanvas(CGSize size) {
    // The pen is selected before curTool() is read in the loop, so every stroke below is drawn
    // with that tool type.
    auto canvas = std::make_shared<CDrawingView>(CGRectMake(0, 0, size.width, size.height));
    canvas->setM_drawingToolType(CDrawingView::kToolPen);
    // Draws three zigzag strokes 60 points apart. Each starts at x 20 and takes 30 steps of 9
    // points right, alternating 20 and 0 points down, so stroke s ends at (290, 20 + 60s). For
    // example, stroke 1 starts at (20, 80) and its first step goes to (29, 100).
    for (int s = 0; s < 3; ++s) {
        auto tool = canvas->curTool();
        tool->setInitialPoint(CGPointMake(20, 20 + 60 * s));
        CGPoint previous = CGPointMake(20, 20 + 60 * s);
        for (int i = 1; i <= 30; ++i) {
            const CGPoint next = CGPointMake(20 + 9 * i, 20 + 60 * s + (i % 2) * 20);
            tool->moveFromPoint(previous, next);
            previous = next;
        }
        // updateCacheImage runs before removeAllPoints for each stroke, so the returned canvas has
        // no pending points and its three strokes are in m_image().
        canvas->updateCacheImage();
        tool->removeAllPoints();
    }
    return canvas;
}

// This delegate keeps the image that the board passes to handWritingView(…, content), which
// BM_SaveSignature composes after each saveEdit; cancel does nothing.
class EditBoardsSink : public CHandWritingViewDeleagte {
public:
    void handWritingViewCancelEdit(CHandWritingView&) override {}
    void handWritingView(CHandWritingView&, std::shared_ptr<UIImage> content) override {
        image = std::move(content);
    }
    // Null until the board calls back; composePhoto receives whatever it holds at that moment.
    std::shared_ptr<UIImage> image;
};

// The photo and canvas are built once before the loop, so each iteration times composePhoto alone.
// DoNotOptimize keeps the result, and with it the call, from being dropped.
void BM_SaveDrawing(benchmark::State& state) {
    auto photo = editBoardsPhoto();
    auto canvas = editBoardsCanvas(CGSizeMake(320, 240));
    for (auto _ : state) {
        auto edited = CPhotoBrowserViewController::composePhoto(photo, canvas->m_image());
        benchmark::DoNotOptimize(edited);
    }
}
BENCHMARK(BM_SaveDrawing)->Unit(benchmark::kMillisecond);

void BM_SaveSignature(benchmark::State& state) {
    auto photo = editBoardsPhoto();
    auto board = CHandWritingView::initWithFrame(CGRectMake(0, 0, 320, 480));
    auto sink = std::make_shared<EditBoardsSink>();
    board->setDelegate(sink);
    // The display frame starts at y 120 = (480 − 240) / 2, which centres the 320 × 240 photo area
    // vertically on the 320 × 480 board.
    board->setDisplayFrame(CGRectMake(0, 120, 320, 240));
    board->setContentSize(CGSizeMake(kPhotoWidth, kPhotoHeight));
    // A single 60 × 60 canvas image serves as the word and is added three times at the same rect,
    // so the board holds three words before timing starts.
    auto word = editBoardsCanvas(CGSizeMake(60, 60))->m_image();
    for (int i = 0; i < 3; ++i)
        board->handWritingInputView(*board->inputView(), word, CGRectMake(100, 100, 60, 60));
    for (auto _ : state) {
        // saveEdit sits inside the loop, so the board's rendering and the composition are timed
        // together; each call replaces sink->image.
        board->saveEdit();
        auto edited = CPhotoBrowserViewController::composePhoto(photo, sink->image);
        benchmark::DoNotOptimize(edited);
    }
}
BENCHMARK(BM_SaveSignature)->Unit(benchmark::kMillisecond);

void BM_Cairo_PlainPaint(benchmark::State& state) {
    const int w = static_cast<int>(kPhotoWidth), h = static_cast<int>(kPhotoHeight);
    // The RGB24 source is filled once with a flat colour outside the loop. Each iteration then
    // creates, paints, flushes and destroys an ARGB32 target, so allocating the surface is timed
    // along with the paint.
    cairo_surface_t* source = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    {
        cairo_t* cr = cairo_create(source);
        cairo_set_source_rgb(cr, 0.4, 0.5, 0.6);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    for (auto _ : state) {
        cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(target);
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        // The surface is flushed before its data pointer is read, as cairo requires before direct
        // access to an image surface's pixels.
        cairo_surface_flush(target);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
        cairo_surface_destroy(target);
    }
    cairo_surface_destroy(source);
}
BENCHMARK(BM_Cairo_PlainPaint)->Unit(benchmark::kMillisecond);

void BM_StrokeCacheUpdate(benchmark::State& state) {
    // This canvas gets the three strokes from editBoardsCanvas. A fourth stroke of 40 steps (6
    // points right, 0/10/20 down by i mod 3) is left pending and ends at (280, 210). Nothing in
    // the timed loop removes its points.
    auto canvas = editBoardsCanvas(CGSizeMake(320, 480));
    auto tool = canvas->curTool();
    tool->setInitialPoint(CGPointMake(40, 200));
    CGPoint previous = CGPointMake(40, 200);
    for (int i = 1; i <= 40; ++i) {
        const CGPoint next = CGPointMake(40 + 6 * i, 200 + (i % 3) * 10);
        tool->moveFromPoint(previous, next);
        previous = next;
    }
    for (auto _ : state) {
        canvas->updateCacheImage();
        benchmark::DoNotOptimize(canvas->m_image());
    }
}
BENCHMARK(BM_StrokeCacheUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
