#pragma once
// Measurement of text whose font changes along it, given as runs of text each in its
// font. Sizes are in whole points (rounded up).

#include <vector>

#include "Geometry.h"
#include "TextMeasure.h"

class NSAttributedStringExtend {
public:
    // The text laid out in lines within the width (no height limit), broken at word
    // boundaries; each line as tall as its tallest font.
    static CGSize attributeWrapStringSizeForContainWidth(const std::vector<TextRun>& text,
                                                         CGFloat width);
    // The text laid out on one line, no wider than the width.
    static CGSize attributeStringSizeForContainWidth(const std::vector<TextRun>& text,
                                                     CGFloat width);
};
