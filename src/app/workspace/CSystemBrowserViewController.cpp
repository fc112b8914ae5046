/*
 * Shows one system message, taken from parameter key "1", as a navigation bar and a wrapped body
 * label, and runs the action the message asks for. Static helpers turn the message's target type
 * and message type into the right button's title, the body text and the next view id. viewDidLoad
 * uses the first two and barRightBtnClick uses the third. For types 50 and 53 the button instead
 * queues RefreshAffairsListOnThread, which sets up m_bm and the progress panel on the main thread,
 * refreshes off it, then reports on the main thread. Touching the panel stops the service held in
 * m_bm.
 */
#include "CSystemBrowserViewController.h"

#include "CAlertView.h"
#include "CMyAccountViewController.h"
#include "COperationQueueShell.h"
#include "CQueueDictionary.h"
#include "CSwitchViewParam.h"
#include "Dispatch.h"
#include "UIAlertView.h"
#include "UIFont.h"

CSystemBrowserViewController::CSystemBrowserViewController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, param) {
    // Without a parameter dictionary m_mi stays null, and viewDidLoad then shows only the white
    // background.
    if (param && param->qdParam())
        m_mi = param->qdParam()->getValueForKey(Value("1")).objectAs<CMessageInstanceObj>();
}

std::string CSystemBrowserViewController::rightButtonForMessage(const CMessageInstanceObj& mi) {
    if (mi.nTargettype() == 1) return "修改";
    // Target types other than 0 and 1 get no button. Type-0 messages outside 50–55 also get none,
    // and viewDidLoad then creates no navigation bar at all.
    if (mi.nTargettype() != 0) return {};
    const int32_t type = mi.nMessagetype();
    if (type < 50 || type > 55) return {};
    return type == 52 ? "查看" : "更新";
}

std::string CSystemBrowserViewController::bodyTextForMessage(const CMessageInstanceObj& mi,
                                                             const std::string& enterpriseName) {
    // Missing content counts as an empty string, so a target-type-1 message without content yields
    // an empty body and no label.
    const std::string content = mi.szContent().value_or("");
    if (mi.nTargettype() == 1) return content;
    if (mi.nTargettype() != 0) return {};
    // For example, enterprise "A", number 7 and content "x" give "\"A\"(7)x".
    std::string text =
        "\"" + enterpriseName + "\"(" + std::to_string(mi.nEnterprisenumber()) + ")" + content;
    const int32_t type = mi.nMessagetype();
    if (type >= 50 && type <= 55)
        text += type == 52 ? "，请点击\"查看\"按钮以查看更新" : "，请点击\"更新\"按钮以更新内容";
    return text;
}

int32_t CSystemBrowserViewController::actionViewIdForMessage(const CMessageInstanceObj& mi) {
    // 50 and 53 never reach this: barRightBtnClick handles them first. 51 and 55 fall to 0, so
    // their button does nothing.
    if (mi.nTargettype() != 0) return 0;
    switch (mi.nMessagetype()) {
        case 52:
            return 190000;
        case 54:
            return 220000;
        default:
            return 0;
    }
}

void CSystemBrowserViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    if (!m_mi) return;
    const std::string right = rightButtonForMessage(*m_mi);
    if (!right.empty()) createNavigationBar(Value(m_mi->szTitle().value_or("")), "返回", right);
    std::string enterprise;
    // The full name is looked up only for target type 0, the only case in which bodyTextForMessage
    // uses it.
    if (m_mi->nTargettype() == 0)
        enterprise = CMyAccountViewController::enterpriseFullName(m_mi->nEnterprisenumber());
    const std::string body = bodyTextForMessage(*m_mi, enterprise);
    if (body.empty()) return;
    const CGFloat width = view()->bounds().size.width - 20;
    m_bodyLabel = std::make_shared<UILabel>(CGRectMake(10, 50, width, 20));
    m_bodyLabel->setFont(UIFont::systemFontOfSize(15));
    m_bodyLabel->setNumberOfLines(0);
    m_bodyLabel->setText(body);
    CGRect f = m_bodyLabel->frame();
    // The width stays fixed and the height is capped at 10000, so a longer text only makes the
    // label taller.
    f.size.height = m_bodyLabel->sizeThatFits(CGSizeMake(width, 10000)).height;
    m_bodyLabel->setFrame(f);
    view()->addSubview(m_bodyLabel);
}

