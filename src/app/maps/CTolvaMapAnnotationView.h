#pragma once
// A point shown by its name in a speech bubble pointing down at it; blue when selected.

#include <memory>
#include <string>

#include "CBubbleView.h"
#include "MapAnnotation.h"
#include "UILabel.h"

class CTolvaMapAnnotationView : public MapAnnotationView {
public:
    static constexpr CGFloat kFontSize = 14;
    // Widest text kept on one line; the widest wrapped box.
    static constexpr CGFloat kSingleLineWidth = 200;
    static constexpr CGFloat kWrapWidth = 200;

    CTolvaMapAnnotationView(std::shared_ptr<MapAnnotation> annotation, std::string reuseIdentifier);
    std::string className() const override { return "CTolvaMapAnnotationView"; }

    // Also shows the annotation's alias name.
    void setAnnotation(std::shared_ptr<MapAnnotation> annotation) override;
    void setTitle(const std::string& title);
    // One line up to 200 pt; longer texts wrap into two lines of a narrower box, the second
    // cut at its end.
    static CGSize sizeOfTitleLabelForText(const std::string& text);
    void setSelected(bool selected, bool animated) override;

    const std::shared_ptr<CBubbleView>& bubbleView() const { return _bubbleView; }
    const std::shared_ptr<UILabel>& titleLabel() const { return _titleLabel; }

private:
    void applySelectedLook(bool selected);

    std::shared_ptr<CBubbleView> _bubbleView;
    std::shared_ptr<UILabel> _titleLabel;
};
