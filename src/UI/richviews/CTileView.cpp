/*
 * Builds a tile from a clear root view with a hard shadow, a strip container at the bottom holding
 * a white placeholder, and an upper part and title label that are made on first read. setTitle
 * fills the icon, the title and the colour; with sub items it also places the title high, lifts
 * the icon and swaps the placeholder for the panel without a flip. updateSubItems makes and flips
 * in the panel the first time, and after that only animates the values. setBadgeText makes the
 * badge on demand, with the tile as its parent.
 */
#include "CTileView.h"

#include "UIColorExtend.h"
#include "UIFont.h"

namespace {

// Where the title sits over the strip, halfway on its way up, and in the coloured part.
constexpr CGFloat kTileTitleOnStrip = 25;
constexpr CGFloat kTileTitleMidway = 42;
constexpr CGFloat kTileTitleRaised = 60;
// With a tile 120 high, the strip starts at 86 and the title's top sits at 95, 78 and 60 in its
// three places.
constexpr CGFloat kTileTitleHeight = 16;

}  // namespace

CTileView::CTileView(CGRect frame) : UIView(frame) {
    setBackgroundColor(UIColor::clearColor());
    const CGFloat w = frame.size.width, h = frame.size.height;
    // The strip container is clear, so only its white placeholder or the panel gives it colour.
    m_downBgView = std::make_shared<UIView>(CGRectMake(0, h - kStripHeight, w, kStripHeight));
    m_downBgView->setBackgroundColor(UIColor::clearColor());
    addSubview(m_downBgView);
    m_emptyDownView = std::make_shared<UIView>(m_downBgView->bounds());
    m_emptyDownView->setBackgroundColor(UIColor::whiteColor());
    m_downBgView->addSubview(m_emptyDownView);

    const auto& shadow = layer();
    shadow->setShadowColor(UIColorExtend::colorWithHex(kShadowColor)->cgColor());
    shadow->setShadowOffset(CGSizeMake(0, 1.5));
    shadow->setShadowOpacity(0.5);
    // A radius of 0 with a 1.5 offset draws a sharp line under the tile rather than a blur.
    shadow->setShadowRadius(0);
}

std::string CTileView::subItemText(const Dictionary& subItems, const char* key) {
    const Value* value = subItems.find(key);
    // A missing or non-text value becomes an empty string, which CTileDownView measures as taking
    // no room.
    return value && value->isString() ? value->stringValue() : std::string();
}

const std::shared_ptr<CTileUpView>& CTileView::upView() {
    if (!m_upView) {
        const CGSize size = bounds().size;
        // The upper part ends exactly where the strip begins.
        m_upView =
            std::make_shared<CTileUpView>(CGRectMake(0, 0, size.width, size.height - kStripHeight));
        // The upper part takes the present theme colour; setThemeColor keeps it in step
        // afterwards.
        m_upView->setBackgroundColor(m_themeColor);
        addSubview(m_upView);
        // The title and the badge stay in front of the coloured part.
        if (m_titleLabel) bringSubviewToFront(m_titleLabel.get());
        // The badge is brought forward only while this tile is its superview.
        if (m_badgeView && m_badgeView->superview() == this) bringSubviewToFront(m_badgeView.get());
    }
    return m_upView;
}

const std::shared_ptr<UILabel>& CTileView::titleLabel() {
    if (!m_titleLabel) {
        const CGSize size = bounds().size;
        m_titleLabel = std::make_shared<UILabel>(
            CGRectMake(0, size.height - kTileTitleOnStrip, size.width, kTileTitleHeight));
        m_titleLabel->setBackgroundColor(UIColor::clearColor());
        m_titleLabel->setTextColor(UIColorExtend::colorWithHex(kTitleColor));
        m_titleLabel->setFont(UIFont::boldSystemFontOfSize(16));
        m_titleLabel->setTextAlignment(NSTextAlignment::Center);
        addSubview(m_titleLabel);
        if (m_badgeView && m_badgeView->superview() == this) bringSubviewToFront(m_badgeView.get());
    }
    return m_titleLabel;
}

