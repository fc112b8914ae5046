/*
 * Runs a menu item's steps against a form page. MenuResponse turns interaction off and counts the
 * upload steps. For each step it then checks the jump condition, records the tip and dispatches
 * the step through runStep (screen and dialogue ops) or runDataStep (data and submission ops).
 * From the StepResult and the step's error mode it decides whether to go on. Effects reach the
 * screen through sendToDelegate. The self-closing tip is one CProgressViewPanelHelper in m_tip,
 * guarded by m_tipLock and shared by showAutoCloseTip and the panel callbacks.
 */
#include "CRichTextMenu.h"

#include <algorithm>
#include <cstdlib>

#include "CAlertView.h"
#include "CRichTextCtrlTypes.h"
#include "CStaticTextRTAtt.h"
#include "Dispatch.h"
#include "UIApplication.h"
#include "UIWindow.h"

namespace {

// The integer a jump text stands for: leading blanks, a sign and digits; anything else is 0.
int richTextMenuJumpInteger(const std::optional<std::string>& jump) {
    // An absent jump reads as "0", so a step without one runs.
    return Value(jump.value_or("0")).intValue();
}

}  // namespace

// ---- The run --------------------------------------------------------------------------------

int CRichTextMenu::menuOpNotiType(int op) {
    // Only type 1 changes how MenuResponse counts steps and presents an outcome.
    switch (op) {
        case kMenuOpQueryDataSource:
        case kMenuOpUpdateRows:
        case kMenuOpInsertRows:
        case kMenuOpSaveRows:
            return 2;
        case kMenuOpSubmitNow:
        case kMenuOpUploadLocalDS:
        case kMenuOpQueueSheet:
            return 1;
        default:
            return 0;
    }
}

// MenuResponse turns interaction off before the first step and on after the loop. The shown steps
// that end the run turn it on themselves, because MenuResponse then returns before its closing
// call.
void CRichTextMenu::enableInteraction(bool enable) {
    sendToDelegate(CRichTextMenuDelegateOp::UserInteractionEnabled, [&](CRichTextMenuDelegate& d) {
        d.RichTextMenuUserInteractionEnabled(*this, enable);
    });
}

void CRichTextMenu::endProgress() {
    sendToDelegate(CRichTextMenuDelegateOp::EndProgressViewPanel,
                   [&](CRichTextMenuDelegate& d) { d.RichTextMenuEndProgressViewPanel(*this); });
}

void CRichTextMenu::runTipAction(const RunState& run) const {
    if (run.tipAction) run.tipAction();
}

// True means skip: a jump of "1" or " -2" skips the step, while "0" or no jump runs it.
bool CRichTextMenu::skipStep(const RunState& run) const {
    const auto& jump = run.step->m_szJump();
    if (jump && jump->find("le:") != std::string::npos) {
        // The expression id follows the first three characters of the text.
        const std::string id = jump->size() > 3 ? jump->substr(3) : std::string();
        CRichTextLogicExpress::Error error;
        auto value =
            run.page
                ? run.page->InitRichTextLExpWithRTCtrlKv().calculateLogicExpressionWithKeyString(
                      id, error)
                : std::nullopt;
        // A failed evaluation or a missing page skips the step; otherwise the computed value
        // decides as a plain jump would.
        if (error || !run.page) return true;
        return richTextMenuJumpInteger(value) != 0;
    }
    return richTextMenuJumpInteger(jump) != 0;
}

