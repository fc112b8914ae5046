/*
 * Lays out the route header in three columns: a kColumnWidth icon column on the left, start and
 * end rows in the middle, and a cancel button of the same width on the right behind a separator.
 * The constructor fixes the height and creates every subview with empty address text;
 * setSearchType, setStartAddr and setEndAddr fill them in later. Taps on the body and cancel
 * buttons are forwarded to the weak delegate.
 */
#include "CRouteResultHeadView.h"

#include "TextMeasure.h"
#include "UIColor.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UIImageExtend.h"

CRouteResultHeadView::CRouteResultHeadView(CGRect frame)
    : UIView(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, kHeight)) {
    setBackgroundColor(UIColor::clearColor());
    const CGFloat W = frame.size.width;
    auto background = std::make_shared<UIImageView>(bounds());
    background->setImage(UIImageExtend::resizeableCenterImage(UIImage::imageNamed("gtv_group_bg")));
    background->setAlpha(0.95);
    addSubview(background);

    _searchTypeImageView = std::make_shared<UIImageView>(CGRectMake(0, 0, 0, 0));
    addSubview(_searchTypeImageView);

    auto font = UIFont::systemFontOfSize(kFontSize);
    // Both caption labels get the measured width of "起点:", so the two address labels start at the
    // same x.
    const CGFloat labelW = measureTextLine("起点:", *font).width;
    // The two 20-point rows sit 25 apart, 45 in all, centred vertically: (60 - 45) / 2 = 7.5.
    const CGFloat top = (kHeight - 45) / 2;
    auto makeLabel = [&](CGRect f, const std::string& text, std::shared_ptr<UIColor> color) {
        auto label = std::make_shared<UILabel>(f);
        label->setFont(font);
        label->setTextColor(std::move(color));
        label->setBackgroundColor(UIColor::clearColor());
        label->setText(text);
        addSubview(label);
        return label;
    };
    _startLable = makeLabel(CGRectMake(kColumnWidth, top, labelW, 20),
                            "起点:", UIColorExtend::colorWithHex(kLabelColor));
    _endLable = makeLabel(CGRectMake(kColumnWidth, top + 25, labelW, 20),
                          "终点:", UIColorExtend::colorWithHex(kLabelColor));

    _cancelBtn = UIButton::buttonWithType(UIButtonType::Custom);
    _cancelBtn->setFrame(CGRectMake(W - kColumnWidth, 0, kColumnWidth, kHeight));
    _cancelBtn->setImage(UIImage::imageNamed("map_cancel"), UIControlStateNormal);
    _cancelBtn->setAccessibilityLabel("关闭路线");
    _cancelBtn->addTarget(
        this,
        UIControlAction{"cancelBtnClicked:", [this](UIControl&, UIEvent*) { cancelBtnClicked(); }},
        UIControlEventTouchUpInside);
    addSubview(_cancelBtn);

    // The separator sits 1 point left of the cancel column.
    const CGFloat sepX = W - kColumnWidth - 1;
    _sepLine = std::make_shared<UIImageView>(CGRectMake(sepX, 10, 1, 40));
    _sepLine->setImage(
        UIImageExtend::resizeableCenterImage(UIImage::imageNamed("gtv_cell_sepline")));
    addSubview(_sepLine);

    const CGFloat addrX = kColumnWidth + labelW;
    // An address runs from the caption's right edge to 5 points short of the separator, e.g. width
    // 320 and caption 35: addrX 81, sepX 273, addrW 187; clamped to 0 for narrow frames.
    const CGFloat addrW = std::max<CGFloat>(0, sepX - 5 - addrX);
    _startAddrLable = makeLabel(CGRectMake(addrX, top, addrW, 20), "", UIColor::blackColor());
    _endAddrLable = makeLabel(CGRectMake(addrX, top + 25, addrW, 20), "", UIColor::blackColor());

    // Added last, so it lies above the labels and icon and takes their taps; its width W - 60 ends
    // 14 points before the cancel column.
    _bodyBtn = UIButton::buttonWithType(UIButtonType::Custom);
    _bodyBtn->setFrame(CGRectMake(0, 0, W - 60, kHeight));
    _bodyBtn->setBackgroundColor(UIColor::clearColor());
    _bodyBtn->setAccessibilityLabel("路线起终点");
    _bodyBtn->addTarget(
        this,
        UIControlAction{"bodyBtnClicked:", [this](UIControl&, UIEvent*) { bodyBtnClicked(); }},
        UIControlEventTouchUpInside);
    addSubview(_bodyBtn);
}

void CRouteResultHeadView::setSearchType(int32_t type) {
    m_searchType = type;
    static const char* const kIcons[] = {"map_car_selected", "map_bus_selected",
                                         "map_walk_selected"};
    std::shared_ptr<UIImage> image;
    // Types 0, 1 and 2 pick the car, bus and walk icons; any other type leaves no image and a
    // zero-size frame.
    if (type >= 0 && type <= 2) image = UIImage::imageNamed(kIcons[type]);
    _searchTypeImageView->setImage(image);
    const CGSize size = image ? image->size() : CGSize{};
    // Centres the icon in the left column and in the view's height.
    _searchTypeImageView->setFrame(CGRectMake(
        (kColumnWidth - size.width) / 2, (kHeight - size.height) / 2, size.width, size.height));
}

void CRouteResultHeadView::setStartAddr(const std::string& addr) {
    m_startAddr = addr;
    _startAddrLable->setText(addr);
}

void CRouteResultHeadView::setEndAddr(const std::string& addr) {
    m_endAddr = addr;
    _endAddrLable->setText(addr);
}

void CRouteResultHeadView::bodyBtnClicked() {
    // Keeps the header alive while the delegate handles the tap.
    auto keep = shared_from_this();
    if (auto d = m_delegate.lock()) d->routeResultHeadViewBodyClicked(*this);
}

void CRouteResultHeadView::cancelBtnClicked() {
    auto keep = shared_from_this();
    if (auto d = m_delegate.lock()) d->routeResultHeadViewCancelButonClicked(*this);
}
