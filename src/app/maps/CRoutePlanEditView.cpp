/*
 * Builds the route panel's fixed layout in the constructor, then reacts to its buttons: a travel
 * type, cancel, swap, and the two address buttons. Each change is written into the shared plan
 * _curPlan before the delegate is asked to search again with it. Editing an address is a round
 * trip. editAddr remembers the tapped button in _curEditSender and presents the form from the root
 * controller, and either form callback clears that sender and dismisses the form. m_builtReversed
 * is read from the plan once at construction and ties each address button to a plan annotation for
 * the view's whole life.
 */
#include "CRoutePlanEditView.h"

#include <cmath>

#include "UIColor.h"
#include "UIColorExtend.h"
#include "UIDevice.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UIImageExtend.h"
#include "UIScreen.h"

namespace {

std::shared_ptr<UIImage> routePlanEditImage(const std::string& name) {
    return UIImage::imageNamed(name);
}

CGSize routePlanEditImageSize(const std::shared_ptr<UIImage>& image) {
    // A missing image yields a zero size, so frames built from it collapse instead of failing.
    return image ? image->size() : CGSize{};
}

}  // namespace

CRoutePlanEditView::CRoutePlanEditView(CGRect, std::shared_ptr<CMapRoutePlanData> plan) {
    // On system versions above 6 the bar grows from 40 to 60 and its contents move down 20.
    if (UIDevice::currentDevice()->systemMajorVersion() > 6) {
        _titleH = 60;
        _titleOffsetY = 20;
    }
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    // The height is the bar plus the plan area, for example 60 + 80 = 140, or 40 + 80 = 120 on
    // older systems.
    setFrame(CGRectMake(0, 0, width, _titleH + kPlanHeight));
    layer()->setShadowOpacity(0.2);
    layer()->setShadowOffset(CGSizeMake(0, 1.5));
    // A null plan is replaced by an empty one, so the rest of the class never checks _curPlan for
    // null.
    _curPlan = plan ? std::move(plan) : std::make_shared<CMapRoutePlanData>();
    m_builtReversed = _curPlan->reverse();

    // The bar: travel buttons and "取消".
    _titleView = std::make_shared<UIImageView>(CGRectMake(0, 0, width, _titleH));
    // The bar's picture is stretched in its middle row, under the status bar too: caps of half
    // its height each would leave nothing to stretch, and a band of the map would show.
    auto bar = routePlanEditImage("tabview_bg");
    if (bar) {
        // Caps leave exactly one row to stretch. For a 64-high image, the top cap is floor(63 / 2)
        // = 31 and the bottom cap is 64 - 31 - 1 = 32, which leaves row 31.
        const CGFloat cap = std::floor((bar->size().height - 1) / 2);
        bar =
            bar->resizableImageWithCapInsets(UIEdgeInsets{cap, 0, bar->size().height - cap - 1, 0});
    }
    std::static_pointer_cast<UIImageView>(_titleView)->setImage(bar);
    _titleView->setUserInteractionEnabled(true);
    addSubview(_titleView);
    // A button's position in this table is the search type it stands for; searchTypeChange passes
    // that index to setSearchType and to the plan.
    static const char* const kTypeImages[][2] = {{"map_car_normal", "map_car_selected"},
                                                 {"map_bus_normal", "map_bus_selected"},
                                                 {"map_walk_normal", "map_walk_selected"}};
    static const char* const kTypeNames[] = {"驾车", "公交", "步行"};
    CGFloat x = 10;
    for (int i = 0; i < 3; ++i) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setBackgroundColor(UIColor::clearColor());
        button->setFrame(CGRectMake(x, _titleOffsetY, 50, _titleH - _titleOffsetY));
        button->setImage(routePlanEditImage(kTypeImages[i][0]), UIControlStateNormal);
        button->setImage(routePlanEditImage(kTypeImages[i][1]), UIControlStateSelected);
        button->setAccessibilityLabel(kTypeNames[i]);
        // The action captures a raw pointer; a shared_ptr captured inside the button's own target
        // would keep the button alive through itself.
        UIButton* raw = button.get();
        button->addTarget(
            this,
            UIControlAction{"searchTypeChange:",
                            [this, raw](UIControl&, UIEvent*) { searchTypeChange(*raw); }},
            UIControlEventTouchUpInside);
        _titleView->addSubview(button);
        _arSearchTypeBtn.push_back(button);
        // Buttons are 50 wide with 10 between them, giving x = 10, 70 and 130.
        x += 50 + 10;
    }
    // The selection is set only after all three buttons exist; m_searchType starts at -1, so
    // nothing is deselected first.
    setSearchType(_curPlan->searchType());

    _cancelBtn = UIButton::buttonWithType(UIButtonType::Custom);
    _cancelBtn->setTitle("取消", UIControlStateNormal);
    _cancelBtn->setTitleColor(UIColorExtend::colorWithHex(kGreyColor), UIControlStateNormal);
    _cancelBtn->setTitleColor(UIColorExtend::colorWithHex(kBlueColor), UIControlStateHighlighted);
    _cancelBtn->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    _cancelBtn->setBackgroundImage(
        UIImageExtend::resizeableCenterImage(routePlanEditImage("barrightbtn_normal")),
        UIControlStateNormal);
    _cancelBtn->setBackgroundImage(
        UIImageExtend::resizeableCenterImage(routePlanEditImage("barrightbtn_press")),
        UIControlStateHighlighted);
    // The button is centred in the part of the bar below the offset. With a bar 60 high and an
    // offset of 20, y = 15 + 10 = 25, so it spans 25 to 55 inside 20 to 60. With a 40-high bar, y
    // = 5.
    _cancelBtn->setFrame(CGRectMake(width - 60, (_titleH - 30) / 2 + _titleOffsetY / 2, 50, 30));
    _cancelBtn->addTarget(
        this, UIControlAction{"cancelSearch:", [this](UIControl&, UIEvent*) { cancelSearch(); }},
        UIControlEventTouchUpInside);
    _titleView->addSubview(_cancelBtn);

    // The plan: start and end with their markers and the swap button.
    _planEditView = std::make_shared<UIView>(CGRectMake(0, _titleH, width, kPlanHeight));
    _planEditView->setBackgroundColor(UIColor::whiteColor());
    addSubview(_planEditView);

    auto link = routePlanEditImage("map_plan_link");
    const CGSize linkSize = routePlanEditImageSize(link);
    _linkImageView = std::make_shared<UIImageView>(
        CGRectMake(20, (kPlanHeight - linkSize.height) / 2, linkSize.width, linkSize.height));
    _linkImageView->setImage(link);
    _planEditView->addSubview(_linkImageView);
    const CGRect linkFrame = _linkImageView->frame();
    const CGFloat centreX = linkFrame.origin.x + linkFrame.size.width / 2;

    // myPlaceId 1 gives the start a different marker image and 2 gives one to the end; finishing
    // an address edit clears that mark from the side edited.
    auto start = routePlanEditImage(_curPlan->myPlaceId() == 1 ? "map_plan_myposition"
                                                               : "map_plan_position");
    const CGSize startSize = routePlanEditImageSize(start);
    _startPosImageView = std::make_shared<UIImageView>(
        CGRectMake(centreX - startSize.width / 2, linkFrame.origin.y - 5 - startSize.height,
                   startSize.width, startSize.height));
    _startPosImageView->setImage(start);
    _planEditView->addSubview(_startPosImageView);
    auto end = routePlanEditImage(_curPlan->myPlaceId() == 2 ? "map_plan_myposition"
                                                             : "map_plan_position");
    const CGSize endSize = routePlanEditImageSize(end);
    _endPosImageView = std::make_shared<UIImageView>(CGRectMake(
        centreX - endSize.width / 2, CGRectGetMaxY(linkFrame) + 5, endSize.width, endSize.height));
    _endPosImageView->setImage(end);
    _planEditView->addSubview(_endPosImageView);

    _planReverseBtn = UIButton::buttonWithType(UIButtonType::Custom);
    _planReverseBtn->setFrame(CGRectMake(width - 40, 10, 40, 60));
    _planReverseBtn->setImage(routePlanEditImage("map_plan_reverse"), UIControlStateNormal);
    _planReverseBtn->setAccessibilityLabel("交换起终点");
    _planReverseBtn->addTarget(
        this, UIControlAction{"reversePlan:", [this](UIControl&, UIEvent*) { reversePlan(); }},
        UIControlEventTouchUpInside);
    _planEditView->addSubview(_planReverseBtn);

    const CGFloat sepX = CGRectGetMaxX(linkFrame) + 10;
    const CGFloat sepW = _planReverseBtn->frame().origin.x - 10 - sepX;
    // The 0.5-high separator is centred in the 80-high area at y 39.75. It runs from 10 right of
    // the link to 10 left of the swap button.
    const CGFloat sepY = (kPlanHeight - 0.5) / 2;
    _planSepLine = std::make_shared<UIView>(CGRectMake(sepX, sepY, sepW, 0.5));
    _planSepLine->setBackgroundColor(UIColorExtend::colorWithHex(kGreyColor));
    _planEditView->addSubview(_planSepLine);

    auto makeAddrButton = [&](CGFloat y, const std::string& text, const char* label) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(sepX, y, sepW, 26));
        button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
        button->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
        button->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
        button->setTitle(text, UIControlStateNormal);
        button->setAccessibilityLabel(label);
        UIButton* raw = button.get();
        button->addTarget(
            this,
            UIControlAction{"editAddr:", [this, raw](UIControl&, UIEvent*) { editAddr(*raw); }},
            UIControlEventTouchUpInside);
        _planEditView->addSubview(button);
        return button;
    };
    // Both buttons are 26 high and sit 5 from the separator: the start at 39.75 - 31 = 8.75, the
    // end at 39.75 + 5.5 = 45.25.
    _startAddrBtn = makeAddrButton(sepY - 5 - 26, _curPlan->startAddr(), "起点");
    _endAddrBtn = makeAddrButton(sepY + 0.5 + 5, _curPlan->endAddr(), "终点");
}

