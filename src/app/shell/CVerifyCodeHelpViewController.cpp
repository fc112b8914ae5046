/*
 * Builds the help page once on load. A scroll view under the navigation bar holds a label sized to
 * the fixed help text. Below the label sits an underlined button titled with the hotline from the
 * UI configuration, and a tap on it dials that number. The back button dismisses the presented
 * page.
 */
#include "CVerifyCodeHelpViewController.h"

#include "AccountFormSupport.h"
#include "CCallTelephone.h"
#include "KMoraUIConfig.h"
#include "NSStringExtend.h"
#include "Text.h"
#include "UIColorExtend.h"
#include "UIFont.h"

// Built on the first call and kept for the process; the label's measured height and its text both
// use this one string.
const std::string& CVerifyCodeHelpViewController::helpText() {
    static const std::string text =
        "亲爱的用户，我们的验证码短信正常都会在数秒内发送，如果您未收到短信，请参考如下常见情况进行"
        "解决：\n\n"
        "1）手机上的安全软件可能把验证码短信当作垃圾短信拦截了，请到安全软件的垃圾短信箱中查看，"
        "并把青岑科技的短信号码加入白名单\n\n"
        "2）由于电信运营商短信通道故障造成了短信发送时间延迟，请耐心稍等片刻或点击重新获取验证码\n"
        "\n"
        "3）如果您尝试了上述方法后均未解决，或存有其他问题，请通过以下方式获取协助：\n\n";
    return text;
}

CVerifyCodeHelpViewController::CVerifyCodeHelpViewController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {}

std::string CVerifyCodeHelpViewController::hotlineNumber() {
    return KMoraUIConfig::config()->hotlineNumber();
}

void CVerifyCodeHelpViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    createNavigationBar(Value("帮助说明"), "返回", "");
    const CGRect bounds = view()->bounds();
    const CGFloat width = bounds.size.width;
    m_scrollView = std::make_shared<UIScrollView>(bounds);
    // The inset puts the content below the status area and the navigation bar, while the scroll
    // view itself covers the whole view.
    m_scrollView->setContentInset(UIEdgeInsets{VclContentStartY() + kNavigationBarHeight, 0, 0, 0});
    // Behind the bar in the view stack.
    view()->insertSubview(m_scrollView, 0);

    auto font = UIFont::systemFontOfSize(14);
    // Measured at 14 points against the width minus 10-point margins on both sides, with a height
    // limit large enough not to cut the text; the label takes the measured height.
    const CGSize textSize =
        NSStringExtend::wrapStringSizeWithFont(helpText(), font, CGSize{width - 20, 100000});
    m_helpLabel = std::make_shared<UILabel>(CGRectMake(10, 10, width - 20, textSize.height));
    m_helpLabel->setFont(font);
    m_helpLabel->setNumberOfLines(0);
    m_helpLabel->setBackgroundColor(UIColor::clearColor());
    m_helpLabel->setText(helpText());
    m_scrollView->addSubview(m_helpLabel);

    const std::string prefix = "咨询热线：";
    const std::string title = prefix + hotlineNumber();
    const CGFloat titleWidth = NSStringExtend::stringSizeWithFont(title, font).width;
    // The button is the title's width plus 20, capped at the view width, and centred: a width of
    // 320 and a title width of 150 give a 170-wide button at x 75.
    const CGFloat buttonWidth = std::min(width, titleWidth + 20);
    // The prefix's length goes in UTF-16 units rather than UTF-8 bytes: its five characters are 5
    // units here but 15 bytes.
    m_hotlineButton = AccountForm::underlinedButton(
        CGRectMake((width - buttonWidth) / 2, 10 + textSize.height + 10, buttonWidth, 30), title,
        text::utf16Length(prefix), 14, UIColorExtend::colorWithHex(0x3498DB));
    // The action holds only a weak reference, so the button kept by this screen does not keep the
    // screen alive; a tap after release does nothing.
    std::weak_ptr<CVerifyCodeHelpViewController> weak =
        std::static_pointer_cast<CVerifyCodeHelpViewController>(self());
    m_hotlineButton->addTarget(this,
                               UIControlAction{"call",
                                               [weak](UIControl&, UIEvent*) {
                                                   if (auto me = weak.lock()) me->callHotline();
                                               }},
                               UIControlEventTouchUpInside);
    m_scrollView->addSubview(m_hotlineButton);
    const CGRect b = m_hotlineButton->frame();
    m_scrollView->setContentSize(CGSize{width, b.origin.y + b.size.height});
    // Content ends at the button's bottom, and the offset is minus the inset, so the page opens
    // scrolled to its top just below the bar.
    m_scrollView->setContentOffset(CGPoint{0, -(VclContentStartY() + kNavigationBarHeight)});
}

void CVerifyCodeHelpViewController::callHotline() {
    const std::string number = hotlineNumber();
    // An empty hotline in the configuration makes the tap do nothing.
    if (number.empty()) return;
    CCallTelephone::sharedCallTelephone(number);
}

void CVerifyCodeHelpViewController::barLeftBtnClick(Object*) {
    dismissViewControllerAnimated(true);
}
