/*
 * Shows one contact's card: a header with a head image, the name, a sex and number line, and a
 * call and SMS bar, with a grouped table of four labelled details below. The constructor takes
 * either a user number to fetch or a ready contact object. viewDidLoad builds the card at once or
 * fetches the contact on a background queue and builds it on the main queue. createDetailView
 * fills _arTableInfo, which the group-table callbacks read. Calling, texting and the end of an SMS
 * go through CAddressBookController's static helpers.
 */
#include "CContactInfoController.h"

#include "CAddressBookController.h"
#include "CContext.h"
#include "CCustomNavigationBar.h"
#include "CEntContactMessageManager2.h"
#include "CGroupTableViewCell.h"
#include "Dispatch.h"
#include "UIColor.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UIImageView.h"
#include "UILabel.h"

CContactInfoController::CContactInfoController(CGRect frame, ParamPtr param)
    : CTableViewBaseViewController(frame, param) {
    if (param && param->qdParam()) {
        // Key "1" carries either a number, taken as the user number to load, or an object, taken
        // as the contact itself. Without a param, m_nUsernumber keeps its initial value.
        const Value value = param->qdParam()->getValueForKey(Value("1"));
        if (value.isNumber())
            m_nUsernumber = value.intValue();
        else
            m_contactinfo = value.objectAs<CContactInfo>();
    }
}

std::vector<std::pair<std::string, std::string>> CContactInfoController::tableInfoOf(
    const CContactInfo& c) {
    // The row order is fixed as mobile, mail, landline, address, and each row's index in the table
    // is its position here. Missing fields become empty strings.
    return {{"移动电话：", c.szMobile().value_or("")},
            {"邮件：", c.szMail().value_or("")},
            {"固定电话：", c.szLandline().value_or("")},
            {"联系地址：", c.szAddress().value_or("")}};
}

std::string CContactInfoController::sexLineOf(const CContactInfo& c) {
    // Only nSex 2 gives "女"; any other value gives "男". Example: nSex 2 with user number 1234
    // gives "性别：女   e号：1234".
    return std::string("性别：") + (c.nSex() == 2 ? "女" : "男") + "   e号：" +
           std::to_string(c.nUsernumber());
}

void CContactInfoController::viewDidLoad() {
    CTableViewBaseViewController::viewDidLoad();
    createNavigationBar(Value("联系人详情"), "返回", "");
    // A contact handed in through the param is shown without any fetch.
    if (m_contactinfo) {
        createDetailView();
        return;
    }
    m_loading = true;
    // Held weakly so that a controller closed before the fetch ends is not kept alive; the
    // main-queue block then does nothing.
    std::weak_ptr<CContactInfoController> weak =
        std::static_pointer_cast<CContactInfoController>(self());
    const int32_t number = m_nUsernumber;
    DispatchQueue::global()->async([weak, number] {
        auto context = CContext::GetContext();
        CEntContactMessageManager2 manager;
        std::shared_ptr<CContactInfo> contact;
        // Without a context, the enterprise number passed is 0.
        manager.GetEntContactDetailInfo(context ? context->m_nEnterprisenumber() : 0, number,
                                        &contact);
        // The view is built back on the main queue. The contact may be null here, and
        // createDetailView then shows an empty card.
        DispatchQueue::main()->async([weak, contact] {
            if (auto self = weak.lock()) {
                self->m_contactinfo = contact;
                self->createDetailView();
                self->m_loading = false;
            }
        });
    });
}

