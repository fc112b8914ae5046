/*
 * Builds simple screens from UIKit-style views: plain titled buttons and labels, a top bar with a
 * centred title between optional left and right buttons, a sheet with that bar above caption and
 * value lines, a body and a note, and a scrolling grid of picture tiles. The grid keeps an ordered
 * selection shown as numbered badges, and each view places its subviews in layoutSubviews. Setters
 * replace the subview and call setNeedsLayout, so frames are worked out in the next layout pass.
 */
#include "StandInScreen.h"

#include <algorithm>
#include <cmath>

#include "TextMeasure.h"
#include "UIColor.h"
#include "UIControl.h"
#include "UIFont.h"
#include "UIImageView.h"

namespace StandInScreen {

// A custom-type button with a white title that dims when disabled and turns light gray when
// highlighted; its title doubles as its accessibility label.
std::shared_ptr<UIButton> button(const std::string& title, std::function<void()> action,
                                 bool bold) {
    auto b = UIButton::buttonWithType(UIButtonType::Custom);
    b->setTitle(title, UIControlStateNormal);
    b->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    b->setTitleColor(UIColor::colorWithWhite(1, 0.4), UIControlStateDisabled);
    b->setTitleColor(UIColor::lightGrayColor(), UIControlStateHighlighted);
    b->titleLabel()->setFont(bold ? UIFont::boldSystemFontOfSize(17)
                                  : UIFont::systemFontOfSize(17));
    b->setAccessibilityLabel(title);
    // The button is its own target, with the action named by the title; the lambda keeps its own
    // copy of `action` and does nothing when that is empty.
    b->addTarget(b.get(),
                 {title,
                  [action](UIControl&, UIEvent*) {
                      if (action) action();
                  }},
                 UIControlEventTouchUpInside);
    return b;
}

// Clear background, and it does not take touches itself.
std::shared_ptr<UILabel> label(const std::string& text, CGFloat size,
                               std::shared_ptr<UIColor> color, NSTextAlignment alignment) {
    auto l = std::make_shared<UILabel>();
    l->setText(text);
    l->setFont(UIFont::systemFontOfSize(size));
    l->setTextColor(std::move(color));
    l->setBackgroundColor(UIColor::clearColor());
    l->setTextAlignment(alignment);
    l->setUserInteractionEnabled(false);
    return l;
}

// --- Bar ---------------------------------------------------------------------------------

Bar::Bar(const std::string& title) {
    // A dark, nearly opaque background behind a bold, centred white title.
    setBackgroundColor(UIColor::colorWithRed(0.12, 0.12, 0.14, 0.94));
    m_title = label(title, 17, UIColor::whiteColor(), NSTextAlignment::Center);
    m_title->setFont(UIFont::boldSystemFontOfSize(17));
    addSubview(m_title);
}

// Any previous button is taken out of the view first; null leaves the bar with no left button.
void Bar::setLeftButton(std::shared_ptr<UIButton> b) {
    if (m_left) m_left->removeFromSuperview();
    m_left = std::move(b);
    if (m_left) addSubview(m_left);
    setNeedsLayout();
}

void Bar::setRightButton(std::shared_ptr<UIButton> b) {
    if (m_right) m_right->removeFromSuperview();
    m_right = std::move(b);
    if (m_right) addSubview(m_right);
    setNeedsLayout();
}

// Each button is 76 wide, inset 4 from its edge and as tall as the bar. The title keeps a margin
// of 84 on both sides whether or not buttons are set, so it stays centred: at width 320 it spans x
// 84 to 236 (width 152). Below width 168 its width is clamped to 0.
void Bar::layoutSubviews() {
    UIView::layoutSubviews();
    const CGSize size = bounds().size;
    constexpr CGFloat kButtonWidth = 76;
    if (m_left) m_left->setFrame(CGRectMake(4, 0, kButtonWidth, size.height));
    if (m_right)
        m_right->setFrame(CGRectMake(size.width - 4 - kButtonWidth, 0, kButtonWidth, size.height));
    m_title->setFrame(CGRectMake(kButtonWidth + 8, 0,
                                 std::max<CGFloat>(0, size.width - 2 * (kButtonWidth + 8)),
                                 size.height));
}

// --- Sheet -------------------------------------------------------------------------------

namespace {
constexpr CGFloat kSheetLineHeight = 40;
constexpr CGFloat kSheetCaptionWidth = 70;
}  // namespace

// A white sheet with the bar at the top, a multi-line body label and a red, centred multi-line
// note.
Sheet::Sheet(const std::string& title, std::shared_ptr<UIButton> left,
             std::shared_ptr<UIButton> right) {
    setBackgroundColor(UIColor::whiteColor());
    m_bar = std::make_shared<Bar>(title);
    m_bar->setLeftButton(std::move(left));
    m_bar->setRightButton(std::move(right));
    addSubview(m_bar);
    m_body = label("", 15, UIColor::blackColor());
    m_body->setNumberOfLines(0);
    addSubview(m_body);
    m_note = label("", 13, UIColor::colorWithRed(0.8, 0.1, 0.1, 1), NSTextAlignment::Center);
    m_note->setNumberOfLines(0);
    addSubview(m_note);
}

// Each line is a gray caption 70 wide and a one-line value cut at its tail; lines stack under the
// bar in the order added, 40 each.
void Sheet::addLine(const std::string& caption, const std::string& value) {
    auto c = label(caption, 15, UIColor::grayColor());
    auto v = label(value, 15, UIColor::blackColor());
    v->setLineBreakMode(LineBreakMode::TruncatingTail);
    v->setNumberOfLines(1);
    addSubview(c);
    addSubview(v);
    m_lines.emplace_back(c, v);
    setNeedsLayout();
}

void Sheet::setBody(const std::string& body) {
    m_body->setText(body);
    setNeedsLayout();
}

// While a body view is set, the body text label is hidden; passing null brings the text back.
void Sheet::setBodyView(std::shared_ptr<UIView> view) {
    if (m_bodyView) m_bodyView->removeFromSuperview();
    m_bodyView = std::move(view);
    m_body->setHidden(m_bodyView != nullptr);
    if (m_bodyView) addSubview(m_bodyView);
    setNeedsLayout();
}

void Sheet::setNote(const std::string& note) {
    m_note->setText(note);
    setNeedsLayout();
}

// Lays out top to bottom: the bar, then the lines, then the body 8 below them, with the note
// pinned to the bottom edge.
void Sheet::layoutSubviews() {
    UIView::layoutSubviews();
    const CGSize size = bounds().size;
    m_bar->setFrame(CGRectMake(0, 0, size.width, kBarHeight));
    CGFloat y = kBarHeight;
    for (const auto& [caption, value] : m_lines) {
        caption->setFrame(CGRectMake(12, y, kSheetCaptionWidth, kSheetLineHeight));
        value->setFrame(CGRectMake(12 + kSheetCaptionWidth, y,
                                   std::max<CGFloat>(0, size.width - 24 - kSheetCaptionWidth),
                                   kSheetLineHeight));
        y += kSheetLineHeight;
    }
    // The note takes up 44 only when it has text; otherwise the body may use that space.
    const CGFloat noteHeight = m_note->text().empty() ? 0 : 44;
    const CGFloat width = std::max<CGFloat>(0, size.width - 24);
    const CGFloat room = std::max<CGFloat>(0, size.height - y - 16 - noteHeight);
    // The body view fills all the room left between the lines and the note.
    if (m_bodyView) m_bodyView->setFrame(CGRectMake(12, y + 8, width, room));
    // The body starts at the top, as a text view's does.
    const CGFloat height =
        std::min(room, std::ceil(measureText(m_body->text(), *m_body->font(),
                                             CGSizeMake(width, kTextUnboundedExtent))
                                     .height) +
                           2);
    // The label is sized to its measured text, rounded up plus 2 and capped by the room: text
    // measuring 37.2 high gives a height of 40.
    m_body->setFrame(CGRectMake(12, y + 8, width, height));
    m_note->setFrame(CGRectMake(12, size.height - noteHeight, std::max<CGFloat>(0, size.width - 24),
                                noteHeight));
}

// --- Picture grid ------------------------------------------------------------------------

namespace {

// A control that shows its picture aspect-filled and clipped on dark gray; the image view takes no
// touches, so the tile itself gets them.
class PictureTile : public UIControl {
public:
    explicit PictureTile(std::shared_ptr<UIImage> picture) {
        setBackgroundColor(UIColor::darkGrayColor());
        setClipsToBounds(true);
        m_image = std::make_shared<UIImageView>(std::move(picture));
        m_image->setContentMode(UIViewContentMode::ScaleAspectFill);
        m_image->setClipsToBounds(true);
        m_image->setUserInteractionEnabled(false);
        addSubview(m_image);
    }
    std::string className() const override { return "StandInPictureTile"; }
    void layoutSubviews() override {
        UIControl::layoutSubviews();
        m_image->setFrame(bounds());
    }

private:
    std::shared_ptr<UIImageView> m_image;
};

constexpr CGFloat kGridGap = 4;
constexpr CGFloat kBadgeSize = 24;

}  // namespace

// Columns are clamped to at least 1. Each picture gets a tile tagged and labelled with its 1-based
// position, plus a hidden round blue badge with a white border. Tapping the tile calls toggle()
// with its index.
PictureGrid::PictureGrid(std::vector<std::shared_ptr<UIImage>> pictures, int columns)
    : m_columns(std::max(1, columns)) {
    setBackgroundColor(UIColor::blackColor());
    setAlwaysBounceVertical(true);
    for (size_t i = 0; i < pictures.size(); ++i) {
        auto tile = std::make_shared<PictureTile>(pictures[i]);
        tile->setAccessibilityLabel("照片 " + std::to_string(i + 1));
        tile->setTag(static_cast<long>(i + 1));
        UIView* self = this;
        tile->addTarget(
            tile.get(),
            {"pictureTapped",
             [self, i](UIControl&, UIEvent*) { static_cast<PictureGrid*>(self)->toggle(i); }},
            UIControlEventTouchUpInside);
        auto badge = label("", 13, UIColor::whiteColor(), NSTextAlignment::Center);
        badge->setFont(UIFont::boldSystemFontOfSize(13));
        badge->setBackgroundColor(UIColor::colorWithRed(0.1, 0.5, 1, 1));
        badge->layer()->setCornerRadius(kBadgeSize / 2);
        badge->layer()->setBorderWidth(2);
        badge->layer()->setBorderColor(CGColor{1, 1, 1, 1});
        badge->setClipsToBounds(true);
        badge->setHidden(true);
        tile->addSubview(badge);
        addSubview(tile);
        m_tiles.push_back(tile);
        m_badges.push_back(badge);
    }
}

// Null for an index past the last tile.
UIView* PictureGrid::tile(size_t index) const {
    return index < m_tiles.size() ? m_tiles[index].get() : nullptr;
}

// When onPick is set, a tap is handed to it and the selection stays untouched. Otherwise the tap
// removes the picture from the ordered selection, or adds it while fewer than m_maximum are
// chosen. A tap beyond that limit only calls onRefused. Example: with a maximum of 2 and the
// selection {3, 0}, tapping 5 is refused, while tapping 3 leaves {0}.
void PictureGrid::toggle(size_t index) {
    if (index >= m_tiles.size()) return;
    if (onPick) {
        onPick(index);
        return;
    }
    auto at = std::find(m_selection.begin(), m_selection.end(), index);
    if (at != m_selection.end()) {
        m_selection.erase(at);
    } else if (static_cast<int>(m_selection.size()) < m_maximum) {
        m_selection.push_back(index);
    } else {
        if (onRefused) onRefused();
        return;
    }
    refreshBadges();
    if (onChange) onChange();
}

// A badge shows its picture's 1-based place in the selection, so the numbers follow the order of
// picking and close up after a removal. Chosen tiles get a 3-wide blue border.
void PictureGrid::refreshBadges() {
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        auto at = std::find(m_selection.begin(), m_selection.end(), i);
        const bool chosen = at != m_selection.end();
        m_badges[i]->setHidden(!chosen);
        if (chosen) m_badges[i]->setText(std::to_string(at - m_selection.begin() + 1));
        m_tiles[i]->layer()->setBorderWidth(chosen ? 3 : 0);
        m_tiles[i]->layer()->setBorderColor(CGColor{0.1, 0.5, 1, 1});
    }
}

