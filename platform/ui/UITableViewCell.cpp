/*
 * Lays out and draws a table row: a content view holding lazily made labels and an image view,
 * plus an accessory, a delete button, background views and a separator, all direct subviews of the
 * cell. Setters only record state and call setNeedsLayout, except the editing and
 * delete-confirmation setters, which lay out at once. layoutSubviews then derives every frame from
 * bounds, editing state, indentation and accessory width. Selection and highlight share one path:
 * both flags feed updateSelectionAppearance, which inserts or removes the selected background view
 * and highlights the labels.
 */
#include "UITableViewCell.h"

#include <algorithm>

#include "CGContext.h"
#include "UIFont.h"
#include "UIGraphics.h"
#include "UIImage.h"

namespace {

// Side of the square glyph view; accessoryWidth also reserves this much for a standard accessory.
constexpr double kAccessoryGlyph = 20;
// Gap between the accessory and the cell's right edge.
constexpr double kAccessoryMargin = 13;
// Left inset given to the content view while editing when shouldIndentWhileEditing is set.
constexpr double kDeleteControlWidth = 38;
// Width of the delete button and of the right inset while it shows.
constexpr double kDeleteButtonWidth = 82;
// Gap before and after the image and at the right end of the label area.
constexpr double kLabelMargin = 15;

// The standard accessories, drawn as lines: a chevron or a check mark.
class AccessoryGlyph : public UIView {
public:
    explicit AccessoryGlyph(UITableViewCellAccessoryType type)
        : UIView(CGRectMake(0, 0, kAccessoryGlyph, kAccessoryGlyph)), m_type(type) {
        setOpaque(false);
        setUserInteractionEnabled(false);
    }
    std::string className() const override { return "UITableViewCellAccessory"; }
    UITableViewCellAccessoryType type() const { return m_type; }

    // Points are fractions of the bounds, so the glyph scales with its frame. Every type other
    // than Checkmark gets the grey chevron.
    void drawRect(CGRect) override {
        CGContext* c = UIGraphicsGetCurrentContext();
        if (!c) return;
        const CGRect b = bounds();
        c->setLineWidth(2);
        if (m_type == UITableViewCellAccessoryType::Checkmark) {
            c->setRGBStrokeColor(0, 0.48, 1, 1);
            c->moveToPoint(b.size.width * 0.2, b.size.height * 0.55);
            c->addLineToPoint(b.size.width * 0.42, b.size.height * 0.75);
            c->addLineToPoint(b.size.width * 0.8, b.size.height * 0.3);
        } else {
            c->setRGBStrokeColor(0.78, 0.78, 0.8, 1);
            c->moveToPoint(b.size.width * 0.4, b.size.height * 0.25);
            c->addLineToPoint(b.size.width * 0.65, b.size.height * 0.5);
            c->addLineToPoint(b.size.width * 0.4, b.size.height * 0.75);
        }
        c->strokePath();
    }

private:
    UITableViewCellAccessoryType m_type;
};

}  // namespace

// The initial 320 by 44 frame is what the content view copies; layoutSubviews resizes both later.
UITableViewCell::UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UIView(CGRectMake(0, 0, 320, 44)),
      m_style(style),
      m_reuseIdentifier(std::move(reuseIdentifier)) {
    setBackgroundColor(UIColor::whiteColor());
    m_contentView = std::make_shared<UIView>(bounds());
    m_contentView->setOpaque(false);
    addSubview(m_contentView);
    // The separator starts hidden with a zero frame; setSeparator shows it and layoutSubviews
    // places it.
    m_separator = std::make_shared<UIView>(CGRectZero);
    m_separator->setBackgroundColor(UIColor::colorWithWhite(0.78, 1));
    m_separator->setHidden(true);
    addSubview(m_separator);
}

// Clears selection, highlight and the delete confirmation only. Editing, accessory, indentation
// and label text stay as the previous row left them.
void UITableViewCell::prepareForReuse() {
    m_selected = false;
    m_highlighted = false;
    m_showingDeleteConfirmation = false;
    m_deleteTitle.clear();
    if (m_deleteButton) m_deleteButton->setHidden(true);
    updateSelectionAppearance();
}