void CSystemBrowserViewController::barRightBtnClick(Object*) {
    if (!m_mi || m_mi->nTargettype() != 0) return;
    const int32_t type = m_mi->nMessagetype();
    if (type == 50 || type == 53) {
        // The queued block holds only a weak pointer, so a pending refresh does not keep a closed
        // screen alive.
        std::weak_ptr<CSystemBrowserViewController> weak =
            std::static_pointer_cast<CSystemBrowserViewController>(self());
        COperationQueueShell::AddOperationWithBlock([weak] { RefreshAffairsListOnThread(weak); });
        return;
    }
    const int32_t vclId = actionViewIdForMessage(*m_mi);
    if (vclId == 0) return;
    auto param = std::make_shared<CSwitchViewParam>();
    // Passes this view's tag as the way back when the screen has a previous one, else 40000. The
    // message's enterprise number goes under key "1" for the next screen.
    param->setPrevVclID(prevVclID() != 0 ? static_cast<int32_t>(view()->tag()) : 40000);
    param->qdParam()->addKey(Value("1"), Value(static_cast<int64_t>(m_mi->nEnterprisenumber())));
    auto container = std::dynamic_pointer_cast<CViewBaseViewController>(
        findViewControllerWithView(view()->superview()));
    if (container) container->switchViewNext(vclId, param);
}

void CSystemBrowserViewController::barLeftBtnClick(Object*) {
    auto container = std::dynamic_pointer_cast<CViewBaseViewController>(
        findViewControllerWithView(view()->superview()));
    if (container) container->switchViewPrev(prevVclID(), nullptr);
}

void CSystemBrowserViewController::touchProgressViewPanel(CProgressViewPanel&) {
    // Moving m_bm out clears the member before terminateService, so a second touch finds nothing
    // to stop.
    auto bm = std::move(m_bm);
    if (bm) bm->terminateService();
}

void CSystemBrowserViewController::RefreshAffairsListOnThread(
    const std::weak_ptr<CSystemBrowserViewController>& screen) {
    // The screen is only ever held on the main thread: if it goes meanwhile, it is destroyed
    // there, never on this queue.
    std::shared_ptr<CBusinessMessageManager> bm;
    int32_t enterprise = 0;
    // This is synchronous so that the panel is shown and m_bm exists before the refresh starts. If
    // the screen is already gone, bm stays null and the refresh is skipped.
    DispatchQueue::main()->sync([&] {
        auto self = screen.lock();
        if (!self) return;
        self->beginProgressViewPanel("更新目录");
        // An existing manager is reused rather than replaced.
        if (!self->m_bm) self->m_bm = std::make_shared<CBusinessMessageManager>();
        bm = self->m_bm;
        enterprise = self->m_mi ? self->m_mi->nEnterprisenumber() : 0;
    });
    if (!bm) return;
    CBusinessMessageManager::ErrorPtr error;
    const int32_t result = bm->RefreshAffair(enterprise, false, true, true, true, nullptr, nullptr,
                                             std::nullopt, &error);
    // The worker's reference is dropped here so that m_bm is left as the only holder.
    bm.reset();
    // Without an error the message is empty; only result 20001 shows it.
    const std::string serverMessage = error ? error->domain() : std::string();
    DispatchQueue::main()->async([screen, result, serverMessage] {
        auto self = screen.lock();
        if (!self) return;
        self->endProgressViewPanel();
        showRefreshResult(result, serverMessage);
    });
}

void CSystemBrowserViewController::showRefreshResult(int32_t result,
                                                     const std::string& serverMessage) {
    if (result == 30005) return;
    if (result == 20001)
        UIAlertViewExtend::showErrorMsg(serverMessage);
    else if (result == 1)
        UIAlertViewExtend::showInfoMsg("刷新成功！");
    else
        UIAlertViewExtend::showErrorMsg("事务文件获取超时！");
}
