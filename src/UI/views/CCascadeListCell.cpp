/*
 * Draws one row of the cascade chooser: a 14-point title and a trailing mark picked by node type
 * and selection. updateWithData creates the label on first use and sets its text. updateForType
 * then creates, swaps or removes the mark and resizes the title around it. When animated, the mark
 * grows from or shrinks to a 1-point dot at its centre.
 */
#include "CCascadeListCell.h"

#include "UIFont.h"
#include "UIViewExtend.h"

namespace {

// The title's left inset, and the mark's distance from the right edge.
constexpr CGFloat kCascadeCellInset = 15;
constexpr CGFloat kCascadeCellTitleHeight = 20;

// A 1×1 rect centred on the frame, the point the mark grows from and shrinks back to.
CGRect cascadeCellDot(CGRect frame) {
    return CGRectMake(frame.origin.x + frame.size.width / 2 - 0.5,
                      frame.origin.y + frame.size.height / 2 - 0.5, 1, 1);
}

}  // namespace

CCascadeListCell::CCascadeListCell(CGRect frame, std::string reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {
    // The frame is set at once because the label and mark positions are computed from the cell's
    // width and height.
    setFrame(frame);
}

std::shared_ptr<UIImage> CCascadeListCell::imageForType(int type, bool selected) const {
    switch (type) {
        case CascadeNodeTypeBranch:
            return UIImage::imageNamed("gtv_cell_disclosure");
        case CascadeNodeTypeSingleChoice:
        case CascadeNodeTypeMultipleChoice:
            // Choice leaves show a mark only when selected; the null returned otherwise makes
            // updateForType remove any existing mark.
            return selected ? UIImage::imageNamed("list_selected") : nullptr;
        default:
            return nullptr;
    }
}

void CCascadeListCell::updateWithData(const std::shared_ptr<CCascadeSelectorCellData>& data,
                                      bool animated) {
    if (!_titleLable) {
        const CGFloat cw = UIViewExtend::width(this);
        const CGFloat ch = UIViewExtend::height(this);
        _titleLable = std::make_shared<UILabel>(
            CGRectMake(kCascadeCellInset, (ch - kCascadeCellTitleHeight) / 2,
                       cw - 2 * kCascadeCellInset, kCascadeCellTitleHeight));
        _titleLable->setBackgroundColor(UIColor::clearColor());
        _titleLable->setFont(UIFont::systemFontOfSize(14));
        addSubview(_titleLable);
    }
    _titleLable->setText(data ? data->title() : std::string{});
    if (data) {
        updateForType(data->type(), data->selected(), animated);
    } else {
        // Null data clears the title and passes type −1, which matches no case, so any mark is
        // removed.
        updateForType(-1, false, animated);
    }
}

void CCascadeListCell::updateForType(int type, bool selected, bool animated) {
    const CGFloat cw = UIViewExtend::width(this);
    const CGFloat ch = UIViewExtend::height(this);
    auto image = imageForType(type, selected);
    if (image) {
        const CGSize size = image->size();
        if (!_operationImageView) {
            _operationImageView = std::make_shared<UIImageView>(image);
            addSubview(_operationImageView);
        } else {
            _operationImageView->setImage(image);
        }
        const CGRect target =
            CGRectMake(cw - kCascadeCellInset - size.width, static_cast<int>(ch - size.height) / 2,
                       size.width, size.height);
        // With the title at x 15, this width ends it 15 points before the mark's left edge.
        if (_titleLable) UIViewExtend::setWidth(_titleLable.get(), cw - 45 - size.width);
        if (animated) {
            auto mark = _operationImageView;
            mark->setAlpha(0);
            mark->setFrame(cascadeCellDot(target));
            UIView::animateWithDuration(kMarkDuration, [mark, target] {
                mark->setFrame(target);
                mark->setAlpha(1);
            });
        } else {
            _operationImageView->setAlpha(1);
            _operationImageView->setFrame(target);
        }
        return;
    }
    if (!_operationImageView) return;
    if (_titleLable) {
        _titleLable->setFrame(CGRectMake(kCascadeCellInset, (ch - kCascadeCellTitleHeight) / 2,
                                         cw - 2 * kCascadeCellInset, kCascadeCellTitleHeight));
    }
    // The member is cleared before animating, so a later update creates a new mark instead of
    // reusing the fading one; the lambdas keep the old view alive until it is removed.
    auto mark = std::move(_operationImageView);
    _operationImageView.reset();
    if (!animated) {
        mark->removeFromSuperview();
        return;
    }
    UIView::animateWithDuration(
        kMarkDuration,
        [mark] {
            mark->setFrame(cascadeCellDot(mark->frame()));
            mark->setAlpha(0);
        },
        [mark](bool) { mark->removeFromSuperview(); });
}