// Creates the label in the slot only on first call, inside the content view. Its highlight matches
// the current selection state, so a label made while the row is selected already looks selected.
// setNeedsLayout gives it a real frame in place of the zero one.
UILabel* UITableViewCell::makeLabel(std::shared_ptr<UILabel>& slot, double fontSize) {
    if (!slot) {
        slot = std::make_shared<UILabel>(CGRectZero);
        slot->setFont(UIFont::systemFontOfSize(fontSize));
        slot->setBackgroundColor(UIColor::clearColor());
        slot->setOpaque(false);
        slot->setHighlightedTextColor(UIColor::whiteColor());
        slot->setHighlighted((m_selected || m_highlighted) &&
                             m_selectionStyle != UITableViewCellSelectionStyle::None);
        m_contentView->addSubview(slot);
        setNeedsLayout();
    }
    return slot.get();
}

UILabel* UITableViewCell::textLabel() {
    const double size = m_style == UITableViewCellStyle::Value2 ? 13 : 17;
    return makeLabel(m_textLabel, size);
}

// Returns null for the Default style, so callers must check. Value1 styling is applied only when
// the label is first made, so later text color or alignment changes by callers persist.
UILabel* UITableViewCell::detailTextLabel() {
    if (m_style == UITableViewCellStyle::Default) return nullptr;
    const bool fresh = !m_detailTextLabel;
    UILabel* label =
        makeLabel(m_detailTextLabel, m_style == UITableViewCellStyle::Subtitle ? 12 : 17);
    if (fresh && m_style == UITableViewCellStyle::Value1) {
        label->setTextColor(UIColor::colorWithWhite(0.56, 1));
        label->setTextAlignment(NSTextAlignment::Right);
    }
    return label;
}

UIImageView* UITableViewCell::imageView() {
    if (!m_imageView) {
        m_imageView = std::make_shared<UIImageView>(CGRectZero);
        m_contentView->addSubview(m_imageView);
        setNeedsLayout();
    }
    return m_imageView.get();
}

// Each call discards the old glyph and makes a new one; None leaves no glyph. layoutSubviews hides
// the glyph while a custom accessory view exists or while editing.
void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type) {
    m_accessoryType = type;
    if (m_standardAccessory) m_standardAccessory->removeFromSuperview();
    m_standardAccessory.reset();
    if (type != UITableViewCellAccessoryType::None) {
        m_standardAccessory = std::make_shared<AccessoryGlyph>(type);
        addSubview(m_standardAccessory);
    }
    setNeedsLayout();
}

void UITableViewCell::setAccessoryView(std::shared_ptr<UIView> view) {
    // An early return for the same view avoids removing it and adding it back.
    if (m_accessoryView == view) return;
    if (m_accessoryView) m_accessoryView->removeFromSuperview();
    m_accessoryView = std::move(view);
    if (m_accessoryView) addSubview(m_accessoryView);
    setNeedsLayout();
}

void UITableViewCell::setBackgroundView(std::shared_ptr<UIView> view) {
    if (m_backgroundView) m_backgroundView->removeFromSuperview();
    m_backgroundView = std::move(view);
    // Index 0 puts the background below the content view and every other subview.
    if (m_backgroundView) insertSubview(m_backgroundView, 0);
    setNeedsLayout();
}

// The new view is only inserted if the row currently shows selection. Passing null makes the next
// selection build a default view.
void UITableViewCell::setSelectedBackgroundView(std::shared_ptr<UIView> view) {
    if (m_selectedBackgroundView) m_selectedBackgroundView->removeFromSuperview();
    m_selectedBackgroundView = std::move(view);
    updateSelectionAppearance();
}

void UITableViewCell::setSelected(bool selected, bool) {
    m_selected = selected;
    updateSelectionAppearance();
}

void UITableViewCell::setHighlighted(bool highlighted, bool) {
    m_highlighted = highlighted;
    updateSelectionAppearance();
}

