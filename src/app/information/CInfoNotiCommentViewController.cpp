/*
 * Drives the comment screen for one notice. viewDidLoad builds the navigation bar, the table and
 * the send panel, reads the notice from the screen's parameters and creates the comment data
 * manager with this controller as its weak delegate. The manager's callbacks reload the table,
 * insert a new row or show an error, and the table reads its rows from the manager's data(). Panel
 * growth and keyboard notifications move the panel and resize the table by the same amount.
 * _msgpanel and _dataManager exist only after viewDidLoad, and the button, tap and table handlers
 * rely on that.
 */
#include "CInfoNotiCommentViewController.h"

#include "CAlertView.h"
#include "CQueueDictionary.h"
#include "NSStringExtend.h"
#include "UINotifications.h"

// Lists, for each delegate interface, the optional operations this controller implements; the ones
// left out are not declared as answered.
CInfoNotiCommentViewController::CInfoNotiCommentViewController(CGRect frame, ParamPtr param)
    : CTableViewBaseViewController(frame, std::move(param)) {
    UITableViewDelegate::setResponds(
        {UITableViewDelegateOp::HeightForRow, UITableViewDelegateOp::ShouldHighlightRow});
    CCustomBaseTableViewDelegate::setResponds({CCustomBaseTableViewDelegateOp::LoadMoreClick});
    CMessageSendPanelDelegate::setResponds(
        {CMessageSendPanelDelegateOp::SendText, CMessageSendPanelDelegateOp::ShouldBeginEdit,
         CMessageSendPanelDelegateOp::ShouldEndEdit, CMessageSendPanelDelegateOp::FrameDidChanged});
    CInfoNotiCommentListDataManagerDelegate::setResponds(
        {CInfoNotiCommentListDataManagerDelegateOp::DataUpdate,
         CInfoNotiCommentListDataManagerDelegateOp::DataAdd,
         CInfoNotiCommentListDataManagerDelegateOp::InsertComment,
         CInfoNotiCommentListDataManagerDelegateOp::Error});
}

// Stops keyboard notifications, leaves the panel with an empty delegate and ends the manager's
// requests before the controller goes away.
CInfoNotiCommentViewController::~CInfoNotiCommentViewController() {
    removeKeyboardObserver();
    if (_msgpanel) _msgpanel->setM_delegate({});
    if (_dataManager) _dataManager->terminateRequest(true);
}

// Casts self() to this class so weak delegate pointers can be handed out; the controller must
// already be owned by a shared_ptr when this runs.
std::shared_ptr<CInfoNotiCommentViewController> CInfoNotiCommentViewController::me() {
    return std::static_pointer_cast<CInfoNotiCommentViewController>(self());
}

void CInfoNotiCommentViewController::viewDidLoad() {
    CTableViewBaseViewController::viewDidLoad();
    createNavigationBar(Value(kTitle), kBackButton, kRefreshButton);
    createCustomTableView(CustomTableViewRefreshHead | CustomTableViewPlain);
    const CGRect bounds = view()->bounds();
    // The panel starts flush with the bottom at kPanelHeight: with 480-point bounds it sits at y
    // 436, 44 high.
    _msgpanel = std::make_shared<CMessageSendPanel>(
        CGRectMake(0, bounds.size.height - kPanelHeight, bounds.size.width, kPanelHeight));
    _msgpanel->setM_delegate(std::weak_ptr<CMessageSendPanelDelegate>(
        std::static_pointer_cast<CMessageSendPanelDelegate>(me())));
    _msgpanel->m_textView()->setPlaceholder(kPlaceholder);
    view()->addSubview(_msgpanel);
    // The table is shortened by the panel's real height so its last row ends at the panel's top;
    // _msgpanelH keeps that height as the base for later height changes.
    _msgpanelH = _msgpanel->frame().size.height;
    CGRect table = m_ctable->frame();
    table.size.height -= _msgpanelH;
    m_ctable->setFrame(table);
    addKeyboardObserver();
    initScreenTap(m_ctable.get());
    // The notice comes from the parameter dictionary under kNotiDataKey; without it the manager is
    // given an empty GUID.
    if (const auto& param = this->param(); param && param->qdParam())
        _notiData =
            param->qdParam()->getValueForKey(Value(kNotiDataKey)).objectAs<CInfoNotiSummaryData>();
    const _GUID notice = _notiData ? _notiData->m_notiObj()->infonotiid() : _GUID{};
    _dataManager = CInfoNotiCommentDataManager::initWithDelegate(
        std::weak_ptr<CInfoNotiCommentListDataManagerDelegate>(
            std::static_pointer_cast<CInfoNotiCommentListDataManagerDelegate>(me())),
        notice);
}

// Dismisses the keyboard before leaving, so the keyboard handlers finish while the screen is still
// shown.
void CInfoNotiCommentViewController::barLeftBtnClick(Object*) {
    _msgpanel->m_textView()->resignFirstResponder();
    moveSwitchViewPrev();
}

