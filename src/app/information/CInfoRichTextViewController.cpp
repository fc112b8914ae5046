/*
 * Shows one notice. Without a context or a multi-user gateway, it shows only a scrollable summary:
 * title, creator and date, and summary text. Otherwise it adds a hidden comment panel and a tool
 * bar with a comment entry, a count badge and a favourite button. The detail is taken from an
 * archive file in a folder kept for each notice, or else fetched from the server and archived
 * there. Its rich-text content is then parsed into a form, and the screen falls back to the
 * summary plus the reason when parsing fails. The comment count is cached in a file beside the
 * detail. m_formKeyboardRoom totals the room handed to the form, so that hiding the keyboard
 * returns exactly that amount.
 */
#include "CInfoRichTextViewController.h"

#include <cstdlib>

#include "CALayer.h"
#include "CAlertView.h"
#include "CContext.h"
#include "CCustomNavigationBar.h"
#include "CDispatchHelpers.h"
#include "CInfoMsgManager.h"
#include "CInfoNotiCommentSubmitter.h"
#include "CInfoNotiCommentViewController.h"
#include "CQueueDictionary.h"
#include "CRichTextParse.h"
#include "FileManager.h"
#include "KeyedArchive.h"
#include "NSDateExtend.h"
#include "NSStringExtend.h"
#include "UIColor.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UILabel.h"
#include "UINotifications.h"

namespace {

// The result code both the detail request and the comment-count request treat as success.
constexpr int32_t kDetailSuccess = 1;

// A missing date gives an empty string, so the creator line then ends in a bare space.
std::string detailScreenDate(const std::optional<Date>& date, const char* format) {
    return date ? NSDateExtend::formatNSDate(*date, format) : std::string();
}

}  // namespace

CInfoRichTextViewController::CInfoRichTextViewController(CGRect frame, ParamPtr param)
    : CRichTextViewController(frame, std::move(param)) {
    CMessageSendPanelDelegate::setResponds(
        {CMessageSendPanelDelegateOp::SendText, CMessageSendPanelDelegateOp::FrameDidChanged});
}

// The panel's delegate is cleared so it cannot call back into a screen being destroyed;
// terminating the screen's manager also stops the request managers attached to it.
CInfoRichTextViewController::~CInfoRichTextViewController() {
    removeKeyboardObserver();
    if (_msgpanel) _msgpanel->setM_delegate({});
    if (_msgManager) _msgManager->terminateRequest(true);
}

std::shared_ptr<CInfoRichTextViewController> CInfoRichTextViewController::me() {
    return std::static_pointer_cast<CInfoRichTextViewController>(self());
}

// _detailObj is written from worker threads and read in InitInfo, so access goes through the mutex
// and callers receive a copy of the pointer.
std::shared_ptr<CInfoNotiDetailObj> CInfoRichTextViewController::m_detailObj() const {
    std::lock_guard lock(m_detailMutex);
    return _detailObj;
}

void CInfoRichTextViewController::viewDidLoad() {
    // The notice screen builds itself: the form screen's own loading does not run.
    CViewBaseViewController::viewDidLoad();
    // The page's controls load their data sources under the form screen's manager.
    createBusinessManager();
    // The notice arrives under kNotiDataKey. A missing or mistyped value is replaced by an empty
    // summary, so later code can dereference _notiData without checks.
    if (const auto& param = this->param(); param && param->qdParam())
        _notiData =
            param->qdParam()->getValueForKey(Value(kNotiDataKey)).objectAs<CInfoNotiSummaryData>();
    if (!_notiData) _notiData = std::make_shared<CInfoNotiSummaryData>();
    setVclID(_notiData->m_notiObj()->infonotiid());
    _msgManager = std::make_shared<CInformationMessageManager>();
    _localDataManager = CInfoLocalDataManager::initWithDataOperationManagerDelegate({});
    createNavigationBar(Value(kTitle), kBackButton, "");
    auto context = CContext::GetContext();
    // Without a context or gateway, only the summary is shown. No tool bar, panel, detail request
    // or comment count is set up.
    if (!context || !context->m_bMultiUserGateway()) {
        buildSummaryView(std::string());
        return;
    }
    const CGRect bounds = view()->bounds();
    // The panel starts just below the bottom edge and hidden; raisePanel lifts it above the
    // keyboard. Its delegate is held weakly.
    _msgpanel = std::make_shared<CMessageSendPanel>(
        CGRectMake(0, bounds.size.height, bounds.size.width, kPanelHeight));
    _msgpanel->setM_delegate(std::weak_ptr<CMessageSendPanelDelegate>(
        std::static_pointer_cast<CMessageSendPanelDelegate>(me())));
    _msgpanel->m_textView()->setPlaceholder(kPlaceholder);
    _msgpanel->setHidden(true);
    view()->addSubview(_msgpanel);
    // This starting height is what MessagePanelFrameDidChanged measures later changes against.
    _msgpanelH = _msgpanel->frame().size.height;
    // The tool bar must exist before updateComment, because setBadgeText does nothing until the
    // badge exists.
    buildToolBar();
    addKeyboardObserver();
    // The folder is created before the detail and the count are fetched, since both write files
    // under it.
    FileManager::createDirectory(infoFolder(), true);
    getDetailData();
    updateComment();
}