// A selection view shows when the row is selected or highlighted and the style is not None. The
// default view is built once, with its colour fixed by the style at that moment: light grey for
// Gray, blue otherwise.
void UITableViewCell::updateSelectionAppearance() {
    const bool shows =
        (m_selected || m_highlighted) && m_selectionStyle != UITableViewCellSelectionStyle::None;
    if (shows) {
        if (!m_selectedBackgroundView) {
            m_selectedBackgroundView = std::make_shared<UIView>(bounds());
            m_selectedBackgroundView->setBackgroundColor(
                m_selectionStyle == UITableViewCellSelectionStyle::Gray
                    ? UIColor::colorWithWhite(0.85, 1)
                    : UIColor::colorWithRed(0.16, 0.45, 0.92, 1));
        }
        if (m_selectedBackgroundView->superview() != this) {
            // Above the plain background, below the content.
            const size_t index = m_backgroundView && m_backgroundView->superview() == this ? 1 : 0;
            insertSubview(m_selectedBackgroundView, index);
        }
        m_selectedBackgroundView->setFrame(bounds());
    } else if (m_selectedBackgroundView && m_selectedBackgroundView->superview() == this) {
        m_selectedBackgroundView->removeFromSuperview();
    }
    const bool highlight = shows;
    if (m_textLabel) m_textLabel->setHighlighted(highlight);
    if (m_detailTextLabel) m_detailTextLabel->setHighlighted(highlight);
}

void UITableViewCell::setEditing(bool editing, bool) {
    if (m_editing == editing) return;
    m_editing = editing;
    // Leaving editing also withdraws any delete confirmation before the immediate layout.
    if (!editing) showDeleteConfirmation(false);
    setNeedsLayout();
    layoutIfNeeded();
}

// The title is kept only while showing; hiding clears it. The button is a red UILabel made on the
// first show and then only hidden or shown.
void UITableViewCell::showDeleteConfirmation(bool shows, std::string title) {
    m_showingDeleteConfirmation = shows;
    m_deleteTitle = shows ? std::move(title) : std::string{};
    if (shows && !m_deleteButton) {
        auto button = std::make_shared<UILabel>(CGRectZero);
        button->setBackgroundColor(UIColor::redColor());
        button->setTextColor(UIColor::whiteColor());
        button->setTextAlignment(NSTextAlignment::Center);
        m_deleteButton = button;
        addSubview(m_deleteButton);
    }
    if (m_deleteButton) {
        m_deleteButton->setHidden(!shows);
        if (auto* label = dynamic_cast<UILabel*>(m_deleteButton.get()))
            label->setText(m_deleteTitle);
    }
    setNeedsLayout();
    layoutIfNeeded();
}

void UITableViewCell::setSeparator(bool shows, const std::shared_ptr<UIColor>& color) {
    m_separator->setHidden(!shows);
    // A null colour keeps the separator's previous colour.
    if (color) m_separator->setBackgroundColor(color);
}

// Outside editing, a custom view wins: a 51-wide view gives 51 + 13 * 2 = 77. Otherwise any type
// other than None reserves 20 + 13 = 33, whatever glyph it is. While editing, the editing type
// decides.
double UITableViewCell::accessoryWidth() const {
    const auto type = m_editing ? m_editingAccessoryType : m_accessoryType;
    if (m_accessoryView && !m_editing)
        return m_accessoryView->frame().size.width + kAccessoryMargin * 2;
    if (type == UITableViewCellAccessoryType::None) return 0;
    return kAccessoryGlyph + kAccessoryMargin;
}