void CInfoNotiCommentViewController::barRightBtnClick(Object*) {
    _msgpanel->m_textView()->resignFirstResponder();
    if (_dataManager) _dataManager->reloadData();
}

void CInfoNotiCommentViewController::viewControllerWillMoveCenterToRight() {
    CTableViewBaseViewController::viewControllerWillMoveCenterToRight();
    // Stopped here and now: a stop finished on a worker would release this screen there.
    if (_dataManager) _dataManager->terminateRequest(true);
}

void CInfoNotiCommentViewController::refreshTableContent(CCustomBaseTableView&) {
    if (_dataManager) _dataManager->reloadData();
}

void CInfoNotiCommentViewController::refreashData() {
    if (auto table = customTable()) refreshTableContent(*table);
}

void CInfoNotiCommentViewController::loadMoreTableContent(CCustomBaseTableView&) {
    // m_bLoadmoring is set only when the manager actually started a page request.
    if (_dataManager && _dataManager->getMoreData()) m_bLoadmoring = true;
}

void CInfoNotiCommentViewController::loadMoreClick(CCustomBaseTableView& table, CLoadMoreView&) {
    loadMoreTableContent(table);
}

// true means another page exists: the footer is shown and m_bLoadmoring is cleared so the footer
// can ask again.
void CInfoNotiCommentViewController::loadMoreViewStateChange(bool state) {
    auto table = customTable();
    if (!table) return;
    if (state) {
        table->createLoadMoreView();
        m_bLoadmoring = false;
    } else {
        table->removeLoadMoreView();
        // No further page: the footer asks for nothing more.
        m_bLoadmoring = true;
    }
}

// --- Data manager -------------------------------------------------------------------------------

void CInfoNotiCommentViewController::infoDataUpdate() {
    // Full reload, then footer state from hasMoreData; with no manager the footer is removed.
    if (auto table = customTable()) table->reloadData();
    loadMoreViewStateChange(_dataManager && _dataManager->hasMoreData());
}

// An appended page is shown with the same full reload and footer check.
void CInfoNotiCommentViewController::infoDataAdd() {
    infoDataUpdate();
}

void CInfoNotiCommentViewController::infoDataInsertComment(
    const std::shared_ptr<CInfoNotiCommentData>&) {
    // Adds one row at the top instead of reloading; the comment argument is not used, and the new
    // cell reads its data from the manager's list.
    m_ctable->insertRowsAtIndexPaths({NSIndexPath(0, 0)}, UITableViewRowAnimation::Top);
}

void CInfoNotiCommentViewController::infoDataError(const std::shared_ptr<NSError>& error) {
    // Only the error's domain text is shown; a null error shows nothing.
    if (error) UIAlertViewExtend::showErrorMsg(error->domain());
}

bool CInfoNotiCommentViewController::respondsTo(CBusinessDataRequestManagerDelegate::Op op) const {
    using Op = CBusinessDataRequestManagerDelegate::Op;
    // Both progress operations are claimed here, so the overrides below receive them; every other
    // operation is answered by the base.
    if (op == Op::beginProgressView || op == Op::endProgressView) return true;
    return CTableViewBaseViewController::respondsTo(op);
}

void CInfoNotiCommentViewController::beginPullRefreshView(const Manager& manager) {
    CTableViewBaseViewController::beginPullRefreshView(manager);
}

void CInfoNotiCommentViewController::endPullRefreshView(const Manager& manager) {
    CTableViewBaseViewController::endPullRefreshView(manager);
}

void CInfoNotiCommentViewController::beginProgressView(const Manager&) {
    // m_progressHolds counts open begins so an end without a matching begin closes nothing: begin,
    // end, end closes the panel once and ignores the second end.
    ++m_progressHolds;
    beginProgressViewPanel();
}

void CInfoNotiCommentViewController::endProgressView(const Manager&) {
    if (m_progressHolds > 0) {
        --m_progressHolds;
        endProgressViewPanel();
    }
}

// --- Table --------------------------------------------------------------------------------------

int CInfoNotiCommentViewController::numberOfRowsInSection(UITableView&, int) {
    // No manager yet means an empty table.
    return _dataManager ? static_cast<int>(_dataManager->data().size()) : 0;
}

std::shared_ptr<UITableViewCell> CInfoNotiCommentViewController::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path) {
    // Reuses a queued cell when it is of this cell class, otherwise creates one with the same
    // identifier.
    auto cell = std::dynamic_pointer_cast<CInfoNotiCommentCell>(
        table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) cell = std::make_shared<CInfoNotiCommentCell>(kCellIdentifier);
    const auto& list = _dataManager->data();
    const auto row = static_cast<size_t>(path.row());
    // A row past the list's end gets a null comment instead of an out-of-range read.
    cell->updateCellWithData(row < list.size() ? list[row] : nullptr);
    return cell;
}