void CTileView::setThemeColor(std::shared_ptr<UIColor> color) {
    m_themeColor = std::move(color);
    if (m_upView) m_upView->setBackgroundColor(m_themeColor);
}

void CTileView::setTitle(const std::string& title, std::shared_ptr<UIImage> icon,
                         std::shared_ptr<UIColor> themeColor, const Dictionary* subItems) {
    upView()->iconView()->setImage(std::move(icon));
    const auto& label = titleLabel();
    label->setText(title);
    setThemeColor(std::move(themeColor));
    if (!subItems) return;
    label->setTextColor(UIColor::whiteColor());
    CGRect frame = label->frame();
    frame.origin.y = bounds().size.height - kTileTitleRaised;
    label->setFrame(frame);
    // upView() above has already made m_upView, so it is not null here.
    m_upView->moveIconUpAnimated(true);
    setSubItems(*subItems, true);
    // setSubItems has just made m_downView, so the panel replaces the placeholder at once, with no
    // flip.
    m_emptyDownView->removeFromSuperview();
    m_downBgView->addSubview(m_downView);
}

void CTileView::setSubItems(const Dictionary& subItems, bool animated) {
    if (!m_downView) {
        m_downView = std::make_shared<CTileDownView>(m_downBgView->bounds());
        // Value colours are read once, when the panel is made; later setThemeColor calls do not
        // recolour them.
        m_downView->valueLabel1()->setTextColor(m_themeColor);
        m_downView->valueLabel2()->setTextColor(m_themeColor);
    }
    m_downView->setTitle1(subItemText(subItems, kTitle1), subItemText(subItems, kValue1),
                          subItemText(subItems, kTitle2), subItemText(subItems, kValue2), animated);
}

void CTileView::updateSubItems(const Dictionary& subItems) {
    if (m_downView) {
        setSubItems(subItems, true);
        return;
    }
    // The first values are laid out without animation because the panel is not visible yet.
    setSubItems(subItems, false);
    if (m_emptyDownView->superview()) {
        // The completion holds only a weak pointer and removes the placeholder if it still exists.
        std::weak_ptr<UIView> empty = m_emptyDownView;
        UIView::transitionFromView(
            m_emptyDownView.get(), m_downView, kFlipDuration,
            UIViewAnimationOptionTransitionFlipFromTop | UIViewAnimationOptionAllowAnimatedContent,
            [empty](bool) {
                if (auto view = empty.lock()) view->removeFromSuperview();
            });
    } else {
        // With no placeholder in place, the panel is simply added without a flip.
        m_downBgView->addSubview(m_downView);
    }
    upView()->moveIconUpAnimated(true);

    // The title leaves the strip, turns white out of sight and rises into the colour.
    auto label = titleLabel();
    const CGFloat h = bounds().size.height;
    // The two title steps take 0.5 s in all, matching the flip's kFlipDuration.
    UIView::animateWithDuration(
        kTitleStepDuration,
        [label, h] {
            CGRect frame = label->frame();
            frame.origin.y = h - kTileTitleMidway;
            label->setFrame(frame);
            label->setAlpha(0);
        },
        [label, h](bool) {
            label->setTextColor(UIColor::whiteColor());
            UIView::animateWithDuration(kTitleStepDuration, [label, h] {
                CGRect frame = label->frame();
                frame.origin.y = h - kTileTitleRaised;
                label->setFrame(frame);
                label->setAlpha(1);
            });
        });
}

void CTileView::setBadgeText(const std::string& text) {
    // The text is stored even when no badge exists.
    m_badgeText = text;
    if (!m_badgeView) {
        // An empty text on a tile without a badge makes no badge.
        if (text.empty()) return;
        m_badgeView = CTileBadgeView::tileBadgeViewForParentView(this);
    }
    m_badgeView->setBadgeText(text, true);
}
