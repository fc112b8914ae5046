/*
 * Draws a rounded, optionally bordered button with a title and a down arrow, and opens a popup
 * menu of its titles on tap. The menu is built on the first tap from the titles at that time and
 * then kept. It is anchored to the button only while it shows and is released on a pick or a mask
 * close. Picking a row other than the current one sets the title and sends value-changed.
 * Highlighting swaps the title colour, and the redraw fills the shape.
 */
#include "CDropDownSelectButton.h"

#include "UIBezierPath.h"
#include "UIColorExtend.h"
#include "UIFont.h"

CDropDownSelectButton::CDropDownSelectButton(CGRect frame) : UIControl(frame) {
    // Not opaque and with a clear background, so only the drawn outline, fill and arrow show.
    setOpaque(false);
    m_renderingColor = UIColorExtend::colorWithHex(kRenderingColor);
    m_selectedColor = UIColor::whiteColor();
    setBackgroundColor(UIColor::clearColor());
    m_titleLable = std::make_shared<UILabel>(
        CGRectMake(10, 0, std::max<CGFloat>(0, frame.size.width - 40), frame.size.height));
    m_titleLable->setBackgroundColor(UIColor::clearColor());
    m_titleLable->setFont(UIFont::systemFontOfSize(14));
    m_titleLable->setTextColor(m_renderingColor);
    m_titleLable->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                      UIViewAutoresizingFlexibleHeight |
                                      UIViewAutoresizingFlexibleRightMargin);
    m_titleLable->setText(m_placeHolder);
    addSubview(m_titleLable);
    addTarget(this, {"touchUpInside:", [this](UIControl&, UIEvent*) { touchUpInside(); }},
              UIControlEventTouchUpInside);
    // Only selecting a title and closing by the mask are registered.
    CPopupMenuViewDelegate::setResponds(
        {CPopupViewDelegateOp::DidSelectTitle, CPopupViewDelegateOp::ClickMaskWillClose});
}

CDropDownSelectButton::~CDropDownSelectButton() {
    // Clears the menu's delegate, so a menu that outlives the button no longer calls it.
    if (m_popupMenu) m_popupMenu->setDelegate({});
}

void CDropDownSelectButton::setRenderingColor(std::shared_ptr<UIColor> color) {
    m_renderingColor = std::move(color);
    m_titleLable->setTextColor(m_renderingColor);
    // Redraws because the outline and arrow use this colour.
    setNeedsDisplay();
}

void CDropDownSelectButton::setPlaceHolder(std::string text) {
    m_placeHolder = std::move(text);
    // The label shows the new placeholder at once, even while an item is selected.
    m_titleLable->setText(m_placeHolder);
}

void CDropDownSelectButton::setSelectedIndex(int index) {
    // The index is stored as given. With titles {"A","B"}, index 2 or -1 shows the placeholder,
    // yet m_selectedIndex keeps that value.
    m_selectedIndex = index;
    if (index >= 0 && static_cast<size_t>(index) < m_titles.size()) {
        m_titleLable->setText(m_titles[static_cast<size_t>(index)]);
    } else {
        m_titleLable->setText(m_placeHolder);
    }
}

void CDropDownSelectButton::setHighlighted(bool highlighted) {
    UIControl::setHighlighted(highlighted);
    // While highlighted, the title takes the selected colour (white by default) over the filled
    // shape.
    m_titleLable->setTextColor(highlighted ? m_selectedColor : m_renderingColor);
    setNeedsDisplay();
}

void CDropDownSelectButton::touchUpInside() {
    const auto menu = popupMenu();
    // The kept menu holds the button as its anchor only while it shows, so that the two do
    // not keep each other alive; the placement made on the first show is kept.
    menu->CPopupView::setAnchorView(std::static_pointer_cast<UIView>(shared_from_this()));
    menu->show();
}

const std::shared_ptr<CPopupMenuView>& CDropDownSelectButton::popupMenu() {
    if (!m_popupMenu) {
        // Titles set after this first build do not reach the kept menu.
        m_popupMenu = std::make_shared<CPopupMenuView>(m_titles, nullptr);
        m_popupMenu->setDelegate(std::weak_ptr<CPopupViewDelegate>(
            std::static_pointer_cast<CDropDownSelectButton>(shared_from_this())));
    }
    return m_popupMenu;
}

void CDropDownSelectButton::clickMaskPopupViewWillClose(CPopupView& popup) {
    // A mask close drops the anchor, as a pick does, so the menu does not keep the button alive.
    popup.CPopupView::setAnchorView(nullptr);
}

void CDropDownSelectButton::popupMenuViewDidSelectTitleAtIndex(CPopupMenuView& menu, unsigned row) {
    menu.dismiss();
    menu.CPopupView::setAnchorView(nullptr);
    // Picking the current row only closes the menu; no event is sent.
    if (static_cast<int>(row) == m_selectedIndex) return;
    setSelectedIndex(static_cast<int>(row));
    // The action is sent after the title is updated, so targets read the new index.
    sendActionsForControlEvents(UIControlEventValueChanged);
}

void CDropDownSelectButton::drawRect(CGRect /*rect*/) {
    // Insetting by half the border keeps the stroke inside the bounds.
    const CGRect box = CGRectInset(bounds(), m_borderSize / 2, m_borderSize / 2);
    auto outline = UIBezierPath::bezierPathWithRoundedRect(box, m_cornerRadius);
    outline->setLineWidth(m_borderSize);
    m_renderingColor->setFill();
    m_renderingColor->setStroke();
    if (m_hasBorder) outline->stroke();
    // When highlighted, the shape is filled and stroked, then the fill switches to the selected
    // colour so the arrow stands out against it.
    if (isHighlighted()) {
        outline->fill();
        outline->stroke();
        m_selectedColor->setFill();
    }
    const CGFloat w = bounds().size.width;
    // The arrow is 10 wide and 6 tall, 10 points from the right edge and centred: with width 100
    // and height 40 its points are (80,17), (90,17) and (85,23).
    const CGFloat top = (bounds().size.height - 6) / 2;
    UIBezierPath arrow;
    arrow.moveToPoint(CGPointMake(w - 20, top));
    arrow.addLineToPoint(CGPointMake(w - 10, top));
    arrow.addLineToPoint(CGPointMake(w - 15, top + 6));
    arrow.closePath();
    arrow.fill();
}
