/*
 * Drives the form's position control from the state its attribute holds. On creation it picks a
 * starting state from the stored address, coordinate or text, or it starts locating; each
 * attribute callback then moves it to a new state. setPositionState is the one place that turns a
 * state number into the message, the spinner and, for state 1, the map disclosure mark. A tap
 * opens the map screen, whose chosen point comes back through richTextMapViewController and is
 * written to the attribute. CancelRequest stops both the locating and the address lookup.
 */
#include "CPositionRT.h"

#include "CRichTextModalPresenter.h"
#include "CSwitchViewParam.h"
#include "CVclClass.h"
#include "NSStringExtend.h"
#include "UIFont.h"
#include "UIGestureRecognizer.h"
#include "UIImage.h"
#include "UIScreen.h"

CPositionRT::CPositionRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                         std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CRichTextUnitCtrl(frame, std::move(attribute), std::move(ctrldelegate)) {
    const CGRect content = CreateTitleWithType(kTitleAbove);
    setContentFrame(content);
    const auto font = UIFont::systemFontOfSize(14);
    // The height of a two-line sample at 14 points gives one message row tall enough for the
    // label's two lines; the icon and spinner are centred on this row.
    const CGFloat rowHeight =
        NSStringExtend::stringSizeWithFont("str\nstr", font, CGSizeMake(200, 100)).height;

    auto iconImage = UIImage::imageNamed("prt_btn_selected");
    // Without the image, the layout reserves 20 by 20 for the icon.
    const CGSize iconSize = iconImage ? iconImage->size() : CGSizeMake(20, 20);
    // The icon is indented 10 points, and the message starts 10 points to its right and takes the
    // rest of the content width.
    m_message = std::make_shared<UILabel>(CGRectMake(iconSize.width + 20, content.origin.y,
                                                     content.size.width - (iconSize.width + 20),
                                                     rowHeight));
    m_message->setNumberOfLines(2);
    m_message->setFont(font);
    m_message->setBackgroundColor(UIColor::clearColor());
    addSubview(m_message);

    m_icon = std::make_shared<UIImageView>(iconImage);
    m_icon->setFrame(CGRectMake(10, content.origin.y + (rowHeight - iconSize.height) / 2,
                                iconSize.width, iconSize.height));
    addSubview(m_icon);

    m_spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    const CGSize spin = m_spinner->frame().size;
    // The spinner's right edge lines up with the content's right edge, over the end of the
    // message.
    m_spinner->setFrame(CGRectMake(CGRectGetMaxX(content) - spin.width,
                                   content.origin.y + (rowHeight - spin.height) / 2, spin.width,
                                   spin.height));
    addSubview(m_spinner);

    m_tap = std::make_shared<UITapGestureRecognizer>(
        this, [this](UIGestureRecognizer&) { tapGesture(); });
    addGestureRecognizer(m_tap);
    CGRect bounds = this->frame();
    // The control ends 10 points below the message row.
    bounds.size.height = CGRectGetMaxY(m_message->frame()) + 10;
    setFrame(bounds);
}

CPositionRT::~CPositionRT() = default;

void CPositionRT::didCreate() {
    CRichTextUnitCtrl::didCreate();
    const auto att = m_att();
    if (!att) return;
    const auto address = att->m_szAddress();
    // A stored address means the fix is complete, so state 1 shows it without locating again.
    if (address && !address->empty()) {
        setPositionState(1);
    } else if (att->hasCoordinate()) {
        setPositionState(4);
        // With a coordinate but no address, only the lookup is needed; if the lookup cannot start,
        // state 5 replaces state 4.
        if (!att->BeginGetAddress({att->m_nLatitude(), att->m_nLongitude()})) setPositionState(5);
    } else if (!att->m_szText().value_or("").empty()) {
        // A stored value that names no coordinate.
        setPositionState(6);
    } else {
        // With nothing stored, locating starts now, which sets state 3 or state 5.
        getPosition();
    }
}

std::shared_ptr<CPositionRTAtt> CPositionRT::m_att() const {
    return std::dynamic_pointer_cast<CPositionRTAtt>(CRichTextUnitCtrl::m_att());
}

void CPositionRT::setM_bMapEnable(bool enable) {
    // A repeated call with the same value changes nothing, so the message width below is narrowed
    // and widened in turn and never twice in a row.
    if (enable == m_mapEnable) return;
    m_mapEnable = enable;
    if (enable && !m_access) {
        auto image = UIImage::imageNamed("gtv_cell_disclosure");
        m_access = std::make_shared<UIImageView>(image);
        const CGSize size = image ? image->size() : CGSizeMake(10, 14);
        // The mark is placed at the message's current right end and centred on the control's
        // height, with 10 by 14 as the fallback size. This happens before the message is narrowed.
        m_access->setFrame(CGRectMake(CGRectGetMaxX(m_message->frame()) - size.width,
                                      (frame().size.height - size.height) / 2, size.width,
                                      size.height));
        addSubview(m_access);
    }
    // Disabling before the mark was ever made only records the flag.
    if (!m_access) return;
    m_access->setHidden(!enable);
    CGRect label = m_message->frame();
    const CGFloat by = m_access->frame().size.width + 5;
    // The message gives up the mark's width plus a 5-point gap. With a 10-wide mark, a 250-wide
    // message becomes 235 and returns to 250 when the map is disabled.
    label.size.width += enable ? -by : by;
    m_message->setFrame(label);
}