void CInfoRichTextViewController::buildToolBar() {
    const CGRect bounds = view()->bounds();
    // The bar occupies the bottom kToolBarHeight points of the view.
    _toolbar = std::make_shared<UIToolbar>(
        CGRectMake(0, bounds.size.height - kToolBarHeight, bounds.size.width, kToolBarHeight));
    _toolbar->setBackgroundImage(UIImage::imageNamed("tb_infonotibg.png"), UIToolbarPosition::Any,
                                 UIBarMetrics::Default);
    _toolbar->layer()->setShadowOffset(CGSizeMake(0, -1));
    _toolbar->layer()->setShadowOpacity(kToolBarShadowOpacity);
    _toolbar->layer()->setShadowColor(UIColor::blackColor()->cgColor());
    _toolbar->layer()->setShadowRadius(kToolBarShadowRadius);
    // Each button calls the given member function on this screen when touched up inside.
    auto makeButton = [this](CGFloat width, const char* image, const char* label,
                             const char* actionName,
                             void (CInfoRichTextViewController::*action)()) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(0, 0, width, 30));
        if (image) button->setBackgroundImage(UIImage::imageNamed(image), UIControlStateNormal);
        button->setAccessibilityLabel(label);
        button->addTarget(this,
                          {actionName, [this, action](UIControl&, UIEvent*) { (this->*action)(); }},
                          UIControlEventTouchUpInside);
        return button;
    };
    _entryBtn = makeButton(200, nullptr, "写评论",
                           "MsgPanelClick:", &CInfoRichTextViewController::MsgPanelClick);
    // The left cap of 50 keeps the backdrop's left end unstretched across the 200-point width.
    if (auto image = UIImage::imageNamed("btn_msp.png"))
        _entryBtn->setBackgroundImage(image->stretchableImageWithLeftCapWidth(50, 0),
                                      UIControlStateNormal);
    _commentBtn = makeButton(30, "btn_infonoticomment.png", "评论",
                             "CommentClick:", &CInfoRichTextViewController::CommentClick);
    _collectBtn = makeButton(30, nullptr, "收藏",
                             "FavoriteClick:", &CInfoRichTextViewController::FavoriteClick);
    // The favourite icon reflects the notice's stored state at build time.
    updateCollectBtn(_notiData->m_bCollected());
    _toolbar->setItems({createToolBarButtonCustomView(_entryBtn), createFlexibleLine(),
                        createToolBarButtonCustomView(_commentBtn), createFlexibleLine(),
                        createToolBarButtonCustomView(_collectBtn)});
    view()->addSubview(_toolbar);
    // The badge sits at the comment button's top right and stays hidden until setBadgeText
    // receives non-empty text.
    _badge = CBadgeView::badgeViewWithBadgeViewType(CBadgeViewTypeText, _commentBtn.get(),
                                                    CBadgeViewAlignmentTopRight);
}