void CRichTextMenu::MenuResponse(const std::shared_ptr<CRichTextFrameAtt>& page,
                                 const std::shared_ptr<CMenuItem>& item) {
    std::vector<std::shared_ptr<CMenuItemStep>> steps;
    if (item) steps = item->m_arMenuitemstep();
    RunState run;
    run.page = page;
    // Every non-null upload step counts, including those skipStep later skips. So when the last
    // upload is skipped, no success tip is shown.
    for (const auto& step : steps) {
        if (step && menuOpNotiType(step->m_nOp()) == 1) ++run.uploadStepsToCome;
    }
    const size_t count = steps.size();

    enableInteraction(false);
    for (const auto& step : steps) {
        if (!step) continue;
        run.step = step;
        if (skipStep(run)) continue;
        if (step->m_nTime() >= 0) {
            // The tip stays for later steps of the run that have no time of their own.
            const std::string title = step->m_szTitle().value_or("");
            const double seconds = step->m_nTime();
            // The closure holds only a weak pointer, so a pending tip does not keep the menu
            // alive; the tip shows with the activity indicator.
            std::weak_ptr<CRichTextMenu> menu = weakMenu();
            run.tipAction = [menu, title, seconds] {
                if (auto self = menu.lock()) self->showAutoCloseTip(title, seconds, true);
            };
        }
        const StepResult result = runStep(run);
        // The run stops without the tip, endProgress or the presentation of the outcome below.
        if (result.endsRun) return;
        runTipAction(run);
        endProgress();

        const std::string message = result.message.value_or("");
        // In a one-step run any message is shown, success or failure, whatever the error mode.
        if (count <= 1) {
            if (!message.empty()) UIAlertViewExtend::showInfoMsg(message);
            continue;
        }
        if (!result.failed) {
            if (menuOpNotiType(step->m_nOp()) == 1) {
                // Only the last counted upload shows its message: of two uploads that succeed, the
                // first sees a count of 2 and stays silent, and the second sees 1 and shows the
                // tip.
                if (run.uploadStepsToCome == 1 && !message.empty()) showAutoCloseTip(message);
                --run.uploadStepsToCome;
            }
            continue;
        }
        // For other steps the error mode decides: 0 stops the run, 2 shows the message and stops,
        // 3 shows it in a blocking alert and goes on, and any other value goes on silently.
        const int se = step->m_nSe();
        if (menuOpNotiType(step->m_nOp()) == 1 && se != 2 && se != 3) {
            // A failed upload is never silent, whatever the step's error mode: the user would
            // otherwise leave (a later step may return) believing the sheet was sent. A run
            // that goes on waits until the user has read it.
            const std::string shown = message.empty() ? "事务上传失败！" : message;
            if (se == 0) {
                UIAlertViewExtend::showInfoMsg(shown);
                break;
            }
            CAlertView::initWithSuspendThreadAlertView("错误", shown, {}, "确定", {});
            continue;
        }
        if (se == 3) {
            if (!message.empty())
                CAlertView::initWithSuspendThreadAlertView("错误", message, {}, "确定", {});
            continue;
        }
        if (se == 2) {
            if (!message.empty()) UIAlertViewExtend::showInfoMsg(message);
            break;
        }
        if (se == 0) break;
    }
    enableInteraction(true);
}