void CPositionRT::setShowMessage(const std::string& message) {
    m_message->setText(message);
}

void CPositionRT::setPositionState(int state) {
    m_state = state;
    const auto att = m_att();
    switch (state) {
        // State 1 stops the spinner and chooses the message from the position mode and from what
        // the attribute holds.
        case 1: {
            m_spinner->stopAnimating();
            if (!att) break;
            // Mode 2 always shows the prompt to open the map and enables the map, whatever address
            // or coordinate is stored.
            if (att->m_positionmode() == 2) {
                setShowMessage(kShowMapMessage);
                setM_bMapEnable(true);
                break;
            }
            const auto address = att->m_szAddress().value_or("");
            if (!address.empty())
                setShowMessage(address);
            else
                setShowMessage(att->m_szText().value_or("").empty() ? kLocatedMessage
                                                                    : kNoAddressMessage);
            // Modes other than 1 enable the map only when a coordinate exists; in mode 1 this
            // state does not enable it.
            if (att->m_positionmode() != 1 && att->hasCoordinate()) setM_bMapEnable(true);
            break;
        }
        case 2:
            setShowMessage(kFailedMessage);
            m_spinner->stopAnimating();
            break;
        case 3:
            setShowMessage(kLocatingMessage);
            m_spinner->startAnimating();
            break;
        // State 4 leaves the spinner as it was, so a spin begun in state 3 goes on through the
        // address lookup.
        case 4:
            setShowMessage(kAddressMessage);
            break;
        case 5:
            setShowMessage(kUnavailableMessage);
            m_spinner->stopAnimating();
            break;
        case 6:
            setShowMessage(kUnusableMessage);
            m_spinner->stopAnimating();
            break;
        // An unknown state is recorded in m_state but changes nothing on screen.
        default:
            break;
    }
}

void CPositionRT::SetText(const std::optional<std::string>& text, int type) {
    CRichTextUnitCtrl::SetText(text, type);
    // After the base class stores the text, the message shows the stored address, or nothing when
    // there is none, and replaces any state message.
    if (const auto att = m_att()) setShowMessage(att->m_szAddress().value_or(""));
}

void CPositionRT::getPosition() {
    const auto att = m_att();
    if (!att) return;
    setPositionState(att->BeginLocation() ? 3 : 5);
}

void CPositionRT::tapGesture() {
    const auto att = m_att();
    if (!att) return;
    // Only a located control with its map enabled opens the map, and state 2 retries locating;
    // every other state ignores the tap.
    if (m_state == 1 && m_mapEnable) {
        const auto* mapClass = CVclClass::named(kMapScreenClass);
        if (!mapClass) return;
        auto param = std::make_shared<CSwitchViewParam>();
        const auto address = att->m_szAddress().value_or("");
        // The map screen reads its input by keys 1 to 4: latitude, longitude, whether the position
        // mode is 4, and the address or the unknown-place text.
        param->qdParam()->addKey(Value("1"), Value(att->m_nLatitude()));
        param->qdParam()->addKey(Value("2"), Value(att->m_nLongitude()));
        param->qdParam()->addKey(Value("3"), Value(att->m_positionmode() == 4));
        param->qdParam()->addKey(Value("4"), Value(address.empty() ? kUnknownPlace : address));
        auto screen = mapClass->make(UIScreen::mainScreen()->bounds(), param);
        auto* map = dynamic_cast<CRichTextMapScreen*>(screen.get());
        if (!screen || !map) return;
        // The map screen reports its choice back to this control through
        // richTextMapViewController.
        map->setM_delegate(std::dynamic_pointer_cast<CPositionRT>(sharedCtrl()));
        // Without a presenter for the control's delegate, the map screen is made but never shown.
        if (const auto presenter = CRichTextModalPresenter::presenterFor(m_delegate()))
            presenter->presentViewController(screen, true);
    } else if (m_state == 2) {
        getPosition();
    }
}

void CPositionRT::richTextMapViewController(UIViewController& /*screen*/,
                                            CLLocationCoordinate2D coord, const std::string& addr) {
    const auto att = m_att();
    if (!att) return;
    att->setM_nLatitude(coord.latitude);
    att->setM_nLongitude(coord.longitude);
    // The chosen point and address overwrite the attribute, and state 1 then redraws the message
    // and the map mark from them.
    att->setM_szAddress(addr);
    setPositionState(1);
}

void CPositionRT::PositionRTAttDidUpdateUserLocation(const CLLocationCoordinate2D& /*coord*/) {
    // The coordinate argument is not read here; state 4 only shows that the address is being
    // looked up.
    setPositionState(4);
}

void CPositionRT::PositionRTAttDidFailToLocateUserWithError(const NSErrorPtr& /*error*/) {
    // State 2 makes the next tap retry locating.
    setPositionState(2);
}

void CPositionRT::PositionRTAttOnGetAddrResult(const std::shared_ptr<MapAddrResult>& /*result*/,
                                               int /*errorCode*/) {
    // State 1 follows whatever the error code is, so when no address was stored the located or
    // no-address message appears instead of an address.
    setPositionState(1);
}

void CPositionRT::CancelRequest() {
    if (const auto att = m_att()) {
        att->EndLocation();
        att->EndGetAddress();
    }
}
