/*
 * Wraps ICU regular expressions. The constructor translates option bits to ICU flags and compiles
 * the pattern once into a shared Compiled holder, or records an error text. Every query converts
 * its UTF-8 text to a UnicodeString, builds a fresh matcher with a time limit, runs it and turns
 * the results back into UTF-8 texts with UTF-16 ranges. Because no matcher outlives one call,
 * copies that share the compiled pattern share no matching state.
 */
#include "Regex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <climits>

struct Regex::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {
namespace regeximpl {

// ICU's time limit counts steps of roughly a millisecond each.
constexpr int32_t kTimeLimit = 3000;

// ICU measures strings in int32_t, so text longer than INT32_MAX bytes is refused rather than cut
// short by the cast; fromUTF8 turns ill-formed bytes into U+FFFD.
bool toUnicode(std::string_view utf8, icu::UnicodeString& out) {
    if (utf8.size() > static_cast<size_t>(INT32_MAX)) return false;
    out = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    return true;
}

std::string toUTF8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// The matcher does not copy input, so the caller's UnicodeString must stay alive for as long as
// the matcher is used, as every caller here keeps it in a local beside the matcher.
std::unique_ptr<icu::RegexMatcher> makeMatcher(const icu::RegexPattern& pattern,
                                               const icu::UnicodeString& input) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(input, status));
    if (U_FAILURE(status) || !matcher) return nullptr;
    // A time-out later makes find, matches or replaceAll fail with a failure status, which every
    // caller treats as no match or no result.
    matcher->setTimeLimit(kTimeLimit, status);
    if (U_FAILURE(status)) return nullptr;
    return matcher;
}

RegexMatch currentMatch(const icu::RegexMatcher& matcher, const icu::UnicodeString& input) {
    RegexMatch match;
    // groupCount excludes group 0, so the loop runs groups+1 times: a pattern with two groups
    // fills indices 0, 1 and 2.
    const int32_t groups = matcher.groupCount();
    for (int32_t g = 0; g <= groups; ++g) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t start = matcher.start(g, status);
        const int32_t end = matcher.end(g, status);
        // A group that took no part reports start -1. It still gets a slot so that ranges and
        // texts stay indexed by group number.
        if (U_FAILURE(status) || start < 0 || end < start) {
            match.ranges.push_back(NSRange{});
            match.texts.emplace_back();
            continue;
        }
        match.ranges.push_back(
            NSRange{static_cast<size_t>(start), static_cast<size_t>(end - start)});
        // start and end are UTF-16 offsets into input, the same units the returned ranges use.
        match.texts.push_back(toUTF8(input.tempSubStringBetween(start, end)));
    }
    return match;
}

}  // namespace regeximpl
}  // namespace

Regex::Regex(std::string_view pattern, uint32_t options) : m_pattern(pattern) {
    // Each of the seven option bits maps to one ICU flag; any other bits are ignored.
    uint32_t flags = 0;
    if (options & CaseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
    if (options & AllowCommentsAndWhitespace) flags |= UREGEX_COMMENTS;
    if (options & IgnoreMetacharacters) flags |= UREGEX_LITERAL;
    if (options & DotMatchesLineSeparators) flags |= UREGEX_DOTALL;
    if (options & AnchorsMatchLines) flags |= UREGEX_MULTILINE;
    if (options & UseUnixLineSeparators) flags |= UREGEX_UNIX_LINES;
    if (options & UseUnicodeWordBoundaries) flags |= UREGEX_UWORD;

    icu::UnicodeString source;
    if (!regeximpl::toUnicode(pattern, source)) {
        m_error = "pattern too long";
        return;
    }
    UParseError where{};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(source, flags, where, status));
    if (U_FAILURE(status) || !compiled) {
        m_error = std::string("invalid pattern: ") + u_errorName(status);
        // The message carries ICU's error name, followed by the pattern offset only when ICU
        // reported one.
        if (where.offset >= 0) m_error += " at offset " + std::to_string(where.offset);
        return;
    }
    auto c = std::make_shared<Compiled>();
    c->pattern = std::move(compiled);
    m_compiled = std::move(c);
}

bool Regex::isValid() const {
    return m_compiled != nullptr;
}

size_t Regex::numberOfCaptureGroups() const {
    if (!m_compiled) return 0;
    icu::UnicodeString empty;
    // The group count is read from a matcher, so a throwaway matcher over an empty string is built
    // just to ask it.
    auto matcher = regeximpl::makeMatcher(*m_compiled->pattern, empty);
    return matcher ? static_cast<size_t>(matcher->groupCount()) : 0;
}

std::optional<RegexMatch> Regex::search(std::string_view text) const {
    if (!m_compiled) return std::nullopt;
    icu::UnicodeString input;
    if (!regeximpl::toUnicode(text, input)) return std::nullopt;
    auto matcher = regeximpl::makeMatcher(*m_compiled->pattern, input);
    if (!matcher) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // find starts at the beginning of input; a time-out ends the search with a failure status and
    // returns nothing.
    if (!matcher->find(status) || U_FAILURE(status)) return std::nullopt;
    return regeximpl::currentMatch(*matcher, input);
}

bool Regex::found(std::string_view text) const {
    return search(text).has_value();
}

bool Regex::matchesWhole(std::string_view text) const {
    if (!m_compiled) return false;
    icu::UnicodeString input;
    if (!regeximpl::toUnicode(text, input)) return false;
    auto matcher = regeximpl::makeMatcher(*m_compiled->pattern, input);
    if (!matcher) return false;
    UErrorCode status = U_ZERO_ERROR;
    // matches requires the pattern to cover the whole input, unlike find: "b" matches the whole of
    // "b" but not "ab".
    const bool whole = matcher->matches(status);
    return whole && U_SUCCESS(status);
}

std::vector<RegexMatch> Regex::allMatches(std::string_view text) const {
    std::vector<RegexMatch> matches;
    if (!m_compiled) return matches;
    icu::UnicodeString input;
    if (!regeximpl::toUnicode(text, input)) return matches;
    auto matcher = regeximpl::makeMatcher(*m_compiled->pattern, input);
    if (!matcher) return matches;
    UErrorCode status = U_ZERO_ERROR;
    // Each find resumes after the previous match, so the matches collected here do not overlap.
    while (matcher->find(status) && U_SUCCESS(status))
        matches.push_back(regeximpl::currentMatch(*matcher, input));
    if (U_FAILURE(status)) matches.clear();  // ran away: report nothing, not a partial list
    return matches;
}

std::optional<std::string> Regex::replaceAll(std::string_view text,
                                             std::string_view replacementTemplate) const {
    if (!m_compiled) return std::nullopt;
    icu::UnicodeString input, replacement;
    if (!regeximpl::toUnicode(text, input) ||
        !regeximpl::toUnicode(replacementTemplate, replacement))
        return std::nullopt;
    auto matcher = regeximpl::makeMatcher(*m_compiled->pattern, input);
    if (!matcher) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // ICU expands "$n" and backslash escapes in the template; a malformed template or a time-out
    // sets a failure status and gives nothing.
    const icu::UnicodeString result = matcher->replaceAll(replacement, status);
    if (U_FAILURE(status)) return std::nullopt;
    return regeximpl::toUTF8(result);
}

bool Regex::matches(std::string_view pattern, std::string_view text, uint32_t options) {
    // Compiles the pattern on every call, so a caller matching one pattern repeatedly pays
    // compilation each time; a kept Regex avoids that.
    return Regex(pattern, options).matchesWhole(text);
}
