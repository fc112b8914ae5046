// Writes the pinyin table of GB2312 codes as a C++ source file.
//
// Each GB2312 code (row × 100 + column) is decoded through ICU's GB18030 converter and
// read with ICU's Han-Latin transform; tones are stripped and the syllable upper-cased
// ("lǜ" → "LV", "lüè" → "LUE"). Level-1 characters (codes 1601-5589) are stored in the
// order of their pronunciation, so their syllables are written as consecutive intervals
// of codes; the bounds come from the longest sequence of codes whose syllables keep that
// order (a character with several readings is filed under one of them, which ICU may not
// give as its first: those that would fall between two intervals are named below).
// Level-2 characters (codes 5601-8794) are listed one by one: every code that ICU reads,
// except those fixed as empty.
//
// Rows and gaps that the client fixes are forced below and compared with what ICU gives;
// every disagreement is reported on standard error.
//
// Usage: PinyinTableGenerator <output.cpp>

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kLevel1First = 1601;
constexpr int kLevel1Last = 5589;
constexpr int kLevel2First = 5601;
constexpr int kLevel2Last = 8794;

// First and last intervals of level 1, as the client fixes them.
struct FixedInterval {
    const char* syllable;
    int first;
    int last;
};
const FixedInterval kFixedIntervals[] = {
    {"A", 1601, 1602},    {"AI", 1603, 1615},  {"AN", 1616, 1624},   {"ANG", 1625, 1627},
    {"AO", 1628, 1636},   {"BA", 1637, 1654},  {"BAI", 1655, 1662},  {"BAN", 1663, 1677},
    {"BANG", 1678, 1689}, {"BAO", 1690, 1712}, {"BEI", 1713, 1727},  {"BEN", 1728, 1731},
    {"BENG", 1732, 1737}, {"BI", 1739, 1761},  {"ZHUO", 5529, 5539}, {"ZI", 5540, 5554},
    {"ZONG", 5555, 5561}, {"ZOU", 5562, 5565}, {"ZU", 5566, 5573},   {"ZUAN", 5574, 5575},
    {"ZUI", 5576, 5579},  {"ZUN", 5580, 5581}, {"ZUO", 5582, 5589},
};

// Level-1 codes that lie in no interval. The syllables ER, GA and COU have no level-1
// interval at all.
const int kLevel1Gaps[] = {1738, 2053, 2101, 2288, 2289, 2290, 2291,
                           2292, 2293, 2294, 2301, 2433, 2434, 4808};

// Listed codes whose syllable is fixed.
struct FixedCode {
    int code;
    const char* syllable;
};
const FixedCode kFixedCodes[] = {
    {2152, "ZHAI"}, {5601, "CHU"}, {5603, "WU"}, {7746, "ZHAI"}, {8109, "ZHAI"}, {8794, "ZHA"},
    {6246, "GA"},   {7056, "GA"},  {7057, "GA"}, {7424, "GA"},   {7837, "GA"},
};

// Level-1 characters filed under a reading other than the one ICU gives first.
const FixedCode kPlacementReadings[] = {
    {2380, "FO"},    // 佛 (ICU: fú)
    {3109, "KA"},    // 咯 (ICU: gē)
    {3253, "LE"},    // 勒 (ICU: lēi)
    {4313, "SHUI"},  // 谁 (ICU: shéi)
    {5506, "ZHUA"},  // 爪 (ICU: zhǎo)
    {5521, "ZHUI"},  // 椎 (ICU: chuí)
};

// Level-2 characters whose usual reading is not the one ICU gives first. GA belongs to
// the five fixed codes only.
const FixedCode kLevel2Readings[] = {
    {6328, "M"},    // 呒 (ICU: fǔ)
    {6340, "XIA"},  // 呷 (ICU: gā)
};

// Level-2 codes without a syllable.
const int kLevel2Empty[] = {5602};

// Level-2 codes whose text is no plain syllable: only the first character (L, N or the
// digit 4) is relied on, by the grouping of names. The L and N texts spell the vowel
// as "Ü"; the others are the syllable after the marker "4337 ".
const int kUmlautCodes[] = {6744, 7321, 7586, 7918, 7989, 8158, 7704, 7847, 8412};
const int kMarkedCodes[] = {6075, 6358, 7684, 8043, 8457};

