/*
 * Builds a map marker view that shows a text inside a bubble. Setting the annotation passes its
 * alias name to setTitle, which sizes a label, wraps it in a bubble made on first use, resizes
 * this view to the bubble and lifts it so the bubble's bottom edge sits on the point. Selection
 * recolours the bubble and label through applySelectedLook, which also runs when the bubble is
 * first made, so a view that is already selected starts in the right colours.
 */
#include "CTolvaMapAnnotationView.h"

#include "CTolvaMapAnnotation.h"
#include "TextMeasure.h"
#include "UIColorExtend.h"
#include "UIFont.h"

CTolvaMapAnnotationView::CTolvaMapAnnotationView(std::shared_ptr<MapAnnotation> annotation,
                                                 std::string reuseIdentifier)
    : MapAnnotationView(nullptr, std::move(reuseIdentifier)) {
    // The base gets no annotation here; calling this class's own setAnnotation afterwards makes
    // the alias title appear at construction too.
    setAnnotation(std::move(annotation));
}

void CTolvaMapAnnotationView::setAnnotation(std::shared_ptr<MapAnnotation> annotation) {
    MapAnnotationView::setAnnotation(annotation);
    // Other annotation kinds keep whatever title the view already had.
    if (auto tolva = std::dynamic_pointer_cast<CTolvaMapAnnotation>(annotation))
        setTitle(tolva->aliasName());
}

CGSize CTolvaMapAnnotationView::sizeOfTitleLabelForText(const std::string& text) {
    auto font = UIFont::systemFontOfSize(kFontSize);
    const CGSize line = measureTextLine(text, *font);
    if (line.width <= kSingleLineWidth) return line;
    // Two half-lines plus 20 pt of slack are used while they fit in 2 × kWrapWidth. Example: a 260
    // pt line gives 300 < 400, so the box is 260 / 2 + 20 = 150 pt wide. A 380 pt line gives 420,
    // which is not below 400, so the box is capped at 200 and the tail is truncated.
    const CGFloat width = line.width + 40 < 2 * kWrapWidth ? line.width / 2 + 20 : kWrapWidth;
    return measureText(text, *font, CGSizeMake(width, 2 * font->lineHeight()),
                       LineBreakMode::TruncatingTail);
}

void CTolvaMapAnnotationView::setTitle(const std::string& title) {
    if (!_titleLabel) {
        _titleLabel = std::make_shared<UILabel>();
        _titleLabel->setFont(UIFont::systemFontOfSize(kFontSize));
        _titleLabel->setNumberOfLines(2);
        _titleLabel->setLineBreakMode(LineBreakMode::TruncatingTail);
        _titleLabel->setBackgroundColor(UIColor::clearColor());
    }
    _titleLabel->setText(title);
    const CGSize size = sizeOfTitleLabelForText(title);
    _titleLabel->setFrame(CGRectMake(0, 0, size.width, size.height));
    if (!_bubbleView) {
        _bubbleView = std::make_shared<CBubbleView>();
        _bubbleView->setArrorDir(1);
        _bubbleView->setContentView(_titleLabel);
        addSubview(_bubbleView);
        applySelectedLook(isSelected());
    }
    _bubbleView->contentViewSizeHasChange();
    const CGSize bubble = _bubbleView->bounds().size;
    _bubbleView->setFrame(CGRectMake(0, 0, bubble.width, bubble.height));
    CGRect frame = this->frame();
    frame.size = bubble;
    setFrame(frame);
    // Raising the view by half the bubble's height puts its bottom edge on the coordinate.
    setCenterOffset({0, -bubble.height / 2});
}

void CTolvaMapAnnotationView::setSelected(bool selected, bool animated) {
    MapAnnotationView::setSelected(selected, animated);
    applySelectedLook(selected);
}

void CTolvaMapAnnotationView::applySelectedLook(bool selected) {
    // Before the first setTitle there is no bubble or label to colour; setTitle applies the look
    // once it makes them.
    if (!_bubbleView) return;
    _bubbleView->setBackgroundColor(selected ? UIColorExtend::flatBlueColor()
                                             : UIColor::whiteColor());
    _titleLabel->setTextColor(selected ? UIColor::whiteColor() : UIColor::blackColor());
}
