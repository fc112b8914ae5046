/*
 * Joins the base table controller, the send panel's delegate and the comment data manager's
 * delegate in one object, handed out as weak delegate pointers through me(). Its state is the
 * panel, the panel's last height that the table is sized against, the notice read from the
 * parameters, the data manager, and a count of open progress panels.
 */
#pragma once
// The comments on one notice, newest first, with pull-to-refresh, a load-more footer and a
// send panel at the bottom for a new comment. The comment data manager loads, pages and
// submits; this screen shows and lays out around the keyboard and the growing panel.
//
// Main thread only.

#include <memory>
#include <string>

#include "CInfoNotiCommentCell.h"
#include "CInfoNotiCommentDataManager.h"
#include "CInfoNotiSummaryData.h"
#include "CMessageSendPanel.h"
#include "CTableViewBaseViewController.h"

class CInfoNotiCommentViewController : public CTableViewBaseViewController,
                                       public CMessageSendPanelDelegate,
                                       public CInfoNotiCommentListDataManagerDelegate {
public:
    using Manager = CBusinessDataRequestManagerDelegate::Manager;
    using CTableViewBaseViewController::responds;

    static constexpr const char* kTitle = "评论";
    static constexpr const char* kBackButton = "返回";
    static constexpr const char* kRefreshButton = "刷新";
    static constexpr const char* kPlaceholder = "输入评论内容…";
    static constexpr const char* kEmptyMessage = "请输入评论内容！";
    // Key in the screen's parameter dictionary under which the notice's summary data is read.
    static constexpr const char* kNotiDataKey = "kInfoNotiData";
    static constexpr const char* kCellIdentifier = "cell";
    // The panel's starting height; later heights come from the panel's own frame.
    static constexpr CGFloat kPanelHeight = 44;
    // Duration in seconds of the panel move when the keyboard frame changes without showing or
    // hiding.
    static constexpr double kFrameChangeAnimation = 0.3;

    CInfoNotiCommentViewController(CGRect frame, ParamPtr param);
    ~CInfoNotiCommentViewController() override;
    std::string className() const override { return "CInfoNotiCommentViewController"; }

    void viewDidLoad() override;
    void barLeftBtnClick(Object* sender) override;
    void barRightBtnClick(Object* sender) override;
    void viewControllerWillMoveCenterToRight() override;

    void refreshTableContent(CCustomBaseTableView& table) override;
    // Reload entry that needs no table argument; it reloads only when the custom table exists.
    void refreashData();
    void loadMoreTableContent(CCustomBaseTableView& table) override;
    void loadMoreClick(CCustomBaseTableView& table, CLoadMoreView& footer) override;
    // true shows the load-more footer and lets it ask for a page; false removes it.
    void loadMoreViewStateChange(bool state);

    // --- Data manager ---------------------------------------------------------------------
    void infoDataUpdate() override;
    void infoDataAdd() override;
    void infoDataInsertComment(const std::shared_ptr<CInfoNotiCommentData>& comment) override;
    void infoDataError(const std::shared_ptr<NSError>& error) override;
    // Claims both progress operations and defers the rest to the base.
    bool respondsTo(CBusinessDataRequestManagerDelegate::Op op) const override;
    void beginPullRefreshView(const Manager& manager) override;
    void endPullRefreshView(const Manager& manager) override;
    void beginProgressView(const Manager& manager) override;
    void endProgressView(const Manager& manager) override;

    // --- Table ----------------------------------------------------------------------------
    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& path) override;
    double heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
    bool shouldHighlightRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;

    // --- Panel ----------------------------------------------------------------------------
    bool MessagePanelShouldBeginEdit(CMessageSendPanel& panel) override;
    bool MessagePanelShouldEndEdit(CMessageSendPanel& panel) override;
    void MessagePanelSendText(CMessageSendPanel& panel, const std::string& text) override;
    void MessagePanelFrameDidChanged(CMessageSendPanel& panel, CGFloat height) override;
    void screenTapGestureRecognizer(UIGestureRecognizer& recognizer) override;
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

    // --- Keyboard -------------------------------------------------------------------------
    bool keyboardWillShow(const Notification& notification) override;
    bool keyboardWillHide(const Notification& notification) override;
    bool keyboardFrameWillChange(const Notification& notification) override;

    // Read-only access to the panel, its tracked height, the notice and the manager.
    const std::shared_ptr<CMessageSendPanel>& m_msgpanel() const { return _msgpanel; }
    CGFloat m_msgpanelH() const { return _msgpanelH; }
    const std::shared_ptr<CInfoNotiSummaryData>& m_notiData() const { return _notiData; }
    const std::shared_ptr<CInfoNotiCommentDataManager>& m_dataManager() const {
        return _dataManager;
    }

private:
    // This object as a shared_ptr of its own class, for building weak delegate pointers.
    std::shared_ptr<CInfoNotiCommentViewController> me();
    // Moves the panel and resizes the table by dy (negative: up and shorter).
    void shiftPanel(CGFloat dy);

    std::shared_ptr<CMessageSendPanel> _msgpanel;
    // Panel height the table is currently sized against; each frame change moves the table by the
    // difference.
    CGFloat _msgpanelH = 0;
    // Null when the parameters carried no notice.
    std::shared_ptr<CInfoNotiSummaryData> _notiData;
    // Created in viewDidLoad; null before that.
    std::shared_ptr<CInfoNotiCommentDataManager> _dataManager;
    // Progress panels opened and not yet closed; never negative.
    int m_progressHolds = 0;
};
