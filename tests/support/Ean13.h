#pragma once
// The bar pattern of an EAN-13 code ('1' = bar) from its 13 digits, for tests that draw a code
// picture for the barcode reader.

#include <cstddef>
#include <string>

inline std::string ean13Modules(const std::string& digits) {
    static const char* L[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                              "0110001", "0101111", "0111011", "0110111", "0001011"};
    static const char* G[] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                              "0111001", "0000101", "0010001", "0001001", "0010111"};
    static const char* R[] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                              "1001110", "1010000", "1000100", "1001000", "1110100"};
    static const char* parity[] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                   "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
    const char* p = parity[digits[0] - '0'];
    std::string m = "101";
    for (int i = 1; i <= 6; ++i) m += (p[i - 1] == 'L' ? L : G)[digits[size_t(i)] - '0'];
    m += "01010";
    for (int i = 7; i <= 12; ++i) m += R[digits[size_t(i)] - '0'];
    return m + "101";
}