// First letters of level-1 codes.
struct FirstLetter {
    char letter;
    int first;
    int last;
};
const FirstLetter kFirstLetters[] = {
    {'A', 1601, 1636}, {'B', 1637, 1832}, {'C', 1833, 2077}, {'D', 2078, 2273}, {'E', 2274, 2301},
    {'F', 2302, 2432}, {'G', 2433, 2593}, {'H', 2594, 2786}, {'J', 2787, 3105}, {'K', 3106, 3211},
    {'L', 3212, 3471}, {'M', 3472, 3634}, {'N', 3635, 3721}, {'O', 3722, 3729}, {'P', 3730, 3857},
    {'Q', 3858, 4026}, {'R', 4027, 4085}, {'S', 4086, 4389}, {'T', 4390, 4557}, {'W', 4558, 4683},
    {'X', 4684, 4924}, {'Y', 4925, 5248}, {'Z', 5249, 5589},
};

bool contains(const int* begin, const int* end, int code) {
    return std::find(begin, end, code) != end;
}
template <size_t N>
bool contains(const int (&list)[N], int code) {
    return contains(list, list + N, code);
}

struct Icu {
    UConverter* converter = nullptr;
    std::unique_ptr<icu::Transliterator> hanLatin;
    const icu::Normalizer2* nfd = nullptr;

    Icu() {
        UErrorCode status = U_ZERO_ERROR;
        converter = ucnv_open("gb18030", &status);
        hanLatin.reset(icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, status));
        nfd = icu::Normalizer2::getNFDInstance(status);
        if (U_FAILURE(status)) {
            std::fprintf(stderr, "ICU: %s\n", u_errorName(status));
            std::exit(1);
        }
    }
    ~Icu() { ucnv_close(converter); }

    // The character of a GB2312 code, or an empty text when GB18030 has none there.
    icu::UnicodeString character(int code) {
        const char bytes[2] = {static_cast<char>(code / 100 + 160),
                               static_cast<char>(code % 100 + 160)};
        UChar out[4];
        UErrorCode status = U_ZERO_ERROR;
        int32_t n = ucnv_toUChars(converter, out, 4, bytes, 2, &status);
        if (U_FAILURE(status) || n != 1 || out[0] == 0xFFFD ||
            (out[0] >= 0xE000 && out[0] < 0xF900))
            return {};
        return icu::UnicodeString(out, n);
    }

    // The toneless upper-case syllable, with "Ü" kept where keepUmlaut is set and
    // otherwise written "V" (but "UE" before E, where no other reading exists).
    std::string syllable(const icu::UnicodeString& ch, bool keepUmlaut) {
        if (ch.isEmpty()) return {};
        icu::UnicodeString latin(ch);
        hanLatin->transliterate(latin);
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString decomposed = nfd->normalize(latin, status);
        if (U_FAILURE(status)) return {};
        std::string out;
        for (int32_t i = 0; i < decomposed.length(); ++i) {
            UChar c = decomposed.charAt(i);
            if (c >= 'a' && c <= 'z') {
                out.push_back(static_cast<char>(c - 'a' + 'A'));
            } else if (c >= 'A' && c <= 'Z') {
                out.push_back(static_cast<char>(c));
            } else if (c == 0x0308 && !out.empty() && out.back() == 'U') {
                // The diaeresis marks ü.
                out.pop_back();
                // Skip tone marks between ü and the next letter.
                int32_t j = i + 1;
                while (j < decomposed.length() && decomposed.charAt(j) >= 0x0300 &&
                       decomposed.charAt(j) <= 0x036F)
                    ++j;
                const bool beforeE = j < decomposed.length() &&
                                     (decomposed.charAt(j) == 'e' || decomposed.charAt(j) == 'E');
                if (keepUmlaut)
                    out += "\xC3\x9C";  // Ü
                else
                    out += beforeE ? "U" : "V";
            } else if (c >= 0x0300 && c <= 0x036F) {
                // A tone mark.
            } else {
                // Not transformed: ICU has no reading.
                return {};
            }
        }
        return out;
    }
};

// Ordering of syllables in the level-1 block: alphabetical, except that ü comes right
// after u ("LU" < "LV" < "LUAN").
std::string orderKey(const std::string& syllable) {
    std::string key;
    for (char c : syllable) {
        if (c == 'V') {
            key += "U\x01";
        } else {
            key.push_back(c);
        }
    }
    return key;
}

std::string cString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

