/*
 * Draws and lays out the grid's cells. The base cell makes its label, icon and pressed background
 * on first use, strokes its edges in drawRect from the path edges() builds, and after every resize
 * calls the cellSizeDidChange hook the subclasses use to re-place their own views. The setters
 * only mark state and ask for a redraw or start a fade; the drawing itself happens on the next
 * display pass. The picture cells keep their image fitted by watching their own
 * "self.imageView.image" key path, which changes to their image view's "image" feed.
 */
#include "CFormCellView.h"

#include "NSAttributedString.h"
#include "PropertyObserver.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIGraphics.h"
#include "UIImage.h"
#include "UIImageExtend.h"

namespace {

constexpr uint32_t kBorderColor = 0xD2D8DF;
constexpr uint32_t kSelectionFrameColor = 0xEEC451;
constexpr CGFloat kSelectionFrameWidth = 3;
constexpr uint32_t kInputUnderlineColor = 0x8bccf1;
constexpr double kPressDuration = 0.3;
constexpr const char* kImageKeyPath = "self.imageView.image";

const unsigned kFlexibleSize = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;

}  // namespace

// --- CFormCellView -----------------------------------------------------------------------

CFormCellView::CFormCellView(std::string reuseIdentifier)
    : UIView(CGRect{}),
      m_reuseIdentifier(std::move(reuseIdentifier)),
      m_borderColor(UIColorExtend::colorWithHex(kBorderColor)) {
    setClipsToBounds(false);
    setOpaque(false);
    setBackgroundColor(UIColor::whiteColor());
    // The edges follow the size, so a new size redraws them.
    setContentMode(UIViewContentMode::Redraw);
}

CFormCellView::~CFormCellView() = default;

// Made on the first call and inserted through the setter, so it starts hidden behind the other
// subviews; later calls return the same view.
const std::shared_ptr<UIView>& CFormCellView::selectedBackgroundView() {
    if (!m_selectedBackgroundView) {
        auto image =
            UIImageExtend::resizeableCenterImage(UIImage::imageNamed("gtv_cell_bg_selected"));
        setSelectedBackgroundView(std::make_shared<UIImageView>(image));
    }
    return m_selectedBackgroundView;
}

void CFormCellView::setSelectedBackgroundView(std::shared_ptr<UIView> view) {
    // The old view leaves the cell first; setting none leaves no pressed background until the
    // getter makes a fresh one.
    if (m_selectedBackgroundView) m_selectedBackgroundView->removeFromSuperview();
    m_selectedBackgroundView = std::move(view);
    if (!m_selectedBackgroundView) return;
    m_selectedBackgroundView->setAlpha(0);
    m_selectedBackgroundView->setFrame(bounds());
    m_selectedBackgroundView->setAutoresizingMask(kFlexibleSize);
    // Index 0 puts it under the label and icon, so they stay visible when it fades in.
    insertSubview(m_selectedBackgroundView, 0);
}

const std::shared_ptr<UILabel>& CFormCellView::textLable() {
    if (!m_textLable) {
        // The zero frame is replaced by placeIconAndLabel once the cell joins a superview.
        m_textLable = std::make_shared<UILabel>(CGRect{});
        m_textLable->setBackgroundColor(UIColor::clearColor());
        m_textLable->setNumberOfLines(0);
        m_textLable->setTextAlignment(NSTextAlignment::Center);
        m_textLable->setFont(UIFont::systemFontOfSize(12));
        m_textLable->setHighlightedTextColor(UIColor::whiteColor());
        m_textLable->setAutoresizingMask(
            UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth |
            UIViewAutoresizingFlexibleRightMargin | UIViewAutoresizingFlexibleHeight);
        addSubview(m_textLable);
    }
    return m_textLable;
}