// Square tiles fill the width with gaps of 4 around them. At width 320 with 4 columns, the side is
// (320 − 20) / 4 = 75, and tile 5 (row 1, column 1) sits at (83, 83). Ten tiles make 3 rows,
// giving a content height of 4 + 3 × 79 = 241.
void PictureGrid::layoutSubviews() {
    UIScrollView::layoutSubviews();
    const CGFloat width = bounds().size.width;
    const CGFloat side = std::max<CGFloat>(1, (width - kGridGap * (m_columns + 1)) / m_columns);
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        const size_t row = i / m_columns, column = i % m_columns;
        m_tiles[i]->setFrame(CGRectMake(kGridGap + column * (side + kGridGap),
                                        kGridGap + row * (side + kGridGap), side, side));
        // Badges sit 4 in from the tile's top right corner.
        m_badges[i]->setFrame(CGRectMake(side - kBadgeSize - 4, 4, kBadgeSize, kBadgeSize));
    }
    const size_t rows = (m_tiles.size() + m_columns - 1) / m_columns;
    const CGSize content = CGSizeMake(width, kGridGap + rows * (side + kGridGap));
    // The content size is set only when it differs, so a layout pass that finds the same size
    // leaves it alone.
    if (!(contentSize() == content)) setContentSize(content);
}

}  // namespace StandInScreen