void CInfoRichTextViewController::buildSummaryView(const std::string& note) {
    const CGRect bounds = view()->bounds();
    // The summary fills the space between the navigation bar and the tool bar. Without a tool bar
    // it reaches the bottom edge.
    const CGFloat top = navBar() ? CGRectGetMaxY(navBar()->frame()) : 0;
    const CGFloat bottom = _toolbar ? kToolBarHeight : 0;
    // A rebuild replaces the previous summary, so the failure path in InitInfo can call this
    // again.
    if (_summaryView) _summaryView->removeFromSuperview();
    _summaryView = std::make_shared<UIScrollView>(
        CGRectMake(0, top, bounds.size.width, bounds.size.height - top - bottom));
    const CGFloat width = bounds.size.width - 20;
    const auto& notice = _notiData->m_notiObj();
    auto title = std::make_shared<UILabel>(CGRectMake(10, 10, width, 30));
    title->setFont(UIFont::boldSystemFontOfSize(17));
    title->setTextAlignment(NSTextAlignment::Center);
    title->setText(notice->szTitle().value_or(""));
    auto line = std::make_shared<UILabel>(CGRectMake(10, 45, width, 20));
    line->setFont(UIFont::systemFontOfSize(12));
    line->setTextColor(UIColor::lightGrayColor());
    line->setTextAlignment(NSTextAlignment::Center);
    line->setText(notice->szCreateor().value_or("") + " " +
                  detailScreenDate(notice->createdate(), "yyyy-MM-dd HH:mm:ss"));
    auto summary = std::make_shared<UILabel>();
    summary->setFont(UIFont::systemFontOfSize(16));
    summary->setNumberOfLines(0);
    // A note follows a blank line: summary "A" and note "X" give "A\n\nX".
    const std::string text = notice->szSummy().value_or("") + (note.empty() ? "" : "\n\n" + note);
    summary->setText(text);
    // The height is measured at the fixed width with effectively unbounded height. The content
    // size adds the 75-point top offset and a 10-point margin, so a 200-point summary gives 285.
    const CGSize size = summary->sizeThatFits(CGSizeMake(width, 99999));
    summary->setFrame(CGRectMake(10, 75, width, size.height));
    for (const auto& label : {title, line, summary}) _summaryView->addSubview(label);
    _summaryView->setContentSize(CGSizeMake(bounds.size.width, 75 + size.height + 10));
    view()->addSubview(_summaryView);
}

// --- The form screen's hooks --------------------------------------------------------------------

void CInfoRichTextViewController::CreateNavigationBarOnMainThread(const std::string&) {}

// Screen taps are wired and the panel enabled only once every form control exists.
void CInfoRichTextViewController::RichTextDidCreateAllRTCtrl(CRichText& richtext) {
    initScreenTap(&richtext);
    if (_msgpanel) _msgpanel->setUserInteractionEnabled(true);
}

// Form images are kept in the notice's own folder.
std::string CInfoRichTextViewController::GetImagePath() {
    return infoFolder();
}

// The keyboard is dismissed before the screen moves back.
void CInfoRichTextViewController::barLeftBtnClick(Object*) {
    if (_msgpanel) _msgpanel->m_textView()->resignFirstResponder();
    moveSwitchViewPrev();
}

// Coming back, for example from the comment screen, refreshes the count; only a screen with a tool
// bar has one.
void CInfoRichTextViewController::viewControllerWillMoveLeftToCenter() {
    CRichTextViewController::viewControllerWillMoveLeftToCenter();
    if (_toolbar) updateComment();
}

// --- Files
// ----------------------------------------------------------------------------------------

std::string CInfoRichTextViewController::infoFolder() const {
    // The folder is the user path, then "/ent/", the enterprise number, "/infodir/", and the
    // notice's GUID string. It is empty without a context or a notice.
    auto context = CContext::GetContext();
    if (!context || !_notiData) return {};
    // Without a user folder there is no folder: the path would otherwise start at the root of
    // the file system.
    const std::string userPath = context->m_szUserpath();
    if (userPath.empty()) return {};
    return userPath + "/ent/" + std::to_string(context->m_nEnterprisenumber()) + "/infodir/" +
           CGUID::GUIDStringWithGUIDBytes(_notiData->m_notiObj()->infonotiid());
}

// The detail file is named by the notice's GUID inside that folder; an empty folder gives an empty
// path.
std::string CInfoRichTextViewController::infoDetailFilePath() const {
    const std::string folder = infoFolder();
    if (folder.empty()) return {};
    return folder + "/" + CGUID::GUIDStringWithGUIDBytes(_notiData->m_notiObj()->infonotiid());
}

std::string CInfoRichTextViewController::infoCommentFilePath() const {
    const std::string detail = infoDetailFilePath();
    // The count cache sits beside the detail file with a "_comment" suffix, and is empty when the
    // detail path is.
    return detail.empty() ? std::string() : detail + "_comment";
}

// --- Content ------------------------------------------------------------------------------------