const std::shared_ptr<UIImageView>& CFormCellView::iconView() {
    if (!m_iconView) {
        m_iconView = std::make_shared<UIImageView>(CGRect{});
        m_iconView->setAutoresizingMask(
            UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
            UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
        addSubview(m_iconView);
    }
    return m_iconView;
}

void CFormCellView::setSelected(bool selected) {
    m_selected = selected;
    setNeedsDisplay();
}

void CFormCellView::setBorderSize(CGFloat size) {
    m_borderSize = size;
    setNeedsDisplay();
}

void CFormCellView::setBorderColor(std::shared_ptr<UIColor> color) {
    m_borderColor = std::move(color);
    setNeedsDisplay();
}

void CFormCellView::setBorderMask(int mask) {
    m_borderMask = mask;
    m_normalBorderMask = mask;
    setNeedsDisplay();
}

void CFormCellView::changeLook(bool animated, const std::function<void()>& change) {
    if (animated) {
        UIView::animateWithDuration(kPressDuration, change);
    } else {
        change();
    }
}

void CFormCellView::setSelectedState(bool pressed, bool animated) {
    // A cell that is not selectable ignores presses: label, icon and background stay as they were.
    if (!m_selectable) return;
    if (m_iconView) m_iconView->setHighlighted(pressed);
    if (m_textLable) m_textLable->setHighlighted(pressed);
    // Calling the getter makes the pressed background on the first press if none was set.
    const auto background = selectedBackgroundView();
    // Reset to hidden first, so an animated press always fades in from nothing.
    if (pressed && animated) background->setAlpha(0);
    changeLook(animated, [background, pressed] { background->setAlpha(pressed ? 1 : 0); });
}

CFormCellView::Edges CFormCellView::edges() const {
    const CGFloat w = bounds().size.width;
    const CGFloat h = bounds().size.height;
    Edges out;
    int mask = m_borderMask;
    // The selection frame wins over the normal edges: every edge in the frame colour at 3 points,
    // whatever the mask, colour and border size.
    if (m_selected && m_highlightable) {
        mask = BorderAll;
        out.color = UIColorExtend::colorWithHex(kSelectionFrameColor)->cgColor();
        out.width = kSelectionFrameWidth;
    } else {
        out.color = m_borderColor ? m_borderColor->cgColor() : CGColor{};
        out.width = m_borderSize;
    }
    auto edge = [&](CGPoint from, CGPoint to) {
        out.path.moveToPoint(from);
        out.path.addLineToPoint(to);
    };
    // Each set bit adds one line. Example: mask 5 (left and right) on a 40 by 20 cell gives (0,20)
    // to (0,0) and (40,0) to (40,20); mask 0 gives an empty path.
    if (mask & BorderLeft) edge({0, h}, {0, 0});
    if (mask & BorderTop) edge({0, 0}, {w, 0});
    if (mask & BorderRight) edge({w, 0}, {w, h});
    if (mask & BorderBottom) edge({w, h}, {0, h});
    return out;
}

void CFormCellView::drawRect(CGRect rect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    // Fills only the rectangle being redrawn; with no background colour nothing is filled.
    if (backgroundColor()) {
        context->setFillColorWithColor(*backgroundColor());
        context->fillRect(rect);
    }
    const Edges lines = edges();
    // Mask 0 outside the selection frame strokes nothing.
    if (lines.path.isEmpty()) return;
    context->setStrokeColor(lines.color);
    context->setLineWidth(lines.width);
    context->addPath(lines.path);
    context->strokePath();
}

void CFormCellView::resizeSubviewsWithOldSize(CGSize oldSize) {
    // The base resize runs first, so autoresizing subviews already have their new frames when a
    // subclass reacts.
    UIView::resizeSubviewsWithOldSize(oldSize);
    cellSizeDidChange();
}

void CFormCellView::didMoveToSuperview() {
    UIView::didMoveToSuperview();
    // Also called on removal from a superview; only joining one re-places icon and label.
    if (superview()) placeIconAndLabel();
}

// With a label the icon sits 8 points from the right edge, else centred; it is always vertically
// centred at its image's size, and the label fills up to it inside a 3-point side and 2-point top
// margin. Example: a 100 by 40 cell with a 20 by 20 image puts the icon at (72,10) and the label
// at (3,2), 66 by 36.
void CFormCellView::placeIconAndLabel() {
    const CGSize size = bounds().size;
    CGFloat labelRight = size.width;
    if (m_iconView) {
        const auto& image = m_iconView->image();
        const CGSize imageSize = image ? image->size() : CGSize{};
        const CGFloat x =
            m_textLable ? size.width - 8 - imageSize.width : (size.width - imageSize.width) / 2;
        m_iconView->setFrame(
            CGRectMake(x, (size.height - imageSize.height) / 2, imageSize.width, imageSize.height));
        labelRight = x;
    }
    if (m_textLable) m_textLable->setFrame(CGRectMake(3, 2, labelRight - 6, size.height - 4));
}

// --- CFormTextInputCellView --------------------------------------------------------------

void CFormTextInputCellView::drawRect(CGRect rect) {
    // Background and edges come first, so the underline lies on top; the base's early return on an
    // empty edge path does not skip it.
    CFormCellView::drawRect(rect);
    CGContext* context = UIGraphicsGetCurrentContext();
    // The selected cell shows the selection frame instead of the underline.
    if (!context || selected()) return;
    const CGSize size = bounds().size;
    context->setStrokeColor(UIColorExtend::colorWithHex(kInputUnderlineColor)->cgColor());
    context->setLineWidth(2);
    // A 2-point line centred 1 point above the bottom lies wholly inside the cell.
    context->moveToPoint(0, size.height - 1);
    context->addLineToPoint(size.width, size.height - 1);
    context->strokePath();
}

// --- CFormLinkCellView -------------------------------------------------------------------

std::string CFormLinkCellView::text() {
    return textLable()->text();
}

void CFormLinkCellView::setText(const std::string& text) {
    // Without autoresizing the label keeps the size centreLabel gives it; cellSizeDidChange and
    // didMoveToSuperview re-place it.
    textLable()->setAutoresizingMask(UIViewAutoresizingNone);
    showText(text);
}

void CFormLinkCellView::setHasClicked(bool hasClicked) {
    if (hasClicked == m_hasClicked) return;
    m_hasClicked = hasClicked;
    // Re-shows the current text in the new colour; an unchanged value does nothing.
    showText(text());
}

void CFormLinkCellView::showText(const std::string& text) {
    const auto colour = m_hasClicked ? UIColor::grayColor() : UIColor::blueColor();
    textLable()->setAttributedText(NSAttributedString::initWithString(
        text, Dictionary{{NSUnderlineStyleAttributeName, Value(NSUnderlineStyleSingle)},
                         {NSForegroundColorAttributeName, colour}}));
}

void CFormLinkCellView::centreLabel() {
    const auto& label = textLable();
    // Sized to the text, then centred, so the link is only as large as its words.
    label->sizeToFit();
    label->setCenter(CGPointMake(bounds().size.width / 2, bounds().size.height / 2));
}

void CFormLinkCellView::didMoveToSuperview() {
    CFormCellView::didMoveToSuperview();
    if (superview()) centreLabel();
}

void CFormLinkCellView::cellSizeDidChange() {
    // The label takes the cell less 3 points each side and 2 above and below, then is sized to its
    // text and centred.
    textLable()->setFrame(CGRectInset(bounds(), 3, 2));
    centreLabel();
}

// --- CFormSelectorCellView ---------------------------------------------------------------

CFormSelectorCellView::CFormSelectorCellView(std::string reuseIdentifier)
    : CFormCellView(std::move(reuseIdentifier)) {
    // A new cell shows the empty multiple-choice mark, since both flags start false.
    showIcon();
}

void CFormSelectorCellView::setUnique(bool unique) {
    if (unique == m_unique) return;
    m_unique = unique;
    showIcon();
}

void CFormSelectorCellView::setChosed(bool chosed) {
    if (chosed == m_chosed) return;
    m_chosed = chosed;
    showIcon();
}

// One image for each of the four combinations of chosed and unique.
void CFormSelectorCellView::showIcon() {
    const char* name = m_chosed ? (m_unique ? "select_unique" : "select_multiple")
                                : (m_unique ? "unselect_unique" : "unselect_multiple");
    iconView()->setImage(UIImage::imageNamed(name));
}

// --- CFormImageCellView ------------------------------------------------------------------

CFormImageCellView::CFormImageCellView(std::string reuseIdentifier)
    : CFormCellView(std::move(reuseIdentifier)), m_maskView(std::make_shared<UIView>(CGRect{})) {
    // The mask clips the image view, which is larger than the mask on its overflowing side.
    m_maskView->setClipsToBounds(true);
    addSubview(m_maskView);
    // Watching its own key path makes adjustImage run whenever the image view, once made, reports
    // a new image.
    PropertyObserver::observe(this, *this, kImageKeyPath,
                              [this](Object&, const std::string&) { adjustImage(); });
}

CFormImageCellView::~CFormImageCellView() {
    // Removes both registrations: the one on this cell and, if the image view was made, the one on
    // it.
    PropertyObserver::removeObserver(this, *this);
    if (m_imageView) PropertyObserver::removeObserver(this, *m_imageView);
}

const std::shared_ptr<UIImageView>& CFormImageCellView::imageView() {
    if (!m_imageView) {
        // Starts at the mask's bounds; adjustImage gives it its real frame once an image is set.
        m_imageView = std::make_shared<UIImageView>(m_maskView->bounds());
        m_maskView->addSubview(m_imageView);
        // The image view's own changes are this cell's "self.imageView.image".
        PropertyObserver::observe(this, *m_imageView, "image", [this](Object&, const std::string&) {
            PropertyObserver::didChange(*this, kImageKeyPath);
        });
    }
    return m_imageView;
}

void CFormImageCellView::adjustImage() {
    const CGSize mask = m_maskView->bounds().size;
    // Without a positive mask width, an image view or an image, the current frame is kept.
    if (!(mask.width > 0) || !m_imageView || !m_imageView->image()) return;
    const CGSize picture = m_imageView->image()->size();
    // A picture without area has no scale to cover the mask with.
    if (!(picture.width > 0) || !(picture.height > 0)) return;
    // Scales by the smaller ratio so the picture covers the mask on both sides. Example: a 100 by
    // 50 mask and a 200 by 200 picture give ratios 2 and 4, scale 1/2, so 100 by 100.
    const CGFloat scale = 1 / std::min(picture.width / mask.width, picture.height / mask.height);
    const CGFloat width = scale * picture.width;
    const CGFloat height = scale * picture.height;
    // Only an overflowing side gets a negative, centring offset: in the example above y is (50 -
    // 100) / 2 = -25 and x is 0.
    m_imageView->setFrame(CGRectMake(width > mask.width ? (mask.width - width) / 2 : 0,
                                     height > mask.height ? (mask.height - height) / 2 : 0, width,
                                     height));
}

void CFormImageCellView::didMoveToSuperview() {
    CFormCellView::didMoveToSuperview();
    if (superview()) adjustImage();
}

void CFormImageCellView::cellSizeDidChange() {
    // The mask keeps a 2-point margin on every side, and the picture is fitted to it again.
    m_maskView->setFrame(CGRectInset(bounds(), 2, 2));
    adjustImage();
}

// --- CFormTakePhotoCellView --------------------------------------------------------------

CFormTakePhotoCellView::CFormTakePhotoCellView(std::string reuseIdentifier)
    : CFormImageCellView(std::move(reuseIdentifier)), m_bgView(std::make_shared<UIView>(CGRect{})) {
    m_bgView->setBackgroundColor(UIColor::whiteColor());
    // At the bottom at first; the pressed background, made on the first press, goes to index 0
    // beneath it and shows as this white view fades.
    insertSubview(m_bgView, 0);
    iconView()->setImage(UIImage::imageNamed("tprt_camera_blue"));
    iconView()->setHighlightedImage(UIImage::imageNamed("tprt_camera_white"));
}

void CFormTakePhotoCellView::cellSizeDidChange() {
    CFormImageCellView::cellSizeDidChange();
    // The same 2-point margin as the mask, so the white covers exactly the picture's area.
    m_bgView->setFrame(CGRectInset(bounds(), 2, 2));
}

void CFormTakePhotoCellView::setSelectedState(bool pressed, bool animated) {
    CFormImageCellView::setSelectedState(pressed, animated);
    // A cell that is not selectable keeps its white view, as the base call also did nothing.
    if (!selectable()) return;
    const auto background = m_bgView;
    // Runs opposite to the pressed background: the white goes while the cell is pressed.
    changeLook(animated, [background, pressed] { background->setAlpha(pressed ? 0 : 1); });
}

// --- CFormDropDownCellView and CFormCallCellView -----------------------------------------

CFormDropDownCellView::CFormDropDownCellView(std::string reuseIdentifier)
    : CFormCellView(std::move(reuseIdentifier)) {
    // Only the icon is made; with no label, placeIconAndLabel centres it.
    iconView()->setImage(UIImage::imageNamed("img_dropdowninstruct"));
}

CFormCallCellView::CFormCallCellView(std::string reuseIdentifier)
    : CFormCellView(std::move(reuseIdentifier)) {
    iconView()->setImage(UIImage::imageNamed("ab_phone_selected"));
    // The pressed look shows the "normal" image and the resting look the "selected" one.
    iconView()->setHighlightedImage(UIImage::imageNamed("ab_phone_normal"));
}
