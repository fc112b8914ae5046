#include "NSAttributedStringExtend.h"

#include <algorithm>
#include <cmath>

#include "NSStringExtend.h"

namespace {

CGSize wholePoints(CGSize size) {
    return {std::ceil(size.width), std::ceil(size.height)};
}

}  // namespace

CGSize NSAttributedStringExtend::attributeWrapStringSizeForContainWidth(
    const std::vector<TextRun>& text, CGFloat width) {
    return wholePoints(measureTextRuns(text, {width, NSStringExtend::kUnboundedHeight},
                                       LineBreakMode::WordWrap, false));
}

CGSize NSAttributedStringExtend::attributeStringSizeForContainWidth(
    const std::vector<TextRun>& text, CGFloat width) {
    CGSize size = measureTextRuns(text, {width, NSStringExtend::kUnboundedHeight},
                                  LineBreakMode::WordWrap, true);
    if (!std::isnan(width)) size.width = std::min(size.width, std::max<CGFloat>(width, 0));
    return wholePoints(size);
}