std::shared_ptr<CInformationMessageManager> CInfoRichTextViewController::requestManager() {
    // One manager serves one exchange at a time: the detail and the count run at once, so each
    // request gets a manager of its own, attached to the screen's so that closing stops both.
    return CDataOperationManager::initWithDataOperationManagerDelegate<CInformationMessageManager>(
        {}, _msgManager);
}

// A progress panel shows while a worker thread first tries the archived copy, then the server. On
// success, InitInfo ends the progress; otherwise hideProgress ends it, with an alert when there is
// an error.
void CInfoRichTextViewController::getDetailData() {
    beginProgressViewPanel(kLoadingText);
    // The worker holds the screen weakly, and the values it needs are taken here, on the calling
    // thread, before dispatch.
    std::weak_ptr<CInfoRichTextViewController> weak = me();
    const _GUID notice = _notiData->m_notiObj()->infonotiid();
    const std::string path = infoDetailFilePath();
    auto messages = requestManager();
    dispatchOffMainThread([weak, notice, path, messages] {
        if (FileManager::fileExists(path)) {
            auto archived =
                KeyedUnarchiver::unarchiveObjectWithFile(path).objectAs<CInfoNotiDetailObj>();
            // A readable copy is shown directly and no request is made.
            if (archived) {
                if (auto screen = weak.lock()) {
                    {
                        std::lock_guard lock(screen->m_detailMutex);
                        screen->_detailObj = archived;
                    }
                    screen->InitInfo();
                }
                return;
            }
            // A damaged copy is fetched again.
            FileManager::removeItem(path);
        }
        const auto hideProgress = [weak](std::shared_ptr<NSError> error) {
            dispatchMainQueueAsync([weak, error] {
                auto screen = weak.lock();
                if (!screen) return;
                screen->endProgressViewPanel();
                if (error) UIAlertViewExtend::showErrorMsg(error->domain());
            });
        };
        // No manager: the screen is closing and takes no more requests.
        if (!messages) return hideProgress(nullptr);
        // The request and its completion use the per-request manager, so closing the screen stops
        // them.
        const uint32_t accepted = messages->GetInfoNoticationDetailAsyncComplete(
            notice,
            [weak, path, hideProgress](int32_t code, std::shared_ptr<CInfoNotiDetailObj> detail,
                                       std::shared_ptr<NSError> error) {
                auto screen = weak.lock();
                if (!screen) return;
                if (code == kDetailSuccess && detail) {
                    // A successful detail is archived first, so the next visit reads it from the
                    // file.
                    KeyedArchiver::archiveRootObject(Value(detail), path);
                    {
                        std::lock_guard lock(screen->m_detailMutex);
                        screen->_detailObj = detail;
                    }
                    screen->InitInfo();
                    return;
                }
                hideProgress(error);
            });
        // A request the manager does not accept ends the progress without a message.
        if (accepted != CDataOperationManager::kRequestAccepted) hideProgress(nullptr);
    });
}

// This may run off the main thread. Parsing runs on the caller's thread, and only the view work is
// dispatched to the main queue.
void CInfoRichTextViewController::InitInfo() {
    auto detail = m_detailObj();
    // A missing detail or missing content is parsed as an empty string.
    const std::string content = detail ? detail->szContent().value_or("") : std::string();
    auto notice = _notiData;
    CRichTextParse parser;
    // Each page with a template frame gets the notice title, and the creator and date to the
    // minute.
    auto model = parser.Parse(content, [notice](const std::shared_ptr<CRichTextFrameAtt>& page) {
        if (!page || !page->m_template() || !page->m_template()->m_frame()) return;
        const auto& obj = notice->m_notiObj();
        page->SetValueFromKey("qzfttitle", obj->szTitle());
        page->SetValueFromKey("qzftnamedate",
                              obj->szCreateor().value_or("") + " " +
                                  detailScreenDate(obj->createdate(), "yyyy-MM-dd HH:mm"));
    });
    // A definition that does not parse gives an empty page: the summary and why instead.
    std::string problem;
    // A parse error gives kUnreadableContent followed by the line number and the message in
    // full-width parentheses. No model and no error gives the bare text.
    if (const auto& error = parser.parseError())
        problem = std::string(kUnreadableContent) + "（第" + std::to_string(error->line) + "行：" +
                  error->message + "）";
    else if (!model)
        problem = kUnreadableContent;
    std::weak_ptr<CInfoRichTextViewController> weak = me();
    dispatchMainQueueAsync([weak, model, problem] {
        auto screen = weak.lock();
        if (!screen) return;
        if (!problem.empty()) {
            screen->m_lastError = problem;
            screen->buildSummaryView(problem);
        } else {
            // The form fills the space between the navigation bar and the tool bar. This path runs
            // only on gateway screens, which have a tool bar.
            model->setM_szTitle(std::string(kTitle));
            const CGRect bounds = screen->view()->bounds();
            const CGFloat top = screen->navBar() ? CGRectGetMaxY(screen->navBar()->frame()) : 0;
            screen->CreateRichText(
                CGRectMake(0, top, bounds.size.width, bounds.size.height - top - kToolBarHeight),
                model);
        }
        // The progress ends on both paths.
        screen->endProgressViewPanel();
    });
}