// Screen and dialogue ops are handled here; every other op, known or not, goes to runDataStep.
CRichTextMenu::StepResult CRichTextMenu::runStep(RunState& run) {
    const auto& step = *run.step;
    StepResult result;
    switch (step.m_nOp()) {
        case kMenuOpNothing:
            return result;
        case kMenuOpRefresh:
            runTipAction(run);
            if (step.m_bRefreshPartial()) {
                sendToDelegate(
                    CRichTextMenuDelegateOp::RefreshPartial,
                    [&](CRichTextMenuDelegate& d) { d.RichTextMenuRefreshPartial(*this); });
            } else {
                sendToDelegate(CRichTextMenuDelegateOp::Refresh,
                               [&](CRichTextMenuDelegate& d) { d.RichTextMenuRefresh(*this); });
            }
            return result;
        case kMenuOpLinkClick:
            return stepLinkClick(run);
        case kMenuOpReturnPrevView:
        case kMenuOpReturnPrevViewFinish: {
            // Progress and interaction are restored before the delegate leaves the screen, since
            // the run ends here and MenuResponse returns without its closing calls.
            runTipAction(run);
            endProgress();
            enableInteraction(true);
            if (step.m_nOp() == kMenuOpReturnPrevView) {
                sendToDelegate(
                    CRichTextMenuDelegateOp::ReturnPrevView,
                    [&](CRichTextMenuDelegate& d) { d.RichTextMenuReturnPrevView(*this); });
            } else {
                sendToDelegate(
                    CRichTextMenuDelegateOp::ReturnPrevViewFinish,
                    [&](CRichTextMenuDelegate& d) { d.RichTextMenuReturnPrevViewFinish(*this); });
            }
            result.endsRun = true;
            return result;
        }
        case kMenuOpManualQuery:
            // Unlike the return ops, this ends the run without endProgress.
            sendToDelegate(CRichTextMenuDelegateOp::ManualQuery, [&](CRichTextMenuDelegate& d) {
                d.RichTextMenuManualQuery(*this, run.page);
            });
            enableInteraction(true);
            result.endsRun = true;
            return result;
        case kMenuOpMapAction:
            // A missing text becomes empty, which the split rejects, so nothing is mapped.
            mapAction(run.page, step.m_szText().value_or(""));
            return result;
        case kMenuOpSetCtrlValue:
            updateCtrlValue(run.page, step.m_szText().value_or(""));
            return result;
        case kMenuOpStatistics:
            startStatisticalCalculation(run.page);
            runTipAction(run);
            return result;
        case kMenuOpAlert:
            return stepAlert(run);
        case kMenuOpConfirm:
            return stepConfirm(run);
        case kMenuOpTabItemState: {
            const auto value =
                run.page ? run.page->GetValueFromKey(step.m_szSr().value_or("")) : std::nullopt;
            // A missing page, key or value gives state 0.
            const int state = Value(value.value_or("")).intValue();
            sendToDelegate(
                CRichTextMenuDelegateOp::ModiftyTabItemState,
                [&](CRichTextMenuDelegate& d) { d.RichtextMenuModiftyTabItemState(*this, state); });
            return result;
        }
        case kMenuOpAssignExpression:
            return stepAssignExpression(run);
        case kMenuOpTabNextItem:
            sendToDelegate(CRichTextMenuDelegateOp::TabNextItem,
                           [&](CRichTextMenuDelegate& d) { d.RichtextMenuTabNextItem(*this); });
            return result;
        case kMenuOpUploadTitle:
            return stepUploadTitle(run);
        default:
            return runDataStep(run);
    }
}

CRichTextMenu::StepResult CRichTextMenu::runDataStep(RunState& run) {
    switch (run.step->m_nOp()) {
        case kMenuOpQueryDataSource:
            return stepQueryDataSource(run);
        case kMenuOpDeleteRows:
        case kMenuOpUpdateRows:
        case kMenuOpInsertRows:
        case kMenuOpSaveRows:
        case kMenuOpExecute:
            return stepTableOperation(run);
        case kMenuOpCtrlQueryEvaluate:
            return stepCtrlQueryEvaluate(run);
        case kMenuOpSendSMS:
            return stepSendSMS(run);
        case kMenuOpSubmitNow:
        case kMenuOpUploadLocalDS:
        case kMenuOpQueueSheet:
        case kMenuOpHandSheetToDelegate:
            return stepUpload(run);
        // Such a step fails with no message, so in a multi-step run its error mode alone decides:
        // mode 0 or 2 stops the run silently.
        default: {
            // An op this system does not know fails without a message.
            StepResult result;
            result.failed = true;
            return result;
        }
    }
}

// ---- Dialogue and screen steps --------------------------------------------------------------

CRichTextMenu::StepResult CRichTextMenu::stepAlert(RunState& run) {
    // Without a delegate answer the screen is taken to be on top; when it is not, the step does
    // nothing and succeeds.
    bool top = true;
    sendToDelegate(CRichTextMenuDelegateOp::IsTopViewController, [&](CRichTextMenuDelegate& d) {
        top = d.RichTextMenuIsTopViewController(*this);
    });
    if (!top) return {};
    runTipAction(run);
    std::string message = run.step->m_szText().value_or("");
    // With a page the text goes through the page's GetNoControllKeyStr before display; without one
    // it is shown as written.
    if (run.page) message = run.page->InitRichTextLExpWithRTCtrlKv().GetNoControllKeyStr(message);
    CAlertView::initWithSuspendThreadAlertView("提示", message, {}, "确定", {});
    return {};
}

