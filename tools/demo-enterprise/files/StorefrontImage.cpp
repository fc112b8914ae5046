// Draws the demo's storefront picture (a shop front with a sign, a door and two windows) as a
// baseline JPEG. Run by generate.sh; the picture is checked in under resources/demo/files.

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.jpg\n", argv[0]);
        return 2;
    }
    constexpr int kWidth = 480;
    constexpr int kHeight = 320;
    std::vector<unsigned char> pixels(kWidth * kHeight * 3);
    auto put = [&](int x, int y, int r, int g, int b) {
        unsigned char* p = &pixels[(y * kWidth + x) * 3];
        p[0] = static_cast<unsigned char>(r);
        p[1] = static_cast<unsigned char>(g);
        p[2] = static_cast<unsigned char>(b);
    };
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (y < 110) {
                put(x, y, 150 + y / 2, 190 + y / 3, 240);  // sky
            } else if (y > 290) {
                put(x, y, 120, 120, 125);  // pavement
            } else {
                put(x, y, 236, 226, 204);  // wall
            }
        }
    }
    auto box = [&](int x0, int y0, int x1, int y1, int r, int g, int b) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) put(x, y, r, g, b);
    };
    box(60, 120, 420, 160, 200, 40, 40);     // sign
    box(80, 130, 400, 150, 240, 200, 60);    // sign's text band
    box(200, 180, 280, 290, 90, 60, 40);     // door
    box(90, 185, 180, 260, 120, 170, 210);   // left window
    box(300, 185, 390, 260, 120, 170, 210);  // right window

    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) return 1;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &pixels[info.next_scanline * kWidth * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(out);
    return 0;
}
