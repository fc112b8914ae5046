/*
 * Builds a QR symbol in stages: the text is packed into data codewords, and Reed–Solomon remainder
 * codewords are appended. Fixed patterns and format bits are then drawn into a 21 × 21 grid. The
 * codeword bits fill the remaining modules in zigzag order, with mask 0 applied. gfMultiply serves
 * errorCorrection, which serves encode; a second grid, function, marks reserved modules so the
 * data pass skips them.
 */
#pragma once
// A minimal QR code writer for test fixtures: version 1 (21 × 21), error correction L,
// byte mode, mask 0 — enough for texts of up to 17 bytes. The reader under test only
// decodes, so the tests make their own codes.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qrfixture {

// Multiplies in GF(256) one bit of y at a time from the top, shifting the product and reducing by
// 0x11D whenever it would pass 8 bits; for example 2 × 0x80 ends with 256 ^ 0x11D = 0x1D.
inline uint8_t gfMultiply(uint8_t x, uint8_t y) {
    int z = 0;
    for (int i = 7; i >= 0; --i) {
        z = (z << 1) ^ ((z >> 7) * 0x11D);
        z ^= ((y >> i) & 1) * x;
    }
    return uint8_t(z);
}

// Builds the generator by multiplying, degree times, by a factor with root 2^i, keeping the
// coefficients after the leading 1, then long-divides data by it and returns the degree-byte
// remainder; degree must be at least 1, since divisor.back() needs an element.
inline std::vector<uint8_t> errorCorrection(const std::vector<uint8_t>& data, int degree) {
    std::vector<uint8_t> divisor(size_t(degree), 0);
    divisor.back() = 1;
    uint8_t root = 1;
    for (int i = 0; i < degree; ++i) {
        for (size_t j = 0; j < divisor.size(); ++j) {
            divisor[j] = gfMultiply(divisor[j], root);
            if (j + 1 < divisor.size()) divisor[j] ^= divisor[j + 1];
        }
        root = gfMultiply(root, 2);
    }
    std::vector<uint8_t> result(size_t(degree), 0);
    for (uint8_t b : data) {
        const uint8_t factor = b ^ result[0];
        result.erase(result.begin());
        result.push_back(0);
        for (size_t i = 0; i < result.size(); ++i) result[i] ^= gfMultiply(divisor[i], factor);
    }
    return result;
}

// Dark modules, [row][column].
using Modules = std::array<std::array<bool, 21>, 21>;

inline Modules encode(const std::string& text) {
    constexpr int size = 21, dataCodewords = 19;
    // 17 bytes take 4 + 8 + 136 = 148 of the 152 data bits; an 18th byte would need 156.
    if (text.size() > 17) throw std::invalid_argument("too long for version 1-L");
    std::vector<bool> bits;
    auto put = [&](unsigned value, int count) {
        for (int i = count - 1; i >= 0; --i) bits.push_back((value >> i) & 1);
    };
    put(4, 4);  // byte mode
    put(unsigned(text.size()), 8);
    for (unsigned char c : text) put(c, 8);
    const size_t capacity = dataCodewords * 8;
    put(0, int(std::min<size_t>(4, capacity - bits.size())));
    while (bits.size() % 8) bits.push_back(false);
    std::vector<uint8_t> data;
    for (size_t i = 0; i < bits.size(); i += 8) {
        uint8_t b = 0;
        for (size_t j = 0; j < 8; ++j) b = uint8_t(b << 1 | bits[i + j]);
        data.push_back(b);
    }
    // Pads alternate 0xEC and 0x11; for "AB", 28 bits plus a 4-bit terminator give 4 codewords,
    // and 15 pads follow.
    for (uint8_t pad = 0xEC; data.size() < dataCodewords; pad ^= 0xEC ^ 0x11) data.push_back(pad);
    const auto ecc = errorCorrection(data, 7);
    data.insert(data.end(), ecc.begin(), ecc.end());

    Modules dark{};
    std::array<std::array<bool, 21>, 21> function{};
    auto set = [&](int x, int y, bool isDark) {
        dark[size_t(y)][size_t(x)] = isDark;
        function[size_t(y)][size_t(x)] = true;
    };
    for (int i = 0; i < size; ++i) {
        set(6, i, i % 2 == 0);
        set(i, 6, i % 2 == 0);
    }
    // Each finder is drawn 9 × 9 around its centre and clipped at the edge; distances 2 and 4 are
    // light, which also lays the separator and overwrites the timing modules there.
    for (auto [cx, cy] : {std::pair{3, 3}, {size - 4, 3}, {3, size - 4}})
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                const int x = cx + dx, y = cy + dy;
                if (x < 0 || y < 0 || x >= size || y >= size) continue;
                const int dist = std::max(std::abs(dx), std::abs(dy));
                set(x, y, dist != 2 && dist != 4);
            }
    // Format: level L (01), mask 0.
    const int format = (1 << 3) | 0;
    int rem = format;
    for (int i = 0; i < 10; ++i) rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    const int fbits = ((format << 10) | rem) ^ 0x5412;
    auto fbit = [&](int i) { return ((fbits >> i) & 1) != 0; };
    for (int i = 0; i <= 5; ++i) set(8, i, fbit(i));
    set(8, 7, fbit(6));
    set(8, 8, fbit(7));
    set(7, 8, fbit(8));
    for (int i = 9; i < 15; ++i) set(14 - i, 8, fbit(i));
    for (int i = 0; i < 8; ++i) set(size - 1 - i, 8, fbit(i));
    for (int i = 8; i < 15; ++i) set(8, size - 15 + i, fbit(i));
    set(8, size - 8, true);

    size_t i = 0;
    for (int right = size - 1; right >= 1; right -= 2) {
        // Column 6 holds timing, so the pair that would start there moves to 5; the +1 in the
        // direction test keeps up and down alternating after that shift.
        if (right == 6) right = 5;
        for (int vert = 0; vert < size; ++vert)
            for (int j = 0; j < 2; ++j) {
                const int x = right - j;
                const bool upward = ((right + 1) & 2) == 0;
                const int y = upward ? size - 1 - vert : vert;
                // Reserved modules are skipped, and i counts only placed bits, read most
                // significant first from each codeword.
                if (function[size_t(y)][size_t(x)] || i >= data.size() * 8) continue;
                bool bit = ((data[i >> 3] >> (7 - (i & 7))) & 1) != 0;
                if ((x + y) % 2 == 0) bit = !bit;  // mask 0
                dark[size_t(y)][size_t(x)] = bit;
                ++i;
            }
    }
    return dark;
}

}  // namespace qrfixture