// --- Comment count
// --------------------------------------------------------------------------------

std::string CInfoRichTextViewController::badgeTextForCount(int64_t count) {
    // For example, 0 or less gives "" (hiding the badge), 5 gives "5", and 100 gives "99+".
    if (count <= 0) return {};
    if (count > 99) return "99+";
    return std::to_string(count);
}

void CInfoRichTextViewController::setBadgeText(const std::string& text) {
    if (!_badge) return;
    _badge->setText(text);
    _badge->setHidden(text.empty());
}

// The cached text shows at once. The server's count replaces it and the cache only when the
// request succeeds.
void CInfoRichTextViewController::updateComment() {
    const std::string path = infoCommentFilePath();
    const auto cached = FileManager::readFile(path);
    setBadgeText(cached ? std::string(cached->begin(), cached->end()) : std::string());
    auto messages = requestManager();
    if (!messages) return;
    std::weak_ptr<CInfoRichTextViewController> weak = me();
    messages->GetInfoNotiCommentCountAsyncComplete(
        _notiData->m_notiObj()->infonotiid(),
        [weak, path](int32_t code, int32_t count, std::shared_ptr<NSError>) {
            if (code != kDetailSuccess) return;  // the cached text stays
            const std::string text = badgeTextForCount(count);
            // No comments leave no count behind for the next visit.
            if (text.empty())
                FileManager::removeItem(path);
            else
                FileManager::writeFile(Data(text.begin(), text.end()), path, true);
            // Not waited for: a screen closing on the main thread waits for this request.
            dispatchMainQueueAsync([weak, text] {
                if (auto screen = weak.lock()) screen->setBadgeText(text);
            });
        });
}

// --- Tool bar
// -------------------------------------------------------------------------------------

void CInfoRichTextViewController::updateCollectBtn(bool favourite) {
    if (!_collectBtn) return;
    _collectBtn->setBackgroundImage(
        UIImage::imageNamed(favourite ? "btn_favorite.png" : "btn_unfavorite.png"),
        UIControlStateNormal);
}

void CInfoRichTextViewController::FavoriteClick() {
    // One change per tap: the state flips only when the change has answered, and a tap before
    // that would write the same change again.
    if (m_changingFavourite) return;
    m_changingFavourite = true;
    // The target state is the opposite of the notice's current mark.
    const bool favourite = !_notiData->m_bCollected();
    const _GUID id = _notiData->m_notiObj()->infonotiid();
    std::weak_ptr<CInfoRichTextViewController> weak = me();
    // The local store's callback is moved to the main queue before any screen state changes.
    _localDataManager->updateCollectState(
        favourite, id, kInfoContentNoti, [weak, favourite, id](bool ok) {
            dispatchMainQueueAsync([weak, ok, favourite, id] {
                auto screen = weak.lock();
                if (!screen) return;
                // The guard is released even on failure, so the next tap can try again.
                screen->m_changingFavourite = false;
                if (!ok) return;
                // On success the model changes first. Two notices are then posted: a plain one,
                // and an "Outside" one mapping the notice's GUID string to the new state, which
                // the notice list follows.
                screen->_notiData->setM_bCollected(favourite);
                auto& center = NotificationCenter::defaultCenter();
                center.postNotificationName(infonotice::kNotiCollectStateUpdate);
                center.postNotificationName(
                    infonotice::kNotiCollectStateUpdateOutside, nullptr,
                    Dictionary{{CGUID::GUIDStringWithGUIDBytes(id), Value(favourite)}});
                screen->updateCollectBtn(favourite);
            });
        });
}

