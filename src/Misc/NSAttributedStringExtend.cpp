/*
 * Both sizes come from measureTextRuns with the given width, unbounded height and word wrapping,
 * rounded by wholePoints; only the last flag and the width clamp differ.
 */
#include "NSAttributedStringExtend.h"

#include <algorithm>
#include <cmath>

#include "NSStringExtend.h"
#include "TextSizeRounding.h"

CGSize NSAttributedStringExtend::attributeWrapStringSizeForContainWidth(
    const std::vector<TextRun>& text, CGFloat width) {
    return textsize::wholePoints(measureTextRuns(text, {width, NSStringExtend::kUnboundedHeight},
                                                 LineBreakMode::WordWrap, false));
}

CGSize NSAttributedStringExtend::attributeStringSizeForContainWidth(
    const std::vector<TextRun>& text, CGFloat width) {
    CGSize size = measureTextRuns(text, {width, NSStringExtend::kUnboundedHeight},
                                  LineBreakMode::WordWrap, true);
    // A NaN width keeps the measured width; a negative width clamps the result to 0, so width -5
    // gives 0.
    if (!std::isnan(width)) size.width = std::min(size.width, std::max<CGFloat>(width, 0));
    return textsize::wholePoints(size);
}