CRichTextMenu::StepResult CRichTextMenu::stepConfirm(RunState& run) {
    bool top = true;
    sendToDelegate(CRichTextMenuDelegateOp::IsTopViewController, [&](CRichTextMenuDelegate& d) {
        top = d.RichTextMenuIsTopViewController(*this);
    });
    if (!top) return {};
    runTipAction(run);
    std::string message = run.step->m_szText().value_or("");
    std::string cancel = "取消";
    std::string other = "确定";
    // Buttons may follow a "|", confirm first: "Delete?|Yes,No" shows "Delete?" with confirm "Yes"
    // and cancel "No". A "|" without a comma drops the button part and keeps the defaults.
    if (const auto bar = message.find('|'); bar != std::string::npos) {
        const std::string buttons = message.substr(bar + 1);
        message.resize(bar);
        if (const auto comma = buttons.find(','); comma != std::string::npos) {
            other = buttons.substr(0, comma);
            cancel = buttons.substr(comma + 1);
        }
    }
    if (run.page) message = run.page->InitRichTextLExpWithRTCtrlKv().GetNoControllKeyStr(message);
    auto alert = CAlertView::initWithSuspendThreadAlertView("询问", message, {}, cancel, {other});
    // No alert (asked on the main thread) counts as refused, as does the cancel button.
    if (alert && alert->ButtonClickIndex() != 0) return {};
    // Only a refusal reaches here; it ends the run, so progress and interaction are restored now.
    endProgress();
    enableInteraction(true);
    StepResult result;
    result.endsRun = true;
    return result;
}

CRichTextMenu::StepResult CRichTextMenu::stepLinkClick(RunState& run) {
    runTipAction(run);
    const std::string id = run.step->m_szID().value_or("");
    std::shared_ptr<CRichTextCtrlAtt> found;
    if (run.page) {
        // The first control whose ID equals the step's ID wins; goOn = false stops the
        // enumeration.
        run.page->EnumRichTextCtrlAtt(
            [&](const std::shared_ptr<CRichTextCtrlAtt>& att, bool& goOn) {
                if (att && att->m_szID() && *att->m_szID() == id) {
                    found = att;
                    goOn = false;
                }
            });
    }
    auto link = std::dynamic_pointer_cast<CStaticTextRTAtt>(found);
    auto delegate = m_delegateRef.lock();
    // The click is sent only for a static-text link control, and only to a delegate that declares
    // this op.
    if (link && found->m_nCtrltype() == kRTCtrlLink && delegate &&
        delegate->responds(CRichTextMenuDelegateOp::ResponseLinkClick)) {
        if (auto self = weakMenu().lock()) {
            // Posted to the main queue; the closure holds the menu and the delegate strongly, so
            // both live until the click is delivered.
            DispatchQueue::main()->async(
                [self, delegate, link] { delegate->RichTextMenuResponseLinkClick(*self, link); });
        }
    }
    endProgress();
    enableInteraction(true);
    // The run ends whether or not a link was found or sent.
    StepResult result;
    result.endsRun = true;
    return result;
}

CRichTextMenu::StepResult CRichTextMenu::stepUploadTitle(RunState& run) {
    const std::string key = run.step->m_szSr().value_or("");
    if (!run.page) return {};
    // The first control with the key sets the title kept in the run state for later steps; no
    // match leaves any earlier title in place.
    run.page->EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& att, bool& goOn) {
        if (att && att->m_szKey() && *att->m_szKey() == key) {
            run.uploadTitle = att->GetText(2);
            goOn = false;
        }
    });
    return {};
}