void CInfoRichTextViewController::CommentClick() {
    auto param = std::make_shared<CSwitchViewParam>();
    // The comment screen receives the notice under the same key this screen reads.
    param->qdParam()->addKey(Value(kNotiDataKey), Value(_notiData));
    moveSwitchViewNext(std::make_shared<CInfoNotiCommentViewController>(view()->bounds(), param));
}

void CInfoRichTextViewController::MsgPanelClick() {
    if (!_msgpanel) return;
    // The dim backdrop is built once and reused; a tap outside the panel ends editing.
    if (!_msgBgView) {
        _msgBgView = std::make_shared<UIView>(view()->bounds());
        _msgBgView->setBackgroundColor(UIColor::blackColor());
        _msgBgView->setAlpha(0);
        auto tap =
            std::make_shared<UITapGestureRecognizer>(this, [this](UIGestureRecognizer& recognizer) {
                if (!CGRectContainsPoint(_msgpanel->frame(),
                                         recognizer.locationInView(view().get())))
                    messageEditFinish();
            });
        _msgBgView->addGestureRecognizer(tap);
    }
    view()->insertSubviewBelow(_msgBgView, _msgpanel.get());
    UIView::animateWithDuration(0.25, [this] { _msgBgView->setAlpha(0.5); });
    // Becoming first responder normally brings a keyboard-show notice, and keyboardWillShow raises
    // the panel from it.
    _msgpanel->m_textView()->becomeFirstResponder();
    // From a form field the keyboard stays up and says nothing: the panel rises on its own.
    if (bKbvisible() && _msgpanel->m_textView()->isFirstResponder())
        raisePanel(kFrameChangeAnimation, Notification{});
}

void CInfoRichTextViewController::messageEditFinish() {
    if (_msgpanel) _msgpanel->m_textView()->resignFirstResponder();
    if (!_msgBgView) return;
    auto dim = _msgBgView;
    // The backdrop fades out and leaves the view hierarchy but is kept for the next edit.
    UIView::animateWithDuration(
        0.25, [dim] { dim->setAlpha(0); }, [dim](bool) { dim->removeFromSuperview(); });
}

void CInfoRichTextViewController::MessagePanelSendText(CMessageSendPanel& panel,
                                                       const std::string& text) {
    // Blank text is rejected with a notice, and nothing is sent.
    if (NSStringExtend::isBlankString(text)) {
        UIAlertViewExtend::showInfoMsg(kEmptyMessage);
        return;
    }
    std::weak_ptr<CInfoRichTextViewController> weak = me();
    CInfoNotiCommentSubmitter::submitComment(
        text, _notiData->m_notiObj()->infonotiid(),
        [weak](std::shared_ptr<CInfoNotiCommentData> comment, std::shared_ptr<NSError> error) {
            dispatchMainQueueAsync([weak, comment, error] {
                auto screen = weak.lock();
                if (!screen) return;
                if (!comment) {
                    if (error) UIAlertViewExtend::showErrorMsg(error->domain());
                    return;
                }
                // On success the badge rises by one from its shown text: "" gives 1, "7" gives 8,
                // and "99+" parses as 99 and stays "99+". The cache file is left for updateComment
                // to rewrite.
                const std::string shown = screen->_badge ? screen->_badge->text() : std::string();
                const int64_t count = std::atoll(shown.c_str()) + 1;
                screen->setBadgeText(count >= 100 ? "99+" : std::to_string(count));
            });
        });
    // The panel is cleared and closed at once, without waiting for the submission.
    panel.m_textView()->setText("");
    messageEditFinish();
}

void CInfoRichTextViewController::MessagePanelFrameDidChanged(CMessageSendPanel& panel, CGFloat) {
    // A growing panel gives its growth to the form and to the room total, so a hide returns it: a
    // height going from 44 to 62 adds 18.
    const CGFloat height = panel.frame().size.height;
    const CGFloat change = height - _msgpanelH;
    _msgpanelH = height;
    // A hidden panel covers nothing of the form.
    if (change == 0 || !m_panelRaised) return;
    if (auto page = m_rt()) page->keyboardWillShow(change, Notification{});
    m_formKeyboardRoom += change;
}

void CInfoRichTextViewController::LinkRTClickSwitchView(
    const std::shared_ptr<CSwitchViewParamForRT>& param) {
    if (!param) return;
    // A link opens in the container's browser view; with no container, nothing happens.
    if (auto container = superViewController())
        container->switchViewNext(kAffairBrowserViewId, param);
}

