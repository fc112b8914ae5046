/*
 * Shows the trial agreement as a read-only scrolling text view under the navigation bar; the text
 * is built once as a function-local static and handed out by reference, and the left bar button
 * dismisses the modally presented screen.
 */
#include "CServiceAgreementsViewController.h"

#include "UIFont.h"

const std::string& CServiceAgreementsViewController::agreementText() {
    static const std::string text =
        "客户试用协议\n\n"
        "一、试用服务\n"
        "本服务的运营方向申请试用的企业（以下称“客户”）提供十五天的免费试用。试用期内客户可使用移动"
        "销售管理的全部基础功能，包括终端拜访、订单采集、考勤定位、通讯录与信息发布等。\n\n"
        "二、帐号与安全\n"
        "试用帐号和密码以短信方式发送到申请时填写的手机号码。客户应妥善保管帐号和密码，因客户保管不"
        "当"
        "造成的损失由客户自行承担。\n\n"
        "三、数据\n"
        "试用期间客户提交的数据仅用于向客户提供服务。试用结束后未转为正式使用的，运营方可在通知客户"
        "后"
        "删除试用数据。\n\n"
        "四、服务变更与中止\n"
        "运营方可根据系统维护的需要暂停试用服务，并尽可能提前通知客户。客户违反法律法规使用本服务的"
        "，"
        "运营方有权中止试用。\n\n"
        "五、其他\n"
        "试用服务免费提供，运营方不对试用期间的服务中断承担赔偿责任。本协议未尽事宜，以双方另行签订"
        "的"
        "正式服务合同为准。\n";
    return text;
}

CServiceAgreementsViewController::CServiceAgreementsViewController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {}

void CServiceAgreementsViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    createNavigationBar(Value("客户试用协议"), "返回", "");
    const CGRect bounds = view()->bounds();
    // The bar's bottom edge: the content start plus the bar height.
    const CGFloat top = VclContentStartY() + kNavigationBarHeight;
    // The text covers the whole view and scrolls under the bar, starting below it.
    m_textView = std::make_shared<UITextView>(bounds);
    m_textView->setContentInset(UIEdgeInsets{top, 0, 0, 0});
    // The offset starts at minus the inset, so the first line shows just below the bar rather than
    // under it.
    m_textView->setContentOffset(CGPoint{0, -top});
    m_textView->setEditable(false);
    m_textView->setFont(UIFont::systemFontOfSize(14));
    m_textView->setText(agreementText());
    // Inserted at index 0 so the navigation bar, added earlier, stays drawn above the text.
    view()->insertSubview(m_textView, 0);
}

void CServiceAgreementsViewController::barLeftBtnClick(Object*) {
    dismissViewControllerAnimated(true);
}
