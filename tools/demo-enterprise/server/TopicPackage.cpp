#include "TopicPackage.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "CBitConvert.h"
#include "CModelBaseObj.h"
#include "CProtocolStream.h"
#include "Encoding.h"

namespace demo {

namespace {

// A string in the package's encoding: int32 length and the GB18030 bytes; the empty string is
// int32 0 and the marker 0x01.
void topicString(CProtocolStream& out, const std::string& utf8) {
    auto encoded = encodeText(utf8, TextEncoding::GB18030);
    if (!encoded) throw std::invalid_argument("no GB18030 form: " + utf8);
    // The stream writes a string's bytes as they are.
    out.writeString(std::string_view(*encoded));
}

void topicItem(CProtocolStream& out, const std::string& code, const std::string& name) {
    const uint32_t at = CModelBaseObj::writeEnvelopeHead(out);
    out.writeInt(0);
    topicString(out, code);
    topicString(out, name);
    out.writeInt(0);
    topicString(out, "");
    topicString(out, "");
    out.writeListMarker(0, CBitConvert::kMissingMarker);
    CModelBaseObj::patchEnvelope(out, at);
}

// A data block; the stream writes an empty one as int32 0 and the marker 0x30.
void topicBlock(CProtocolStream& out, const Data& bytes) {
    out.writeData(bytes);
}

void pngChunk(Data& out, const char* type, const Data& body) {
    const uint32_t length = static_cast<uint32_t>(body.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(length >> shift));
    Data typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    const uint32_t crc =
        static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size())));
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(crc >> shift));
}

}  // namespace

std::string TopicPackage::logoText(const std::vector<std::pair<std::string, std::string>>& logos) {
    std::string text;
    for (const auto& [key, icon] : logos) {
        if (!text.empty()) text += ";";
        text += key + "," + icon;
    }
    return text;
}

Data TopicPackage::write(const TopicPackageContents& c) {
    if (c.tiles.size() > 6) throw std::invalid_argument("a topic package has at most six tiles");
    CProtocolStream out;
    std::vector<std::pair<std::string, std::string>> items = {
        {"qzbuildno", std::to_string(c.build)},
        {"qzlastupdatetime", c.published},
        {"qzworkflowlogos", logoText(c.logos)},
    };
    items.insert(items.end(), c.extraItems.begin(), c.extraItems.end());
    out.writeInt(static_cast<int32_t>(items.size()));
    for (const auto& [code, name] : items) topicItem(out, code, name);
    topicBlock(out, c.loginBackground);
    topicBlock(out, {});
    topicBlock(out, c.aboutBackground);
    topicBlock(out, {});
    for (const Data& tile : c.tiles) topicBlock(out, tile);
    return out.data();
}

namespace {

constexpr int kIconCell = 30;  // the client cuts tiles into icons of a quarter of their width

// Whether point (u, v) of a 30-point icon cell lies in shape `shape` (of six).
bool inIconShape(int shape, int u, int v) {
    const int dx = 2 * u + 1 - kIconCell, dy = 2 * v + 1 - kIconCell;  // doubled, from the centre
    const int adx = std::abs(dx), ady = std::abs(dy), r2 = dx * dx + dy * dy;
    switch (shape % 6) {
        case 0: return r2 <= 18 * 18;                                      // disc
        case 1: return dy >= -18 && dy <= 16 && adx <= (dy + 18) * 9 / 17;  // triangle
        case 2: return adx + ady <= 20;                                    // diamond
        case 3: return (adx <= 5 && ady <= 18) || (ady <= 5 && adx <= 18); // cross
        case 4: return r2 <= 18 * 18 && r2 >= 10 * 10;                     // ring
        default: return adx <= 18 && (ady <= 3 || (ady >= 11 && ady <= 17));  // lines
    }
}

}  // namespace

Data demoPicture(int width, int height, uint32_t top, uint32_t bottom, uint32_t band,
                 int iconSet) {
    auto channel = [](uint32_t colour, int shift) {
        return static_cast<int>((colour >> shift) & 0xFF);
    };
    const int cellsPerRow = std::max(1, width / kIconCell);
    Data raw;
    raw.reserve(static_cast<size_t>(height) * (static_cast<size_t>(width) * 3 + 1));
    // The band's edges fade smoothly into the gradient over a tenth of the height, so that
    // the picture has no hard edge (a login row or an icon drawn over it would show one as a
    // seam).
    const int bandTop = height * 2 / 5, bandBottom = height * 3 / 5;
    const int fade = std::max(1, height / 10);
    auto bandWeight = [&](int y) {
        if (y > bandTop && y < bandBottom) return 1.0;
        const int outside = y <= bandTop ? bandTop + 1 - y : y - (bandBottom - 1);
        const double t = std::max(0.0, 1.0 - static_cast<double>(outside) / (fade + 1));
        return t * t * (3 - 2 * t);
    };
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        const double weight = bandWeight(y);
        for (int x = 0; x < width; ++x) {
            const int cell = (y / kIconCell) * cellsPerRow + x / kIconCell;
            const bool inShape =
                iconSet >= 0 && inIconShape(iconSet + cell, x % kIconCell, y % kIconCell);
            for (int shift : {16, 8, 0}) {
                const int gradient =
                    channel(top, shift) +
                    (channel(bottom, shift) - channel(top, shift)) * y / std::max(1, height - 1);
                const int value = inShape
                                      ? 0xFF
                                      : static_cast<int>(std::lround(
                                            gradient + (channel(band, shift) - gradient) * weight));
                raw.push_back(static_cast<uint8_t>(value));
            }
        }
    }
    uLongf packedLength = compressBound(static_cast<uLong>(raw.size()));
    Data packed(packedLength);
    compress(packed.data(), &packedLength, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(packedLength);

    Data png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Data header;
    for (uint32_t v : {static_cast<uint32_t>(width), static_cast<uint32_t>(height)})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<uint8_t>(v >> shift));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    pngChunk(png, "IHDR", header);
    pngChunk(png, "IDAT", packed);
    pngChunk(png, "IEND", {});
    return png;
}

}  // namespace demo
