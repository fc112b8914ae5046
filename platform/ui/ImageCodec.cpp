#include "ImageCodec.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>

#include "CGContextCairo.h"

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// The longest side of cairo's bitmaps.
constexpr uint64_t kMaxBitmapSide = 32767;

bool withinDecodeBudget(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= kMaxBitmapSide && height <= kMaxBitmapSide &&
           width * height <= kMaxDecodedPixels;
}

uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

struct ReadCursor {
    const uint8_t* bytes;
    size_t size;
    size_t offset;
};

cairo_status_t readBytes(void* closure, unsigned char* data, unsigned int length) {
    auto* cursor = static_cast<ReadCursor*>(closure);
    if (cursor->size - cursor->offset < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, cursor->bytes + cursor->offset, length);
    cursor->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<Data*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Deflate writes at most 258 bytes for a length code of two bits or more: no stream inflates
// to more than about 1032 times its size.
constexpr uint64_t kMaxDeflateRatio = 1032;

// Whether the PNG's image data chunks are long enough to inflate to the rows its header
// declares; cairo allocates the whole bitmap before reading them, so a file of a few hundred
// bytes would otherwise take the memory of the largest picture it may claim.
bool pngDataCanFill(const uint8_t* bytes, size_t size, uint64_t width, uint64_t height) {
    static constexpr uint8_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};  // by colour type
    const uint8_t depth = bytes[24];
    const uint8_t colourType = bytes[25];
    if (colourType > 6 || kChannels[colourType] == 0 || depth == 0 || depth > 16) return false;
    const uint64_t rowBytes = (width * depth * kChannels[colourType] + 7) / 8;
    const uint64_t rawBytes = height * (1 + rowBytes);  // each row has its filter byte
    uint64_t imageData = 0;
    for (size_t at = 8; at + 8 <= size;) {
        const uint64_t length = bigEndian32(bytes + at);
        if (std::memcmp(bytes + at + 4, "IDAT", 4) == 0)
            imageData += std::min<uint64_t>(length, size - at - 8);
        at += 12 + length;
        if (at > size) break;
    }
    return rawBytes <= imageData * kMaxDeflateRatio;
}

CGImageRef decodePNG(const uint8_t* bytes, size_t size) {
    // The header chunk comes first: refuse huge sizes before cairo allocates for them.
    if (size < 26 || std::memcmp(bytes + 12, "IHDR", 4) != 0) return nullptr;
    const uint32_t width = bigEndian32(bytes + 16);
    const uint32_t height = bigEndian32(bytes + 20);
    if (!withinDecodeBudget(width, height)) return nullptr;
    if (!pngDataCanFill(bytes, size, width, height)) return nullptr;
    // cairo refuses a stream that ends early or fails its checksums.
    ReadCursor cursor{bytes, size, 0};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readBytes, &cursor);
    return imageFromSurface(surface);
}

// libjpeg reports errors by calling error_exit, which must not return: it jumps back to
// the decoder's entry. Only plain C data lives between the setjmp and the jump.
struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void jpegErrorExit(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    std::longjmp(error->jump, 1);
}

// libjpeg reports data it has to skip or make up (a file that ends early, a corrupt scan) as
// a warning and carries on, filling the rest of the picture with grey; reading stops there
// instead. Stray bytes before a marker are only skipped, nothing is made up for them, and
// some cameras write them: that warning alone lets the picture through. Trace messages
// (levels 0 and up) are dropped.
void jpegWarningStops(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code != JWRN_EXTRANEOUS_DATA) jpegErrorExit(info);
}

void jpegSilence(j_common_ptr, int) {}
void jpegSilenceOutput(j_common_ptr) {}

// Memory libjpeg may take beside the bitmap: a picture in several scans keeps the
// coefficients of the whole picture, which a small file could otherwise declare at will.
constexpr size_t kJpegWorkingMemory = size_t(16) << 20;
constexpr size_t kJpegWorkingMemoryPerFileByte = 64;

void freeBitmap(void* pixels) {
    std::free(pixels);
}

cairo_surface_t* decodeJPEGSurface(const uint8_t* bytes, size_t size) {
    jpeg_decompress_struct info;
    JpegError error;
    // The rows are decoded into memory that grows with them, and the bitmap made of it only
    // when all are read: a file that ends early stops before its declared size is taken.
    unsigned char* volatile pixels = nullptr;
    volatile size_t rowsHeld = 0;
    JSAMPLE* volatile row = nullptr;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    error.manager.emit_message = jpegWarningStops;
    error.manager.output_message = jpegSilenceOutput;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        std::free(row);
        std::free(pixels);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use =
        static_cast<long>(kJpegWorkingMemory + kJpegWorkingMemoryPerFileByte * size);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) longjmp(error.jump, 1);
    if (!withinDecodeBudget(info.image_width, info.image_height)) longjmp(error.jump, 1);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3) longjmp(error.jump, 1);
    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    if (stride <= 0) longjmp(error.jump, 1);
    row = static_cast<JSAMPLE*>(std::malloc(static_cast<size_t>(width) * 3));
    if (!row) longjmp(error.jump, 1);
    while (info.output_scanline < info.output_height) {
        const size_t y = info.output_scanline;
        if (y == rowsHeld) {
            const size_t more = std::min<size_t>(std::max<size_t>(rowsHeld * 2, 16), height);
            void* grown = std::realloc(pixels, more * static_cast<size_t>(stride));
            if (!grown) longjmp(error.jump, 1);
            pixels = static_cast<unsigned char*>(grown);
            rowsHeld = more;
        }
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&info, rows, 1) != 1) longjmp(error.jump, 1);
        auto* out = reinterpret_cast<uint32_t*>(pixels + y * static_cast<size_t>(stride));
        for (int x = 0; x < width; ++x)
            out[x] = 0xff000000u | (uint32_t(row[3 * x]) << 16) | (uint32_t(row[3 * x + 1]) << 8) |
                     row[3 * x + 2];
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::free(row);
    static cairo_user_data_key_t bitmapKey;
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_RGB24, width, height, stride);
    if (cairo_surface_set_user_data(surface, &bitmapKey, pixels, freeBitmap) !=
        CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        std::free(pixels);
        return nullptr;
    }
    return surface;
}