void CRoutePlanEditView::setSearchType(int32_t type) {
    // Only in-range types move the selection. An out-of-range type is still stored, but it leaves
    // no button selected.
    if (m_searchType >= 0 && m_searchType < static_cast<int32_t>(_arSearchTypeBtn.size()))
        _arSearchTypeBtn[m_searchType]->setSelected(false);
    if (type >= 0 && type < static_cast<int32_t>(_arSearchTypeBtn.size()))
        _arSearchTypeBtn[type]->setSelected(true);
    m_searchType = type;
}

void CRoutePlanEditView::searchTypeChange(UIButton& sender) {
    // Tapping the type already chosen does nothing, so no repeat search is sent.
    if (sender.isSelected()) return;
    int32_t index = -1;
    for (size_t i = 0; i < _arSearchTypeBtn.size(); ++i)
        if (_arSearchTypeBtn[i].get() == &sender) index = static_cast<int32_t>(i);
    if (index < 0) return;
    // Keeps the view alive through the delegate call, which may remove it.
    auto keep = shared_from_this();
    setSearchType(index);
    _curPlan->setSearchType(index);
    if (auto d = m_delegate.lock()) d->routePlanEditViewSearchWithPlan(*this, _curPlan);
}

void CRoutePlanEditView::cancelSearch() {
    auto keep = shared_from_this();
    if (auto d = m_delegate.lock()) d->routePlanEditViewSearchCancel(*this);
}