void UITableViewCell::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    if (m_backgroundView) m_backgroundView->setFrame(b);
    if (m_selectedBackgroundView && m_selectedBackgroundView->superview() == this) {
        m_selectedBackgroundView->setFrame(b);
    }

    // The content view gives room to the delete control and indentation on the left and
    // the accessory (or delete button) on the right.
    double left = 0;
    // Example: editing with the indent flag, level 2, width 10 gives left = 38 + 20 = 58.
    if (m_editing && m_shouldIndentWhileEditing) left += kDeleteControlWidth;
    left += m_indentationLevel * m_indentationWidth;
    double right = accessoryWidth();
    // The delete button replaces the accessory's reservation rather than adding to it. On a
    // 320-wide row with a chevron, the content view is 320 - 33 = 287 wide; with the button it is
    // 238.
    if (m_showingDeleteConfirmation) right = kDeleteButtonWidth;
    m_contentView->setFrame(
        CGRectMake(left, 0, std::max(0.0, b.size.width - left - right), b.size.height));

    const bool accessoryShown = !m_showingDeleteConfirmation;
    if (m_accessoryView) {
        CGRect f = m_accessoryView->frame();
        f.origin = {b.size.width - kAccessoryMargin - f.size.width,
                    (b.size.height - f.size.height) / 2};
        m_accessoryView->setFrame(f);
        // Hidden during delete confirmation and while editing, even though its frame is still
        // updated.
        m_accessoryView->setHidden(!accessoryShown || m_editing);
    }
    if (m_standardAccessory) {
        m_standardAccessory->setFrame(CGRectMake(b.size.width - kAccessoryMargin - kAccessoryGlyph,
                                                 (b.size.height - kAccessoryGlyph) / 2,
                                                 kAccessoryGlyph, kAccessoryGlyph));
        // The standard glyph also gives way to a custom accessory view.
        m_standardAccessory->setHidden(!accessoryShown || m_accessoryView != nullptr || m_editing);
    }
    if (m_deleteButton) {
        m_deleteButton->setFrame(
            CGRectMake(b.size.width - kDeleteButtonWidth, 0, kDeleteButtonWidth, b.size.height));
    }
    m_separator->setFrame(CGRectMake(
        m_separatorInset.left, b.size.height - 0.5,
        std::max(0.0, b.size.width - m_separatorInset.left - m_separatorInset.right), 0.5));
    // Raised last so background views inserted at low indexes never cover it.
    bringSubviewToFront(m_separator.get());

    // The standard labels and image.
    const CGRect content = m_contentView->bounds();
    double x = kLabelMargin;
    // The image keeps its natural width and is vertically centred, with its height clamped to the
    // content height. A 29-wide image moves the labels to x = 15 + 29 + 15 = 59.
    if (m_imageView && m_imageView->image()) {
        const CGSize size = m_imageView->image()->size();
        const double h = std::min(size.height, content.size.height);
        m_imageView->setFrame(CGRectMake(x, (content.size.height - h) / 2, size.width, h));
        x += size.width + kLabelMargin;
    } else if (m_imageView) {
        // An image view without an image gets a zero frame, so labels start at the margin.
        m_imageView->setFrame(CGRectZero);
    }
    const double width = std::max(0.0, content.size.width - x - kLabelMargin);
    // A detail label with empty text counts as absent, which gives the text label full width or
    // height.
    const bool hasDetail = m_detailTextLabel && !m_detailTextLabel->text().empty();
    if (m_textLabel) {
        switch (m_style) {
            case UITableViewCellStyle::Subtitle:
                // On a 44-high row with detail text, the text label sits at y 4 with height 20 and
                // the detail label at y 22 with height 18.
                m_textLabel->setFrame(hasDetail
                                          ? CGRectMake(x, 4, width, content.size.height / 2 - 2)
                                          : CGRectMake(x, 0, width, content.size.height));
                break;
            case UITableViewCellStyle::Value2:
                // Value2 uses a fixed 67-wide title column; the detail column starts 73 further
                // right.
                m_textLabel->setFrame(CGRectMake(x, 0, 67, content.size.height));
                break;
            default:
                m_textLabel->setFrame(
                    CGRectMake(x, 0, hasDetail ? width / 2 : width, content.size.height));
                break;
        }
    }
    if (m_detailTextLabel) {
        switch (m_style) {
            case UITableViewCellStyle::Subtitle:
                m_detailTextLabel->setFrame(
                    CGRectMake(x, content.size.height / 2, width, content.size.height / 2 - 4));
                break;
            case UITableViewCellStyle::Value2:
                m_detailTextLabel->setFrame(
                    CGRectMake(x + 73, 0, std::max(0.0, width - 73), content.size.height));
                break;
            default:
                // Default and Value1 put the detail label in the right half, whether or not it has
                // text.
                m_detailTextLabel->setFrame(
                    CGRectMake(x + width / 2, 0, width / 2, content.size.height));
                break;
        }
    }
}