CRichTextMenu::StepResult CRichTextMenu::stepAssignExpression(RunState& run) {
    if (!run.page) return {};
    const std::string key = run.step->m_szSr().value_or("");
    // The expression text comes from the step's ID field and the target key from its source field.
    // The result, possibly none, is written to the page, then sent to the delegate.
    const auto value = run.page->InitRichTextLExpWithRTCtrlKv().calculateExpressionWithString(
        run.step->m_szID().value_or(""));
    run.page->SetValueFromKey(key, value);
    sendToDelegate(CRichTextMenuDelegateOp::SetLogicExpressCaleValue,
                   [&](CRichTextMenuDelegate& d) {
                       d.RichTextMenuSetLogicExpressCaleValue(*this, key, value);
                   });
    return {};
}

// ---- Assignments ----------------------------------------------------------------------------

namespace {

// Splits "key=value" at its first "="; false for a text without "=" or starting with it.
bool richTextMenuSplitAssignment(const std::shared_ptr<CRichTextFrameAtt>& page,
                                 const std::string& str, std::string& key,
                                 std::optional<std::string>& value) {
    // "a=5" gives key "a" and value "5"; "=5", a text without "=" or no page give false. When
    // SplitQJ clears same, the right side names a control, and the value is that control's,
    // possibly none.
    const auto equals = str.find('=');
    if (equals == std::string::npos || equals == 0 || !page) return false;
    key = str.substr(0, equals);
    const std::string right = str.substr(equals + 1);
    bool same = true;
    const std::string ctrlKey = CRichTextLogicExpress::SplitQJ(right, same);
    value = same ? std::optional<std::string>(right) : page->GetValueFromKey(ctrlKey);
    return true;
}

}  // namespace

Dictionary CRichTextMenu::mapAction(const std::shared_ptr<CRichTextFrameAtt>& page,
                                    const std::string& str) {
    Dictionary keyValue;
    std::string key;
    std::optional<std::string> value;
    // For a rejected text the empty dictionary is returned and the delegate hears nothing.
    if (!richTextMenuSplitAssignment(page, str, key, value)) return keyValue;
    keyValue.set(key, value ? Value(*value) : Value());
    sendToDelegate(CRichTextMenuDelegateOp::MapKeyValue,
                   [&](CRichTextMenuDelegate& d) { d.RichTextMenuMapKeyValue(*this, keyValue); });
    return keyValue;
}

void CRichTextMenu::updateCtrlValue(const std::shared_ptr<CRichTextFrameAtt>& page,
                                    const std::string& str) {
    std::string key;
    std::optional<std::string> value;
    if (!richTextMenuSplitAssignment(page, str, key, value)) return;
    // A literal "NULL", or a copied control whose value is "NULL", clears the target to an empty
    // string. page is non-null here because the split checked it.
    if (value && *value == "NULL") value = std::string();
    page->SetValueFromKey(key, value);
}

// ---- Tips -----------------------------------------------------------------------------------

std::weak_ptr<CRichTextMenu> CRichTextMenu::weakMenu() {
    // None for a menu that no shared pointer holds: it then shows no tips and sends no clicks.
    return std::static_pointer_cast<CRichTextMenu>(weak_from_this().lock());
}

std::shared_ptr<CProgressViewPanelHelper> CRichTextMenu::tip() const {
    // Returns a copy so callers use the helper outside the lock.
    std::lock_guard<std::mutex> guard(m_tipLock);
    return m_tip;
}

void CRichTextMenu::showAutoCloseTip(const std::string& text) {
    showAutoCloseTip(text, kAutoCloseTipSeconds, false);
}

void CRichTextMenu::showAutoCloseTip(const std::string& text, double delayTime, bool hasActivity) {
    auto self = weakMenu().lock();
    if (!self) return;
    std::shared_ptr<CProgressViewPanelHelper> helper;
    {
        std::lock_guard<std::mutex> guard(m_tipLock);
        // An existing helper is reused rather than a second one being made.
        if (!m_tip) m_tip = std::make_shared<CProgressViewPanelHelper>();
        helper = m_tip;
    }
    // The lock covers only m_tip. The helper's calls run outside it because the panel callbacks
    // below take m_tipLock again, and std::mutex is not recursive.
    helper->setDelayReleaseTime(delayTime);
    // The menu passes itself as the panel's delegate.
    helper->progressViewPanelHelperWithActivity(hasActivity, text, "", self);
    helper->releaseProgressViewPanel();
}