double CInfoNotiCommentViewController::heightForRowAtIndexPath(UITableView& table,
                                                               const NSIndexPath& path) {
    const auto& list = _dataManager->data();
    const auto row = static_cast<size_t>(path.row());
    // Height follows the comment's content at the table's width; a row past the end is measured
    // with no content.
    return CInfoNotiCommentCell::heightWithContent(
        row < list.size() ? list[row]->szContent() : std::nullopt, table.bounds().size.width);
}

bool CInfoNotiCommentViewController::shouldHighlightRowAtIndexPath(UITableView&,
                                                                   const NSIndexPath&) {
    return false;
}

// --- Panel --------------------------------------------------------------------------------------

bool CInfoNotiCommentViewController::MessagePanelShouldBeginEdit(CMessageSendPanel&) {
    // The screen tap is live only while editing, so a tap on the table then dismisses the
    // keyboard.
    if (screenTap()) screenTap()->setEnabled(true);
    return true;
}

bool CInfoNotiCommentViewController::MessagePanelShouldEndEdit(CMessageSendPanel&) {
    // The text view is resigning already (asking it again would ask this again).
    if (screenTap()) screenTap()->setEnabled(false);
    return true;
}

void CInfoNotiCommentViewController::MessagePanelSendText(CMessageSendPanel& panel,
                                                          const std::string& text) {
    // Only an empty text is refused here; the detail screen also refuses blanks.
    if (text.empty()) {
        UIAlertViewExtend::showInfoMsg(kEmptyMessage);
        return;
    }
    // The keyboard goes first, then the text is handed to the manager, and the field is cleared
    // only after that.
    panel.m_textView()->resignFirstResponder();
    if (_dataManager) _dataManager->addComment(text);
    panel.m_textView()->setText("");
}

void CInfoNotiCommentViewController::MessagePanelFrameDidChanged(CMessageSendPanel& panel,
                                                                 CGFloat) {
    // Only the change in panel height moves the table: a panel growing from 44 to 60 shortens the
    // table by 16 and stores 60.
    const CGFloat height = panel.frame().size.height;
    CGRect table = m_ctable->frame();
    table.size.height -= height - _msgpanelH;
    m_ctable->setFrame(table);
    _msgpanelH = height;
}

void CInfoNotiCommentViewController::screenTapGestureRecognizer(UIGestureRecognizer& recognizer) {
    // The recognizer switches itself off until the next edit begins.
    _msgpanel->m_textView()->resignFirstResponder();
    recognizer.setEnabled(false);
}

bool CInfoNotiCommentViewController::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    // Only the screen tap is filtered by position; every other recognizer is decided by the base.
    if (screenTap() && &recognizer == screenTap().get()) {
        // A tap inside the panel belongs to the panel.
        return !CGRectContainsPoint(_msgpanel->frame(), recognizer.locationInView(view().get()));
    }
    return CTableViewBaseViewController::gestureRecognizerShouldBegin(recognizer);
}

// --- Keyboard ----------------------------------------------------------------------------------

void CInfoNotiCommentViewController::shiftPanel(CGFloat dy) {
    // dy moves the panel and changes the table's height by the same amount: dy −216 lifts the
    // panel 216 points and makes the table 216 shorter.
    CGRect panel = _msgpanel->frame();
    panel.origin.y += dy;
    _msgpanel->setFrame(panel);
    CGRect table = m_ctable->frame();
    table.size.height += dy;
    m_ctable->setFrame(table);
}

bool CInfoNotiCommentViewController::keyboardWillShow(const Notification& notification) {
    // When the base refuses the notification, nothing moves; the offset is read after the base has
    // handled it.
    if (!CTableViewBaseViewController::keyboardWillShow(notification)) return false;
    const double duration =
        notification.userInfo[UIKeyboardAnimationDurationUserInfoKey].doubleValue();
    const CGFloat offset = nKboffSet();
    UIView::animateWithDuration(duration, [this, offset] { shiftPanel(-offset); });
    return true;
}

bool CInfoNotiCommentViewController::keyboardWillHide(const Notification& notification) {
    // Read before the base handles the notification, the reverse of keyboardWillShow, so the panel
    // comes down by the offset in effect while the keyboard was shown.
    const CGFloat offset = nKboffSet();
    if (!CTableViewBaseViewController::keyboardWillHide(notification)) return false;
    const double duration =
        notification.userInfo[UIKeyboardAnimationDurationUserInfoKey].doubleValue();
    UIView::animateWithDuration(duration, [this, offset] { shiftPanel(offset); });
    return true;
}

bool CInfoNotiCommentViewController::keyboardFrameWillChange(const Notification& notification) {
    // The move is the offset's change: going from 216 to 252 gives −36, lifting the panel 36
    // points. The method returns true even when the base did not handle the notification.
    const CGFloat before = nKboffSet();
    if (CTableViewBaseViewController::keyboardFrameWillChange(notification)) {
        const CGFloat change = before - nKboffSet();
        UIView::animateWithDuration(kFrameChangeAnimation, [this, change] { shiftPanel(change); });
    }
    return true;
}