bool encodeJPEGInto(cairo_surface_t* surface, int quality, unsigned char** buffer,
                    unsigned long* length) {
    jpeg_compress_struct info;
    JpegError error;
    JSAMPLE* volatile row = nullptr;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    error.manager.emit_message = jpegSilence;
    error.manager.output_message = jpegSilenceOutput;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(row);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, buffer, length);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    row = static_cast<JSAMPLE*>(std::malloc(static_cast<size_t>(width) * 3));
    if (!row) longjmp(error.jump, 1);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    while (info.next_scanline < info.image_height) {
        const auto* in = reinterpret_cast<const uint32_t*>(
            data + static_cast<size_t>(info.next_scanline) * stride);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<JSAMPLE>((in[x] >> 16) & 0xff);
            row[3 * x + 1] = static_cast<JSAMPLE>((in[x] >> 8) & 0xff);
            row[3 * x + 2] = static_cast<JSAMPLE>(in[x] & 0xff);
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::free(row);
    return true;
}

}  // namespace

CGImageRef decodeImage(const uint8_t* bytes, size_t size) {
    if (!bytes || size < 8) return nullptr;
    if (std::memcmp(bytes, kPngSignature, 8) == 0) return decodePNG(bytes, size);
    if (bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
        return imageFromSurface(decodeJPEGSurface(bytes, size));
    return nullptr;
}

Data encodePNG(const CGImage& image) {
    Data out;
    if (cairo_surface_write_to_png_stream(surfaceOf(image), appendBytes, &out) !=
        CAIRO_STATUS_SUCCESS)
        return {};
    return out;
}

Data encodeJPEG(const CGImage& image, double quality) {
    if (std::isnan(quality)) quality = 0;
    const int q = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    const bool ok = encodeJPEGInto(surfaceOf(image), q, &buffer, &length);
    Data out;
    if (ok && buffer) out.assign(buffer, buffer + length);
    std::free(buffer);
    return out;
}

namespace {
// Reads a 16- or 32-bit value of the Exif data in its byte order; false past the end.
bool exifValue(const uint8_t* p, size_t size, size_t at, int bytes, bool bigEndian,
               uint32_t& value) {
    if (at > size || size - at < size_t(bytes)) return false;
    value = 0;
    for (int i = 0; i < bytes; ++i) {
        const uint32_t byte = p[at + (bigEndian ? i : bytes - 1 - i)];
        value = (value << 8) | byte;
    }
    return true;
}

// The orientation tag of a TIFF structure (the body of an Exif segment), or 1.
int tiffOrientation(const uint8_t* tiff, size_t size) {
    if (size < 8) return 1;
    bool big;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        big = true;
    else if (tiff[0] == 'I' && tiff[1] == 'I')
        big = false;
    else
        return 1;
    uint32_t magic = 0, ifd = 0, count = 0;
    if (!exifValue(tiff, size, 2, 2, big, magic) || magic != 42) return 1;
    if (!exifValue(tiff, size, 4, 4, big, ifd)) return 1;
    if (!exifValue(tiff, size, ifd, 2, big, count)) return 1;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = size_t(ifd) + 2 + size_t(i) * 12;
        uint32_t tag = 0, type = 0, value = 0;
        if (!exifValue(tiff, size, entry, 2, big, tag)) return 1;
        if (tag != 0x0112) continue;
        // A SHORT held in the first two bytes of the value field.
        if (!exifValue(tiff, size, entry + 2, 2, big, type) || type != 3) return 1;
        if (!exifValue(tiff, size, entry + 8, 2, big, value)) return 1;
        return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}
}  // namespace

int jpegExifOrientation(const uint8_t* bytes, size_t size) {
    if (!bytes || size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return 1;
    size_t at = 2;
    // Walk the segments before the image data; the Exif data is an APP1 segment there.
    while (at + 4 <= size) {
        if (bytes[at] != 0xFF) return 1;
        const uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return 1;  // the image data or the end
        const size_t length = (size_t(bytes[at + 2]) << 8) | bytes[at + 3];
        if (length < 2 || length > size - at - 2) return 1;
        const uint8_t* body = bytes + at + 4;
        const size_t bodySize = length - 2;
        static const uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
        if (marker == 0xE1 && bodySize >= 6 && std::equal(kExif, kExif + 6, body))
            return tiffOrientation(body + 6, bodySize - 6);
        at += 2 + length;
    }
    return 1;
}