std::shared_ptr<UIView> CRichTextMenu::getProgressViewPanelParent(CProgressViewPanel&) {
    auto app = UIApplication::sharedApplication();
    UIWindow* window = app ? app->keyWindow() : nullptr;
    if (!window) return nullptr;
    return std::static_pointer_cast<UIView>(window->shared_from_this());
}

CGRect CRichTextMenu::getProgressViewPanelCoverRect(CProgressViewPanel& panel) {
    auto helper = tip();
    if (!helper) return CGRect{};
    // A panel the tip's helper is making has neither a delegate nor its place in the helper.
    const bool making = !helper->pvpanel() && !panel.delegate();
    // Any other panel gets an empty rect. For a key window of 320 by 568 the tip's rect is x 0, y
    // 468, width 320, height 30.
    if (helper->pvpanel().get() != &panel && !making) return CGRect{};
    auto parent = getProgressViewPanelParent(panel);
    if (!parent) return CGRect{};
    const CGRect bounds = parent->bounds();
    return CGRect{{0, bounds.size.height - kTipBottomOffset}, {bounds.size.width, kTipHeight}};
}

void CRichTextMenu::touchProgressViewPanel(CProgressViewPanel& panel) {
    std::shared_ptr<CProgressViewPanelHelper> helper;
    {
        std::lock_guard<std::mutex> guard(m_tipLock);
        // A touch on any panel but the tip's is ignored. Moving the helper out empties m_tip
        // before the forced release runs outside the lock.
        if (!m_tip || m_tip->pvpanel().get() != &panel) return;
        helper = std::move(m_tip);
    }
    helper->forceReleaseProgressViewPanel();
}

void CRichTextMenu::progressViewPanelDidRemove(CProgressViewPanel&) {
    std::lock_guard<std::mutex> guard(m_tipLock);
    // A panel that faded out belongs to no helper any more; forget the helper only when it
    // shows nothing else.
    if (m_tip && !m_tip->pvpanel()) m_tip.reset();
}

// ---- Block response -------------------------------------------------------------------------

CRichTextMenuBlockResponse::CRichTextMenuBlockResponse(Response response)
    : m_response(std::move(response)) {
    // Declares link clicks as the only op it answers.
    setResponds({CRichTextMenuDelegateOp::ResponseLinkClick});
}

std::shared_ptr<CRichTextMenuBlockResponse> CRichTextMenuBlockResponse::initWithResponseBlock(
    Response response) {
    return std::make_shared<CRichTextMenuBlockResponse>(std::move(response));
}

void CRichTextMenuBlockResponse::MenuResponse(const std::shared_ptr<CRichTextFrameAtt>& page,
                                              const std::shared_ptr<CMenuItem>& item) {
    auto menu = std::make_shared<CRichTextMenu>();
    // The menu holds this object weakly. If no shared pointer owns this object, the lock yields
    // none and the menu runs without a delegate.
    menu->setM_delegate(
        std::static_pointer_cast<CRichTextMenuBlockResponse>(weak_from_this().lock()));
    menu->MenuResponse(page, item);
}

void CRichTextMenuBlockResponse::RichTextMenuResponseLinkClick(
    CRichTextMenu& /*menu*/, const std::shared_ptr<CStaticTextRTAtt>& link) {
    // Without a block the click is dropped; otherwise the link goes under kLinkClickArgument in a
    // one-entry argument dictionary.
    if (!m_response) return;
    auto arguments = std::make_shared<CQueueDictionary>();
    arguments->addKey(Value(kLinkClickArgument), Value(link));
    m_response(*this, kLinkClickOperation, arguments);
}
