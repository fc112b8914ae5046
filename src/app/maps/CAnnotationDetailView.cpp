/*
 * Lays out a map-point detail panel once, top to bottom, in the constructor. The title shows the
 * alias, or the address if there is no alias; when an alias exists the address goes on a subtitle
 * line. An optional detail title with a separator sits on the right, an invisible button covers
 * the whole heading, and optional two-column extra lines come before a momentary two-segment route
 * control. A running bottom value passes each piece's lower edge to the next, and the final height
 * follows it. Taps reach the weak delegate only for operations it reports through responds.
 */
#include "CAnnotationDetailView.h"

#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UIImageExtend.h"
#include "UIImageView.h"

CAnnotationDetailView::CAnnotationDetailView(CGRect frame, const std::string& aliasName,
                                             const std::string& address, const std::string& detail,
                                             const std::vector<std::string>& extraTexts)
    : UIView(frame) {
    const CGFloat W = frame.size.width;
    auto background = std::make_shared<UIView>(bounds());
    background->setBackgroundColor(UIColor::whiteColor());
    background->setAlpha(0.95);
    background->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                    UIViewAutoresizingFlexibleHeight);
    addSubview(background);

    // Keeps 70 more points free on the right for the detail title; with W 320 the text is 220 wide
    // instead of 290.
    const CGFloat textWidth = detail.empty() ? W - 30 : W - 100;
    auto titleFont = UIFont::systemFontOfSize(16);
    const CGFloat line16 = titleFont->lineHeight();
    // Always two lines of the 16-pt font high, so bottom does not depend on the length of the
    // text.
    m_titleLabel = std::make_shared<UILabel>(CGRectMake(kMargin, kMargin, textWidth, 2 * line16));
    m_titleLabel->setFont(titleFont);
    m_titleLabel->setNumberOfLines(2);
    m_titleLabel->setBackgroundColor(UIColor::clearColor());
    m_titleLabel->setText(aliasName.empty() ? address : aliasName);
    addSubview(m_titleLabel);
    CGFloat bottom = CGRectGetMaxY(m_titleLabel->frame());
    // The address gets its own line only when there is an alias; otherwise it is already the
    // title.
    if (!aliasName.empty()) {
        m_subTitleLabel =
            std::make_shared<UILabel>(CGRectMake(kMargin, bottom + 5, textWidth, line16));
        m_subTitleLabel->setFont(UIFont::systemFontOfSize(12));
        m_subTitleLabel->setTextColor(UIColorExtend::colorWithHex(kSubtitleColor));
        m_subTitleLabel->setBackgroundColor(UIColor::clearColor());
        m_subTitleLabel->setText(address);
        addSubview(m_subTitleLabel);
        bottom = CGRectGetMaxY(m_subTitleLabel->frame());
    }
    if (!detail.empty()) {
        // Spans the heading's full height, from the margin down to bottom, and is 40 wide ending
        // 15 from the right edge.
        m_detailTitleLabel =
            std::make_shared<UILabel>(CGRectMake(W - 55, kMargin, 40, bottom - kMargin));
        m_detailTitleLabel->setTextColor(UIColorExtend::colorWithHex(kDetailColor));
        m_detailTitleLabel->setTextAlignment(NSTextAlignment::Center);
        m_detailTitleLabel->setBackgroundColor(UIColor::clearColor());
        m_detailTitleLabel->setText(detail);
        addSubview(m_detailTitleLabel);
        auto separator = std::make_shared<UIImageView>(
            CGRectMake(W - 55 - kMargin, kMargin, 1, bottom - kMargin));
        separator->setImage(
            UIImageExtend::resizeableCenterImage(UIImage::imageNamed("gtv_cell_sepline")));
        addSubview(separator);
    }
    m_titleButton = UIButton::buttonWithType(UIButtonType::Custom);
    // Covers the whole heading, detail title included, so a tap anywhere there counts as a title
    // tap.
    m_titleButton->setFrame(CGRectMake(0, 0, W, bottom));
    m_titleButton->addTarget(
        this,
        UIControlAction{"titleClicked:",
                        [this](UIControl&, UIEvent*) {
                            // Keeps the panel alive during the delegate call.
                            auto keep = shared_from_this();
                            auto d = m_delegate.lock();
                            if (d && d->responds(AnnotationDetailViewOp::TitleClicked))
                                d->annotationDetailViewTitleClicked(*this);
                        }},
        UIControlEventTouchUpInside);
    addSubview(m_titleButton);
    if (!extraTexts.empty()) {
        // Created with zero height; its constructor sets the height from its rows, and the next
        // lines read that height.
        m_extraTextView = std::make_shared<CAnnotationExtraTextView>(
            CGRectMake(kMargin, bottom + 5, W - 30, 0), extraTexts);
        addSubview(m_extraTextView);
        bottom = CGRectGetMaxY(m_extraTextView->frame());
    }
    m_searchPathSegment =
        std::make_shared<CSegmentedControl>(std::vector<std::string>{"到这里去", "从这里出发"});
    m_searchPathSegment->setFrame(CGRectMake(kMargin, bottom + 15, W - 30, 30));
    // Momentary, so no segment stays selected and the same choice can be made again;
    // touchedSegmentIndex tells which segment was hit.
    m_searchPathSegment->setMomentary(true);
    m_searchPathSegment->addTarget(
        this,
        UIControlAction{"searchRoute:",
                        [this](UIControl&, UIEvent*) {
                            auto keep = shared_from_this();
                            auto d = m_delegate.lock();
                            if (d && d->responds(AnnotationDetailViewOp::SearchRouteWithType))
                                d->annotationDetailViewSearchRouteWithType(
                                    *this, m_searchPathSegment->touchedSegmentIndex());
                        }},
        UIControlEventValueChanged);
    addSubview(m_searchPathSegment);
    CGRect own = this->frame();
    // Example: with W 320 and no alias, detail or extras, bottom is 15 plus two lines. The segment
    // starts 15 lower, and the panel ends 15 below the 30-high segment.
    own.size.height = CGRectGetMaxY(m_searchPathSegment->frame()) + 15;
    setFrame(own);
}

void CAnnotationDetailView::updateAliasName(const std::string& aliasName) {
    m_titleLabel->setText(aliasName);
}

void CAnnotationDetailView::updateAddress(const std::string& address) {
    (m_subTitleLabel ? m_subTitleLabel : m_titleLabel)->setText(address);
}

void CAnnotationDetailView::setBRouteSearchEnable(bool enable) {
    m_bRouteSearchEnable = enable;
    m_searchPathSegment->setHidden(!enable);
    CGRect own = frame();
    // When hidden, the panel ends where the segment would start, which is 15 below the last
    // content; when shown again, it gets back the full height.
    own.size.height = enable ? CGRectGetMaxY(m_searchPathSegment->frame()) + 15
                             : m_searchPathSegment->frame().origin.y;
    setFrame(own);
}

void CAnnotationDetailView::setBSearchingAddr(bool searching) {
    m_bSearchingAddr = searching;
    // Clearing the flag leaves the searching text in place until updateAddress is called.
    if (searching) updateAddress(kSearchingText);
}
