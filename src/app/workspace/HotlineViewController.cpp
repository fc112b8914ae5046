/*
 * Shows a two-section service-hotline page, each section with a header button that dials its
 * number and one row describing the service. The constructor fills parallel two-entry arrays
 * (header, company, description, shown number, dialled digits), all indexed by section 0 or 1.
 * setNumber may replace a section's pair. Tapping a header calls callSection, which loads a tel:
 * request into a web view kept in m_callView. The back button returns to the previous screen in
 * the container when there is one, and otherwise dismisses the page.
 */
#include "HotlineViewController.h"

#include "CAlertView.h"

#include "UIAlertView.h"
#include "UIButton.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UITableView.h"

namespace {
constexpr const char* kHotlineMakerShortName = "Obrin";
constexpr const char* kHotlineMakerName = "Obrin 软件工作室";
}  // namespace

HotlineViewController::HotlineViewController(CGRect frame, ParamPtr param)
    : CTableViewBaseViewController(frame, std::move(param)) {
    // Registers the section count and the row-height, header-height and header-view methods as
    // ones this controller answers.
    UITableViewDataSource::setResponds({UITableViewDataSourceOp::NumberOfSections});
    UITableViewDelegate::setResponds({UITableViewDelegateOp::HeightForRow,
                                      UITableViewDelegateOp::HeightForHeader,
                                      UITableViewDelegateOp::ViewForHeader});
    m_arHead = {"XXX企业 业务服务热线", std::string(kHotlineMakerShortName) + " 技术支持热线"};
    m_arEntName = {"XXX企业", kHotlineMakerName};
    m_arCell = {
        "业务服务热线，为您提供软件在工作应用中遇到的业务问题。例如：在什么工作环节中应用本软件、"
        "如何在软件中填写规范的提交数据等与软件应用相关的业务问题。",
        "技术支持服务热线，为您提供软件售后服务。例如：软件版本升级的问题、软件所遇到的崩溃问题和"
        "软件二次销售等相关的问题。"};
    // Index 0 is the business line and index 1 the technical-support line. m_arNumber is what the
    // header shows and m_arDial the digits dialled.
    m_arNumber = {"400 820 7261", "010 6288 5100－8021"};
    m_arDial = {"4008207261", "01062885100"};
}

void HotlineViewController::setNumber(int section, std::string displayed, std::string dialled) {
    // Sections outside 0–1 are ignored, so the two-entry arrays are never written past their end.
    if (section < 0 || section > 1) return;
    m_arNumber[section] = std::move(displayed);
    m_arDial[section] = std::move(dialled);
}

void HotlineViewController::viewDidLoad() {
    CTableViewBaseViewController::viewDidLoad();
    // The left button reads "返回" when there is a previous screen and "关闭" when the page was
    // presented; barLeftBtnClick follows the same split.
    createNavigationBar(Value("服务热线"), prevVclID() != 0 ? "返回" : "关闭", "");
    createCustomTableView(2);
    if (ctable()) ctable()->reloadData();
}

void HotlineViewController::barLeftBtnClick(Object*) {
    if (prevVclID() != 0) {
        auto container = std::dynamic_pointer_cast<CViewBaseViewController>(
            findViewControllerWithView(view()->superview()));
        if (container) container->switchViewPrev(prevVclID(), nullptr);
        return;
    }
    // The explicit parent wins over the presenting controller; with neither, the tap does nothing.
    UIViewController* parent =
        m_parentController ? m_parentController.get() : presentingViewController();
    if (parent) parent->dismissViewControllerAnimated(true);
}

void HotlineViewController::callEnt() {
    callSection(0);
}

void HotlineViewController::callXW() {
    callSection(1);
}

// Callers pass only 0 or 1: callEnt, callXW, and header buttons built for checked sections.
void HotlineViewController::callSection(int section) {
    if (m_arDial[section].empty()) {
        UIAlertViewExtend::showErrorMsg(kEmptyNumberMessage);
        return;
    }
    // The web view is created on the first call and reused for later ones.
    if (!m_callView) m_callView = std::make_shared<UIWebView>();
    m_callView->loadRequest("tel://" + m_arDial[section]);
}

int HotlineViewController::numberOfSectionsInTableView(UITableView&) {
    return 2;
}

int HotlineViewController::numberOfRowsInSection(UITableView&, int) {
    return 1;
}

double HotlineViewController::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    return 120;
}

double HotlineViewController::heightForHeaderInSection(UITableView&, int) {
    return 44;
}

std::shared_ptr<UIView> HotlineViewController::viewForHeaderInSection(UITableView& table,
                                                                      int section) {
    // Returning null here for other sections keeps the arrays from being read out of range.
    if (section < 0 || section > 1) return nullptr;
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, table.frame().size.width, 44));
    if (auto image = UIImage::imageNamed("tbv_sectionheadbg.png"))
        button->setBackgroundImage(image->resizableImageWithCapInsets(UIEdgeInsetsMake(1, 1, 1, 1)),
                                   UIControlStateNormal);
    auto head = std::make_shared<UILabel>(CGRectMake(10, 0, 200, 24));
    head->setText(m_arHead[section]);
    head->setFont(UIFont::systemFontOfSize(15));
    head->setBackgroundColor(UIColor::clearColor());
    button->addSubview(head);
    auto number = std::make_shared<UILabel>(CGRectMake(10, 22, 200, 24));
    number->setText(m_arNumber[section]);
    number->setFont(UIFont::systemFontOfSize(13));
    number->setBackgroundColor(UIColor::clearColor());
    button->addSubview(number);
    auto icon = std::make_shared<UIImageView>(UIImage::imageNamed("img_hotline.png"));
    CGRect f = icon->frame();
    // The icon is centred vertically in the 44-point header: for a 30-point image its y is 7.
    f.origin = CGPointMake(280, (44 - f.size.height) / 2);
    icon->setFrame(f);
    button->addSubview(icon);
    std::weak_ptr<HotlineViewController> weak =
        std::static_pointer_cast<HotlineViewController>(self());
    // The handler captures a weak pointer, so a header button does not keep the screen alive, and
    // a tap after the screen is gone does nothing.
    button->addTarget(this,
                      {section == 0 ? "callEnt" : "callXW",
                       [weak, section](UIControl&, UIEvent*) {
                           if (auto self = weak.lock()) self->callSection(section);
                       }},
                      UIControlEventTouchUpInside);
    return button;
}

std::shared_ptr<UITableViewCell> HotlineViewController::cellForRowAtIndexPath(
    UITableView&, const NSIndexPath& path) {
    // Any section other than 1 reads entry 0, so the arrays are never indexed out of range.
    const int section = path.section() == 1 ? 1 : 0;
    auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, "cell1");
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    cell->setAccessoryType(UITableViewCellAccessoryType::None);
    cell->textLabel()->setText(m_arEntName[section]);
    cell->textLabel()->setFont(UIFont::systemFontOfSize(18));
    cell->detailTextLabel()->setText(m_arCell[section]);
    cell->detailTextLabel()->setFont(UIFont::systemFontOfSize(13));
    // The description is limited to five lines and cut at the end, which the fixed 120-point row
    // height has to fit.
    cell->detailTextLabel()->setNumberOfLines(5);
    cell->detailTextLabel()->setLineBreakMode(LineBreakMode::TruncatingTail);
    return cell;
}