void CRoutePlanEditView::reversePlan() {
    auto keep = shared_from_this();
    _curPlan->setReverse(!_curPlan->reverse());
    // The button stays disabled until the swap animation completes, so a second tap cannot start
    // another swap midway.
    _planReverseBtn->setEnabled(false);
    if (auto d = m_delegate.lock()) d->routePlanEditViewSearchWithPlan(*this, _curPlan);
    // The rotation follows the plan's direction rather than the tap count: turned 180 degrees when
    // reversed, and back to identity when not.
    const bool reversed = _curPlan->reverse();
    std::weak_ptr<UIView> weak = std::static_pointer_cast<UIView>(keep);
    UIView::animateWithDuration(
        kSwapDuration,
        [this, reversed] {
            // Markers and buttons trade frames but not identity. _startAddrBtn still stands for
            // the same annotation afterwards, which is why m_builtReversed is never updated.
            const CGRect startMarker = _startPosImageView->frame();
            _startPosImageView->setFrame(_endPosImageView->frame());
            _endPosImageView->setFrame(startMarker);
            const CGRect startButton = _startAddrBtn->frame();
            _startAddrBtn->setFrame(_endAddrBtn->frame());
            _endAddrBtn->setFrame(startButton);
            _planReverseBtn->setTransform(reversed ? CGAffineTransformMakeRotation(M_PI)
                                                   : CGAffineTransformIdentity);
        },
        [this, weak](bool) {
            // Re-enables the button only if the view still exists when the animation ends.
            if (weak.lock()) _planReverseBtn->setEnabled(true);
        });
}

