/*
 * Builds a compact map-point callout from an annotation. A full-width button holds the name,
 * address and optional detail title. A searching label with a spinner covers the case where the
 * address is still being looked up, and an optional grid lists operations taken from the
 * annotation's callout flags. The constructor lays everything out and sizes the view; create then
 * connects the grid to the view, because a delegate pointer to the view needs the shared_ptr that
 * only exists once construction is done. refresh switches between the normal and the searching
 * state and can run again whenever the annotation changes.
 */
#include "CAnnotationCallOutView.h"

#include "CALayer.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UIImageExtend.h"
#include "UIImageView.h"

// A null annotation is replaced by an empty one, so every later m_annotation dereference has an
// object to work on.
CAnnotationCallOutView::CAnnotationCallOutView(CGFloat width,
                                               std::shared_ptr<CTolvaMapAnnotation> annotation)
    : UIView(CGRectMake(0, 0, width, kDetailHeight)),
      m_annotation(annotation ? std::move(annotation) : std::make_shared<CTolvaMapAnnotation>()) {
    layer()->setShadowOpacity(0.2);
    layer()->setShadowOffset(CGSizeMake(0, -1.5));
    auto background = std::make_shared<UIView>(bounds());
    background->setBackgroundColor(UIColor::whiteColor());
    background->setAlpha(0.95);
    background->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                    UIViewAutoresizingFlexibleHeight);
    addSubview(background);

    const int32_t flags = m_annotation->callOutOperation();
    m_detailButton = UIButton::buttonWithType(UIButtonType::Custom);
    m_detailButton->setFrame(CGRectMake(0, 0, width, kDetailHeight));
    // The strip is always added, but it only reacts to taps when the detail flag is set.
    m_detailButton->setEnabled((flags & CallOutOperationDetail) != 0);
    m_detailButton->addTarget(this,
                              UIControlAction{"detailClicked:",
                                              [this](UIControl&, UIEvent*) {
                                                  // Keeps the view alive while the delegate runs, in
                                                  // case the delegate drops its last reference to the
                                                  // callout.
                                                  auto keep = shared_from_this();
                                                  if (auto d = m_delegate.lock())
                                                      d->annotationCallOutViewDetail(*this);
                                              }},
                              UIControlEventTouchUpInside);
    addSubview(m_detailButton);

    // Room for the detail title is kept only when the flag is set and a title exists: with width
    // 300 the text is 200 wide, otherwise 270.
    const bool detail = (flags & CallOutOperationDetail) && !m_annotation->detailTitle().empty();
    const CGFloat textWidth = width - (detail ? 100 : 30);
    m_titleLabel = std::make_shared<UILabel>(CGRectMake(15, 10, textWidth, 36));
    m_titleLabel->setFont(UIFont::systemFontOfSize(16));
    m_titleLabel->setNumberOfLines(2);
    m_titleLabel->setBackgroundColor(UIColor::clearColor());
    m_detailButton->addSubview(m_titleLabel);
    m_subTitleLabel = std::make_shared<UILabel>(CGRectMake(15, 46, textWidth, 16));
    m_subTitleLabel->setFont(UIFont::systemFontOfSize(12));
    m_subTitleLabel->setTextColor(UIColorExtend::colorWithHex(0x72767D));
    m_subTitleLabel->setBackgroundColor(UIColor::clearColor());
    // Starts invisible; refresh fades it in the first time a subtitle appears.
    m_subTitleLabel->setAlpha(0);
    m_detailButton->addSubview(m_subTitleLabel);
    if (detail) {
        // With width 300 the detail title sits at x 235 and the separator at x 220, just right of
        // the 200-wide text.
        m_detailTitleLabel = std::make_shared<UILabel>(CGRectMake(width - 65, 22.5, 50, 25));
        m_detailTitleLabel->setTextColor(UIColorExtend::colorWithHex(0x4A99D3));
        m_detailTitleLabel->setTextAlignment(NSTextAlignment::Center);
        m_detailTitleLabel->setBackgroundColor(UIColor::clearColor());
        m_detailTitleLabel->setText(m_annotation->detailTitle());
        m_detailButton->addSubview(m_detailTitleLabel);
        auto separator = std::make_shared<UIImageView>(CGRectMake(width - 80, 15, 1, 40));
        separator->setImage(
            UIImageExtend::resizeableCenterImage(UIImage::imageNamed("gtv_cell_sepline")));
        m_detailButton->addSubview(separator);
    }
    m_indicator = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    // Centred left of the middle, so the spinner sits just before the searching text, which starts
    // at width / 2 - 30.
    m_indicator->setCenter(CGPointMake(width / 2 - 50, kDetailHeight / 2));
    addSubview(m_indicator);
    m_searchingLabel = std::make_shared<UILabel>(CGRectMake(width / 2 - 30, 25, 120, 20));
    m_searchingLabel->setText(kSearchingText);
    m_searchingLabel->setBackgroundColor(UIColor::clearColor());
    addSubview(m_searchingLabel);

    const std::pair<int32_t, const char*> operations[] = {
        {CallOutOperationCollect, "收藏"},
        {CallOutOperationCancelCollect, "取消收藏"},
        {CallOutOperationRoute, "路线"}};
    // Bits and titles are pushed together in this fixed order, so grid index i maps back to
    // m_operationBits[i].
    for (const auto& [bit, title] : operations) {
        if (!(flags & bit)) continue;
        m_operationBits.push_back(bit);
        m_operationTitles.push_back(title);
    }
    CGFloat height = kDetailHeight;
    if (!m_operationTitles.empty()) {
        m_groupButton = std::make_shared<CGroupButton>(width - 20, m_operationTitles);
        CGRect grid = m_groupButton->frame();
        grid.origin = CGPointMake(10, kDetailHeight);
        m_groupButton->setFrame(grid);
        addSubview(m_groupButton);
        // The grid starts at y 70, so a 40-high grid gives a 120-high callout; with no operations
        // the view stays 70 high.
        height = CGRectGetMaxY(grid) + 10;
    }
    CGRect own = frame();
    own.size.height = height;
    setFrame(own);
    refresh();
}

