#pragma once
// The pinyin of GB2312 codes (row × 100 + column). The data lives in PinyinTable.cpp,
// which tools/pinyin/generate.sh writes from ICU; lookups are in NSStringExtend.

#include <cstddef>
#include <cstdint>

namespace pinyin_table {

// Level-1 codes from first to last (inclusive) read as one syllable.
struct Interval {
    uint16_t first;
    uint16_t last;
    const char* syllable;
};

// A code with a syllable of its own (upper case, toneless; a few level-2 texts are no
// plain syllable and only their first character is meaningful).
struct Listed {
    uint16_t code;
    const char* syllable;
};

// Level-1 codes from first to last (inclusive) whose syllables begin with the letter.
struct FirstLetter {
    uint16_t first;
    uint16_t last;
    char letter;
};

// Each table is sorted by code, without overlaps.
extern const Interval kLevel1Intervals[];
extern const size_t kLevel1IntervalCount;
extern const Listed kListedCodes[];
extern const size_t kListedCodeCount;
extern const FirstLetter kFirstLetters[];
extern const size_t kFirstLetterCount;

}  // namespace pinyin_table