int warnings = 0;
bool failed = false;
void warn(const char* fmt, int code, const std::string& a, const std::string& b) {
    std::fprintf(stderr, fmt, code, a.c_str(), b.c_str());
    ++warnings;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.cpp>\n", argv[0]);
        return 2;
    }
    Icu icu;

    // ---- Level 1: intervals ------------------------------------------------------------
    std::vector<int> codes;
    std::vector<std::string> syllables;
    for (int code = kLevel1First; code <= kLevel1Last; ++code) {
        if (code % 100 == 0 || code % 100 > 94) continue;
        if (contains(kLevel1Gaps, code)) continue;
        std::string s = icu.syllable(icu.character(code), false);
        for (const auto& p : kPlacementReadings)
            if (p.code == code) s = p.syllable;
        if (s.empty()) {
            warn("level 1: %d%s%s has no reading in ICU\n", code, "", "");
            continue;
        }
        codes.push_back(code);
        syllables.push_back(s);
    }
    // Longest subsequence whose order keys do not decrease (patience sorting with
    // back-pointers).
    const size_t n = codes.size();
    std::vector<std::string> keys(n);
    for (size_t i = 0; i < n; ++i) keys[i] = orderKey(syllables[i]);
    std::vector<size_t> tails, prev(n, SIZE_MAX);
    for (size_t i = 0; i < n; ++i) {
        auto pos = std::upper_bound(tails.begin(), tails.end(), i,
                                    [&](size_t value, size_t t) { return keys[value] < keys[t]; });
        if (pos != tails.begin()) prev[i] = *(pos - 1);
        if (pos == tails.end())
            tails.push_back(i);
        else
            *pos = i;
    }
    std::vector<bool> kept(n, false);
    for (size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = prev[i])
        kept[i] = true;

    // Each syllable's interval runs from its first to its last kept code; a code that ICU
    // reads otherwise joins the interval of its kept neighbours when both agree.
    std::map<std::string, std::pair<int, int>> intervalOf;
    std::vector<std::string> intervalOrder;
    for (size_t i = 0; i < n; ++i) {
        if (!kept[i]) continue;
        auto it = intervalOf.find(syllables[i]);
        if (it == intervalOf.end()) {
            intervalOf[syllables[i]] = {codes[i], codes[i]};
            intervalOrder.push_back(syllables[i]);
        } else {
            it->second.second = codes[i];
        }
    }
    // A code between two intervals that ICU reads otherwise needs a placement reading.
    for (size_t k = 0; k + 1 < intervalOrder.size(); ++k) {
        auto& cur = intervalOf[intervalOrder[k]];
        const auto& next = intervalOf[intervalOrder[k + 1]];
        for (size_t i = 0; i < n; ++i) {
            if (codes[i] > cur.second && codes[i] < next.first) {
                warn("level 1: %d %s between intervals after %s: add a placement reading\n",
                     codes[i], syllables[i], intervalOrder[k]);
                failed = true;
            }
        }
    }
    // Force the fixed rows.
    for (const auto& f : kFixedIntervals) {
        auto it = intervalOf.find(f.syllable);
        if (it == intervalOf.end()) {
            warn("level 1: %d %s missing from ICU%s\n", f.first, f.syllable, "");
            intervalOf[f.syllable] = {f.first, f.last};
            intervalOrder.push_back(f.syllable);
            continue;
        }
        if (it->second != std::make_pair(f.first, f.last)) {
            warn("level 1: %d %s forced (ICU gives %s)\n", f.first, f.syllable,
                 std::to_string(it->second.first) + "-" + std::to_string(it->second.second));
            it->second = {f.first, f.last};
        }
    }
    // Each interval ends just before the next begins, except at a gap.
    std::sort(intervalOrder.begin(), intervalOrder.end(), [&](const auto& a, const auto& b) {
        return intervalOf[a].first < intervalOf[b].first;
    });
    for (size_t k = 0; k + 1 < intervalOrder.size(); ++k) {
        auto& cur = intervalOf[intervalOrder[k]];
        int nextFirst = intervalOf[intervalOrder[k + 1]].first;
        int end = nextFirst - 1;
        // Step back over gaps and over columns past 94.
        while (end > cur.second && (contains(kLevel1Gaps, end) || end % 100 == 0 || end % 100 > 94))
            --end;
        if (end < cur.second)
            warn("level 1: %d %s overlaps %s\n", cur.second, intervalOrder[k],
                 intervalOrder[k + 1]);
        cur.second = end;
    }
    // Check: no gap code lies inside an interval.
    for (int gap : kLevel1Gaps) {
        for (const auto& s : intervalOrder) {
            const auto& iv = intervalOf[s];
            if (gap >= iv.first && gap <= iv.second) {
                // Split is not supported: the gap must be at an interval's edge.
                warn("level 1: gap %d inside %s%s\n", gap, s, "");
                failed = true;
            }
        }
    }
    for (const char* missing : {"ER", "GA", "COU"}) {
        if (intervalOf.count(missing)) {
            warn("level 1: %d %s has an interval%s\n", 0, missing, "");
            failed = true;
        }
    }

    // ---- Listed codes: 2152 and level 2 ------------------------------------------------
    std::vector<std::pair<int, std::string>> listed;
    std::string fixed2152;
    for (const auto& f : kFixedCodes)
        if (f.code == 2152) fixed2152 = f.syllable;
    listed.emplace_back(2152, fixed2152);
    int level2Empty = 0;
    for (int code = kLevel2First; code <= kLevel2Last; ++code) {
        if (code % 100 == 0 || code % 100 > 94) continue;
        if (contains(kLevel2Empty, code)) {
            ++level2Empty;
            continue;
        }
        icu::UnicodeString ch = icu.character(code);
        std::string s;
        if (contains(kUmlautCodes, code)) {
            s = icu.syllable(ch, true);
        } else if (contains(kMarkedCodes, code)) {
            s = "4337 " + icu.syllable(ch, false);
        } else {
            s = icu.syllable(ch, false);
        }
        for (const auto& r : kLevel2Readings)
            if (r.code == code) s = r.syllable;
        for (const auto& f : kFixedCodes) {
            if (f.code == code && s != f.syllable) {
                warn("level 2: %d %s forced (ICU gives %s)\n", code, f.syllable, s);
                s = f.syllable;
            }
        }
        if (s.empty()) {
            ++level2Empty;
            warn("level 2: %d%s%s has no reading in ICU\n", code, "", "");
            continue;
        }
        listed.emplace_back(code, s);
    }

    // ---- Statistics ----------------------------------------------------------------------
    std::set<std::string> all;
    for (const auto& s : intervalOrder) all.insert(s);
    std::set<std::string> plain = all;
    for (const auto& [code, s] : listed) {
        if (!contains(kUmlautCodes, code) && !contains(kMarkedCodes, code)) plain.insert(s);
    }
    std::fprintf(stderr,
                 "%zu level-1 intervals, %zu listed codes (%d level-2 codes empty), "
                 "%zu distinct plain syllables, %d notes\n",
                 intervalOrder.size(), listed.size(), level2Empty, plain.size(), warnings);

    if (failed) return 1;

    // ---- Output --------------------------------------------------------------------------
    std::ofstream out(argv[1], std::ios::binary);
    out << "// Generated by tools/pinyin/generate.sh from ICU " << U_ICU_VERSION
        << " (GB18030 converter, Han-Latin transform). Do not edit by hand.\n"
        << "// clang-format off\n\n"
        << "#include \"PinyinTable.h\"\n\n"
        << "namespace pinyin_table {\n\n"
        << "// Level-1 codes by interval, in code order.\n"
        << "const Interval kLevel1Intervals[] = {\n";
    for (const auto& s : intervalOrder) {
        const auto& iv = intervalOf[s];
        out << "    {" << iv.first << ", " << iv.second << ", " << cString(s) << "},\n";
    }
    out << "};\n"
        << "const size_t kLevel1IntervalCount = sizeof kLevel1Intervals / sizeof "
           "kLevel1Intervals[0];\n\n"
        << "// Codes with a syllable of their own, in code order.\n"
        << "const Listed kListedCodes[] = {\n";
    for (const auto& [code, s] : listed) out << "    {" << code << ", " << cString(s) << "},\n";
    out << "};\n"
        << "const size_t kListedCodeCount = sizeof kListedCodes / sizeof kListedCodes[0];\n\n"
        << "// First letters of level-1 codes, in code order.\n"
        << "const FirstLetter kFirstLetters[] = {\n";
    for (const auto& f : kFirstLetters)
        out << "    {" << f.first << ", " << f.last << ", '" << f.letter << "'},\n";
    out << "};\n"
        << "const size_t kFirstLetterCount = sizeof kFirstLetters / sizeof kFirstLetters[0];\n\n"
        << "}  // namespace pinyin_table\n";
    return out ? 0 : 1;
}