std::shared_ptr<CAnnotationCallOutView> CAnnotationCallOutView::create(
    CGFloat width, std::shared_ptr<CTolvaMapAnnotation> annotation) {
    auto view = std::make_shared<CAnnotationCallOutView>(width, std::move(annotation));
    // This is set here rather than in the constructor, where shared_from_this is not yet usable;
    // with no operations there is no grid to connect.
    if (view->m_groupButton)
        view->m_groupButton->setDelegate(std::static_pointer_cast<CGroupButtonDelegate>(view));
    return view;
}

void CAnnotationCallOutView::refresh() {
    const std::string title =
        m_annotation->aliasName().empty() ? m_annotation->address() : m_annotation->aliasName();
    // Searching only hides the content when there is nothing to show yet: a known name or address
    // wins over the flag.
    const bool searching = m_annotation->searchingAddr() && title.empty();
    m_detailButton->setHidden(searching);
    m_searchingLabel->setHidden(!searching);
    if (searching)
        m_indicator->startAnimating();
    else
        m_indicator->stopAnimating();
    m_titleLabel->setText(title);
    // A subtitle needs both an alias, which fills the title, and an address; an address alone
    // already fills the title.
    const bool subtitle = !m_annotation->aliasName().empty() && !m_annotation->address().empty();
    m_subTitleLabel->setText(subtitle ? m_annotation->address() : std::string());
    // The fade runs once per view. Later refreshes only change the text, and the alpha stays at 1
    // even if the subtitle becomes empty.
    if (subtitle && !m_subtitleShown) {
        m_subtitleShown = true;
        // Weak, so the animation block does not keep the label alive after the callout is gone.
        auto weak = std::weak_ptr<UILabel>(m_subTitleLabel);
        UIView::animateWithDuration(0.25, [weak] {
            if (auto l = weak.lock()) l->setAlpha(1);
        });
    }
}

void CAnnotationCallOutView::groupButtonDidClickAtIndex(CGroupButton&, unsigned index) {
    // Indexes beyond the offered operations are ignored.
    if (index >= m_operationBits.size()) return;
    auto d = m_delegate.lock();
    if (!d) return;
    // Example: flags with collect and route give the titles in that order, so index 1 reports a
    // route search.
    switch (m_operationBits[index]) {
        case CallOutOperationCollect:
            d->annotationCallOutViewCollect(*this);
            break;
        case CallOutOperationCancelCollect:
            d->annotationCallOutViewCancelCollect(*this);
            break;
        case CallOutOperationRoute:
            d->annotationCallOutViewSearchRoute(*this);
            break;
        default:
            break;
    }
}