void CContactInfoController::createDetailView() {
    // An unknown number still shows an empty card.
    if (!m_contactinfo) m_contactinfo = std::make_shared<CContactInfo>();
    // Filled before the table is created, so the reloadData at the end sees the rows.
    _arTableInfo = tableInfoOf(*m_contactinfo);
    const CGRect bounds = view()->bounds();
    double top = 0;
    // The header starts just below the navigation bar, or at 0 when there is none.
    if (navBar()) top = navBar()->frame().origin.y + navBar()->frame().size.height;
    const double width = bounds.size.width;

    auto header = std::make_shared<UIImageView>(CGRectMake(0, top, width, kHeaderHeight));
    header->setImage(UIImage::imageNamed("abd_headbg"));
    header->setBackgroundColor(UIColorExtend::colorWithHex(0x3A8FD0));
    header->setUserInteractionEnabled(true);
    view()->addSubview(header);

    auto bar =
        std::make_shared<UIImageView>(CGRectMake(0, kHeaderHeight - kBarHeight, width, kBarHeight));
    bar->setImage(UIImage::imageNamed("abd_op_bg"));
    bar->setBackgroundColor(UIColor::colorWithWhite(0, 0.25));
    bar->setUserInteractionEnabled(true);
    header->addSubview(bar);
    // A one-point line at the middle splits the bar between its two half-width buttons.
    auto separator = std::make_shared<UIImageView>(CGRectMake(width / 2, 0, 1, kBarHeight));
    separator->setImage(UIImage::imageNamed("abd_sep_mid"));
    separator->setBackgroundColor(UIColor::colorWithWhite(1, 0.4));
    bar->addSubview(separator);

    // Captures width and bar by reference; the helper is called only within this method. The
    // insets move the image 10 left and the title 10 right to put space between them.
    auto makeButton = [&](const std::string& title, const std::string& image, double x,
                          std::function<void()> action) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(x, 0, width / 2, kBarHeight));
        button->setTitle(title, UIControlStateNormal);
        button->setTitleColor(UIColor::colorWithWhite(1, 1), UIControlStateNormal);
        button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
        button->setImage(UIImage::imageNamed(image), UIControlStateNormal);
        button->setImageEdgeInsets(UIEdgeInsets{0, 0, 0, 10});
        button->setTitleEdgeInsets(UIEdgeInsets{0, 10, 0, 0});
        button->addTarget(this, {title, [action](UIControl&, UIEvent*) { action(); }},
                          UIControlEventTouchUpInside);
        bar->addSubview(button);
    };
    makeButton("打电话", "abd_call", 0, [this] { mobileCall(); });
    makeButton("发短信", "abd_sms", width / 2, [this] { sms(); });

    // Above the bar, bottom to top and 5 apart: the sex and number line, the name, the head.
    auto line = std::make_shared<UILabel>();
    line->setFont(UIFont::systemFontOfSize(12));
    line->setTextColor(UIColor::colorWithWhite(1, 1));
    line->setBackgroundColor(UIColor::clearColor());
    line->setTextAlignment(NSTextAlignment::Center);
    line->setText(sexLineOf(*m_contactinfo));
    const double lineHeight = UIFont::systemFontOfSize(12)->lineHeight();
    // Each element is stacked upward from the bar. Example: with a header of 200, a bar of 40 and
    // a line height of 15, the line is at 140; a name 19 high is at 140 − 5 − 19 = 116; and the
    // head sits 10 above the name.
    double y = kHeaderHeight - kBarHeight - 5 - lineHeight;
    line->setFrame(CGRectMake(0, y, width, lineHeight));
    header->addSubview(line);

    auto name = std::make_shared<UILabel>();
    name->setFont(UIFont::boldSystemFontOfSize(16));
    name->setTextColor(UIColor::colorWithWhite(1, 1));
    name->setBackgroundColor(UIColor::clearColor());
    name->setTextAlignment(NSTextAlignment::Center);
    name->setText(m_contactinfo->szUsername().value_or(""));
    const double nameHeight = UIFont::boldSystemFontOfSize(16)->lineHeight();
    y -= 5 + nameHeight;
    name->setFrame(CGRectMake(0, y, width, nameHeight));
    header->addSubview(name);

    auto headImage = UIImage::imageNamed("abd_head");
    // Falls back to 64 by 64 when the head image is missing.
    const CGSize headSize = headImage ? headImage->size() : CGSizeMake(64, 64);
    auto head = std::make_shared<UIImageView>(CGRectMake(
        (width - headSize.width) / 2, y - 10 - headSize.height, headSize.width, headSize.height));
    head->setImage(headImage);
    header->addSubview(head);

    const double tableTop = top + kHeaderHeight;
    // The table fills the rest of the view below the header.
    m_groupTable = std::make_shared<CGroupTableView>(
        CGRectMake(0, tableTop, width, bounds.size.height - tableTop));
    m_groupTable->setDelegate(std::static_pointer_cast<CContactInfoController>(self()));
    view()->addSubview(m_groupTable);
    m_groupTable->reloadData();
}

void CContactInfoController::barLeftBtnClick(Object* /*sender*/) {
    // Goes back to the screen that opened this one; without a container view controller, nothing
    // happens.
    if (auto container = superViewController()) container->switchViewPrev(prevVclID(), nullptr);
}

void CContactInfoController::mobileCall() {
    // Does nothing until a contact has been set or loaded.
    if (!m_contactinfo) return;
    CAddressBookController::dialNumbers(m_contactinfo->szMobile().value_or(""),
                                        m_contactinfo->szLandline().value_or(""));
}

void CContactInfoController::sms() {
    if (!m_contactinfo) return;
    // Passes this controller as the composer's delegate, so the result returns to
    // messageComposeViewController below.
    CAddressBookController::presentSmsComposer(
        m_contactinfo->szMobile().value_or(""),
        std::static_pointer_cast<CContactInfoController>(self()));
}

int CContactInfoController::groupTableViewNumberOfRowsInGroup(CGroupTableView&, int) {
    // The group index is ignored, so any group asked reports all four rows.
    return static_cast<int>(_arTableInfo.size());
}

CGFloat CContactInfoController::groupTableViewHeightForRowAtIndexPath(CGroupTableView&,
                                                                      const NSIndexPath&) {
    return 44;
}

std::shared_ptr<UIView> CContactInfoController::groupTableViewCellForRowAtIndexPath(
    CGroupTableView& table, const NSIndexPath& path) {
    // Rows outside the four details get no cell.
    if (path.row() < 0 || path.row() >= static_cast<int>(_arTableInfo.size())) return nullptr;
    const auto& [labelText, valueText] = _arTableInfo[static_cast<size_t>(path.row())];
    auto cell =
        std::make_shared<CGroupTableViewCell>(CGRectMake(0, 0, table.cellContentWidth(), 44));
    auto label = std::make_shared<UILabel>(CGRectMake(10, 0, 80, 44));
    label->setText(labelText);
    label->setTextAlignment(NSTextAlignment::Right);
    label->setFont(UIFont::systemFontOfSize(14));
    label->setTextColor(UIColorExtend::colorWithHex(0x72767D));
    label->setBackgroundColor(UIColor::clearColor());
    cell->addSubview(label);
    // The value starts 5 points after the 80-point label at x 10. Its width is the cell's content
    // width minus a 15-point right margin, clamped at 0. Example: a content width of 300 gives 300
    // − 15 − 95 = 190.
    const double valueX = 10 + 80 + 5;
    auto value = std::make_shared<UILabel>(
        CGRectMake(valueX, 0, std::max(0.0, cell->cellContentWidth() - 15 - valueX), 44));
    value->setText(valueText);
    value->setFont(UIFont::systemFontOfSize(14));
    value->setBackgroundColor(UIColor::clearColor());
    cell->addSubview(value);
    return cell;
}

void CContactInfoController::messageComposeViewController(
    MFMessageComposeViewController& controller, MessageComposeResult result) {
    // Hands the result to the same handling that the address book uses.
    CAddressBookController::smsFinished(controller, result);
}