// --- Keyboard ------------------------------------------------------------------------------------

bool CInfoRichTextViewController::keyboardWillShow(const Notification& notification) {
    // The screen base's bookkeeping only: the form screen's own handling is skipped.
    if (!CViewBaseViewController::keyboardWillShow(notification)) return false;
    // Whether the panel's text view has the keyboard decides, below, whether the panel rises.
    const bool panel = _msgpanel && _msgpanel->m_textView()->isFirstResponder();
    m_panelRaised = false;
    // The room restarts from the keyboard offset minus the tool bar, which already covers that
    // much: a 260-point keyboard and a 44-point bar give 216. m_panelRaised is reset first so that
    // raisePanel runs again.
    m_formKeyboardRoom = nKboffSet() - kToolBarHeight;
    if (auto page = m_rt()) page->keyboardWillShow(m_formKeyboardRoom, notification);
    if (panel)
        raisePanel(notification.userInfo[UIKeyboardAnimationDurationUserInfoKey].doubleValue(),
                   notification);
    return true;
}

void CInfoRichTextViewController::raisePanel(double duration, const Notification& notification) {
    // Repeated calls do nothing once the panel is up.
    if (!_msgpanel || m_panelRaised) return;
    // The form already has the keyboard's room less the tool bar; the panel needs its height.
    const CGFloat panelHeight = _msgpanel->frame().size.height;
    m_panelRaised = true;
    m_formKeyboardRoom += panelHeight;
    if (auto page = m_rt()) page->keyboardWillShow(panelHeight, notification);
    // The panel rests on the keyboard: in a 568-point view with a 260-point offset and a 50-point
    // panel, y is 258.
    const CGFloat y = view()->bounds().size.height - (nKboffSet() + panelHeight);
    auto msgpanel = _msgpanel;
    msgpanel->setHidden(false);
    UIView::animateWithDuration(duration, [msgpanel, y] {
        CGRect frame = msgpanel->frame();
        frame.origin.y = y;
        msgpanel->setFrame(frame);
    });
}

bool CInfoRichTextViewController::keyboardWillHide(const Notification& notification) {
    if (!CViewBaseViewController::keyboardWillHide(notification)) return false;
    // The form gives back exactly the room it was given, however the keyboard and the panel
    // changed their heights meanwhile.
    if (auto page = m_rt()) page->keyboardWillHide(m_formKeyboardRoom, notification);
    // The total is zeroed once it has been given back.
    m_formKeyboardRoom = 0;
    if (m_panelRaised && _msgpanel) {
        const double duration =
            notification.userInfo[UIKeyboardAnimationDurationUserInfoKey].doubleValue();
        auto panel = _msgpanel;
        // The panel slides below the bottom edge and is hidden only when the slide ends.
        const CGFloat y = view()->bounds().size.height;
        std::weak_ptr<CInfoRichTextViewController> weak = me();
        UIView::animateWithDuration(
            duration,
            [panel, y] {
                CGRect frame = panel->frame();
                frame.origin.y = y;
                panel->setFrame(frame);
            },
            [weak, panel](bool) {
                // A panel raised again meanwhile stays.
                auto screen = weak.lock();
                if (screen && !screen->m_panelRaised) panel->setHidden(true);
            });
    }
    m_panelRaised = false;
    return true;
}

bool CInfoRichTextViewController::keyboardFrameWillChange(const Notification& notification) {
    // The offset is read before the base call updates it, so change is the keyboard's growth,
    // which is given to the form and added to the room total.
    const CGFloat before = nKboffSet();
    if (!CViewBaseViewController::keyboardFrameWillChange(notification)) return false;
    const CGFloat change = nKboffSet() - before;
    if (auto page = m_rt()) page->keyboardWillShow(change, notification);
    m_formKeyboardRoom += change;
    // A hidden panel is placed afresh when it is raised: only a raised one follows.
    if (m_panelRaised && _msgpanel) {
        auto panel = _msgpanel;
        // A raised panel moves up by the same growth so it stays on the keyboard.
        UIView::animateWithDuration(kFrameChangeAnimation, [panel, change] {
            CGRect frame = panel->frame();
            frame.origin.y -= change;
            panel->setFrame(frame);
        });
    }
    return true;
}