void CRoutePlanEditView::editAddr(UIButton& sender) {
    _curEditSender = &sender;
    // The start button shows the annotation the search starts from.
    const bool startButton = &sender == _startAddrBtn.get();
    // An example of the mapping: if the plan was already reversed when the view was built, the
    // start button gives true != true, so it edits endAnnotation.
    const auto& place =
        startButton != m_builtReversed ? _curPlan->startAnnotation() : _curPlan->endAnnotation();
    auto param = std::make_shared<CSwitchViewParam>();
    std::string city, addr;
    if (place && place->addressComponent()) {
        city = place->addressComponent()->city;
        // Stays empty when there is no annotation or address component. District and street are
        // joined without a separator.
        addr = place->addressComponent()->district + place->addressComponent()->streetName;
    }
    param->qdParam()->addKey(Value(CRoutePlanAddrEditViewController::kKeyCity), Value(city));
    param->qdParam()->addKey(Value(CRoutePlanAddrEditViewController::kKeyAddr), Value(addr));
    auto form =
        std::make_shared<CRoutePlanAddrEditViewController>(UIScreen::mainScreen()->bounds(), param);
    form->setDelegate(std::static_pointer_cast<CRoutePlanEditView>(shared_from_this()));
    // With no root controller the form is not shown, and _curEditSender stays set.
    if (auto root = CViewBaseViewController::getRootViewController())
        root->presentViewController(form, true);
}

void CRoutePlanEditView::routePlanAddrEditViewControllerCancelEdit(
    CRoutePlanAddrEditViewController&) {
    _curEditSender = nullptr;
    if (auto root = CViewBaseViewController::getRootViewController())
        root->dismissViewControllerAnimated(true);
}

void CRoutePlanEditView::routePlanAddrEditViewControllerDidFinishedEdit(
    CRoutePlanAddrEditViewController&, const Dictionary& values) {
    auto keep = shared_from_this();
    // The sender is taken and cleared first. A finish with no pending sender changes nothing and
    // only dismisses the form.
    UIButton* sender = _curEditSender;
    _curEditSender = nullptr;
    if (sender) {
        const std::string city =
            values.get(CRoutePlanAddrEditViewController::kKeyCity).stringValue();
        const std::string address =
            values.get(CRoutePlanAddrEditViewController::kKeyAddr).stringValue();
        const bool startButton = sender == _startAddrBtn.get();
        const bool editsStart = startButton != m_builtReversed;
        std::shared_ptr<CTolvaMapAnnotation> place;
        if (editsStart) {
            // The myPlaceId mark is dropped only when it is on the side being edited.
            if (_curPlan->myPlaceId() == 1) _curPlan->setMyPlaceId(0);
            place = _curPlan->startAnnotation();
            // A side the plan had no annotation for gets a new one.
            if (!place) {
                place = std::make_shared<CTolvaMapAnnotation>();
                _curPlan->setStartAnnotation(place);
            }
        } else {
            if (_curPlan->myPlaceId() == 2) _curPlan->setMyPlaceId(0);
            place = _curPlan->endAnnotation();
            if (!place) {
                place = std::make_shared<CTolvaMapAnnotation>();
                _curPlan->setEndAnnotation(place);
            }
        }
        // The title is city and address joined with no separator, the same text given to
        // setAddress below.
        sender->setTitle(city + address, UIControlStateNormal);
        // A typed place: found again by its city and street when searched.
        place->cancelUpdateAddr();
        place->setCoordinate(CLLocationCoordinate2D{0, 0});
        auto component = std::make_shared<MapAddrComponent>();
        component->city = city;
        component->streetName = address;
        place->setAddressComponent(component);
        place->setAliasName("");
        place->setAddress(city + address);
        // Results from earlier searches are cleared before the delegate searches again.
        _curPlan->clearHistoryPlanResult();
        if (auto d = m_delegate.lock()) d->routePlanEditViewSearchWithPlan(*this, _curPlan);
    }
    // Dismisses the form whether or not an edit was pending.
    if (auto root = CViewBaseViewController::getRootViewController())
        root->dismissViewControllerAnimated(true);
}
