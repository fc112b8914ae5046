/*
 * Implements the row helpers: case-insensitive cell look-ups, row-to-dictionary conversion, total
 * formatting, filling key references from row values and then frame controls, and evaluating
 * highlight rules. highlightHolds runs fillKeys on the rule before evaluating it. onMainThread
 * runs work at once on the main thread or queues it to the main queue.
 */
#include "CRTRowData.h"

#include <cstdio>
#include <utility>

#include "CRichTextFrameAtt.h"
#include "CRichTextLogicExpress.h"
#include "Dispatch.h"
#include "NSStringExtend.h"
#include "Text.h"

namespace rtrowdata {

bool sameColumn(std::string_view a, std::string_view b) {
    // Names of different byte length never match.
    return a.size() == b.size() && text::isEqualIgnoringCase(a, b);
}

std::optional<std::string> cellValue(const CRowObj& row, std::string_view column, bool last) {
    std::optional<std::string> found;
    if (!row.arRow()) return found;
    for (const auto& cell : *row.arRow()) {
        if (!cell || !cell->szItemcode() || !sameColumn(*cell->szItemcode(), column)) continue;
        found = cell->szItemname().value_or("");
        if (!last) break;
    }
    return found;
}

Dictionary rowValues(const CRowObj& row) {
    Dictionary values;
    if (!row.arRow()) return values;
    for (const auto& cell : *row.arRow()) {
        if (!cell || !cell->szItemcode()) continue;
        values.set(*cell->szItemcode(), Value(cell->szItemname().value_or("")));
    }
    return values;
}

std::string formatTotal(double total) {
    char buffer[64];
    // Always two decimals: 3 gives "3.00" and -1.5 gives "-1.50".
    std::snprintf(buffer, sizeof buffer, "%0.2f", total);
    return buffer;
}

bool isNumberText(std::string_view text) {
    return !text.empty() && NSStringExtend::isFloatNumberString(text);
}

std::string fillKeys(const CRichTextFrameAtt* frame, std::string_view text, const Dictionary& row) {
    std::string filled(text);
    size_t from = 0;
    for (;;) {
        // Positions are UTF-16 units to match the NSRange the key finder returns, and the length
        // is recomputed because each replacement changes it.
        const size_t length = text::utf16Length(filled);
        if (from >= length) break;
        const NSRange range =
            CRichTextLogicExpress::FindControllKeyStr(filled, NSMakeRange(from, length - from));
        if (!range.found()) break;
        // Drops the delimiter character at each end of the match, leaving the bare key.
        const std::string key =
            text::substringWithRange(filled, NSMakeRange(range.location + 1, range.length - 2));
        std::optional<std::string> value;
        if (const Value* entry = row.find(key)) value = entry->stringValue();
        if (!value && frame) value = frame->GetValueFromKey(key, &row);
        const std::string replacement = value.value_or(key);
        filled = text::substringToIndex(filled, range.location) + replacement +
                 text::substringFromIndex(filled, range.end());
        // Resuming after the inserted text keeps its contents from being expanded again; a match
        // at 4 replaced by "abc" resumes at 7.
        from = range.location + text::utf16Length(replacement);
    }
    return filled;
}

bool highlightHolds(const CRichTextFrameAtt* frame, const std::optional<std::string>& rule,
                    const Dictionary& row) {
    if (!rule || rule->empty()) return false;
    const std::string filled = fillKeys(frame, *rule, row);
    if (filled.empty()) return false;
    const CRichTextLogicExpress evaluator =
        frame ? frame->InitRichTextLExpWithRTCtrlKvAndDic(row) : CRichTextLogicExpress();
    // The expression id is taken from the fourth character on, so "le:42" evaluates "42".
    const NSRange reference = text::rangeOfString(filled, "le:");
    if (reference.found()) {
        CRichTextLogicExpress::Error error;
        const auto result = evaluator.calculateLogicExpressionWithKeyString(
            text::substringFromIndex(filled, 3), error);
        // A parse error or a missing result counts as not holding.
        return !error && result && Value(*result).integerValue() != 0;
    }
    return evaluator.checkFlag(filled);
}

void onMainThread(std::function<void()> block) {
    if (isMainThread()) {
        block();
        return;
    }
    DispatchQueue::main()->async(std::move(block));
}

}  // namespace rtrowdata
