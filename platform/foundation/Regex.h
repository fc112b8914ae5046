#pragma once
// Regular expressions in ICU syntax, in place of the platform's regular expression
// class and of "SELF MATCHES" predicates.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "NSRange.h"

// One match: index 0 is the whole match, index i capture group i. Ranges count UTF-16
// code units of the searched text; a group that took no part has the range
// {NSNotFound, 0} and the empty text.
struct RegexMatch {
    std::vector<NSRange> ranges;
    std::vector<std::string> texts;

    NSRange range() const { return ranges.at(0); }
    const std::string& text() const { return texts.at(0); }
};

// A pattern compiled once. A pattern that does not compile gives an invalid Regex that
// reports why and matches nothing. Copies share the compiled pattern; every operation is
// const and may run on several threads at once. Texts are UTF-8; ill-formed bytes are
// matched as U+FFFD. A match that runs away (catastrophic backtracking past ICU's time
// limit, a few seconds) counts as no match rather than hanging the caller.
class Regex {
public:
    // Options, combined with | (the platform's option values).
    enum Options : uint32_t {
        CaseInsensitive = 1 << 0,
        AllowCommentsAndWhitespace = 1 << 1,
        IgnoreMetacharacters = 1 << 2,
        DotMatchesLineSeparators = 1 << 3,
        AnchorsMatchLines = 1 << 4,
        UseUnixLineSeparators = 1 << 5,
        UseUnicodeWordBoundaries = 1 << 6,
    };

    explicit Regex(std::string_view pattern, uint32_t options = 0);

    bool isValid() const;
    // Why the pattern did not compile (empty when it did).
    const std::string& error() const { return m_error; }
    const std::string& pattern() const { return m_pattern; }
    // The number of capture groups (0 for an invalid pattern).
    size_t numberOfCaptureGroups() const;

    // The first match anywhere in the text, or nothing.
    std::optional<RegexMatch> search(std::string_view text) const;
    // Whether the pattern matches somewhere in the text.
    bool found(std::string_view text) const;
    // Whether the pattern matches the whole text (as a "SELF MATCHES" predicate does).
    bool matchesWhole(std::string_view text) const;
    // Every non-overlapping match, left to right.
    std::vector<RegexMatch> allMatches(std::string_view text) const;
    // The text with every match replaced by the template, where "$n" stands for group n
    // and "\" escapes the next character. Nothing for an invalid pattern or template.
    std::optional<std::string> replaceAll(std::string_view text,
                                          std::string_view replacementTemplate) const;

    // One-off whole-text match; NO for a pattern that does not compile.
    static bool matches(std::string_view pattern, std::string_view text, uint32_t options = 0);

private:
    struct Compiled;
    std::shared_ptr<const Compiled> m_compiled;
    std::string m_pattern;
    std::string m_error;
};
