#pragma once
// The notice detail screen (view 140000): the notice's content, a form definition delivered
// with its detail, rendered by the form screen; under it a tool bar with the comment entry,
// the comment button with the number of comments and the favourite button. Without the
// multi-user gateway it shows the title, creator, date and summary only and asks nothing.
//
// The detail is fetched once per notice and kept in the notice's folder F
// (<user>/ent/<enterprise>/infodir/<notice id>): F/<notice id> is the archived detail and
// F/<notice id>_comment the last comment count shown (absent for none).
//
// Main thread for the views; the detail, its parsing and the count run off the main thread.

#include <memory>
#include <string>

#include "CBadgeView.h"
#include "CInfoLocalDataManager.h"
#include "CInfoNotiSummaryData.h"
#include "CInformationMessageManager.h"
#include "CMessageSendPanel.h"
#include "CRichTextViewController.h"
#include "UIButton.h"
#include "UIScrollView.h"
#include "UIToolbar.h"

class CInfoRichTextViewController : public CRichTextViewController,
                                    public CMessageSendPanelDelegate {
public:
    static constexpr int32_t kViewId = 140000;
    static constexpr const char* kTitle = "通知详情";
    static constexpr const char* kBackButton = "返回";
    static constexpr const char* kLoadingText = "数据获取中";
    static constexpr const char* kPlaceholder = "输入评论内容…";
    static constexpr const char* kEmptyMessage = "请输入评论内容！";
    static constexpr const char* kNotiDataKey = "kInfoNotiData";
    static constexpr const char* kUnreadableContent = "通知内容无法显示";
    static constexpr CGFloat kToolBarHeight = 36;
    // The tool bar's shadow falls upwards onto the form.
    static constexpr double kToolBarShadowOpacity = 0.5;
    static constexpr double kToolBarShadowRadius = 2;
    static constexpr CGFloat kPanelHeight = 44;
    static constexpr double kFrameChangeAnimation = 0.3;

    CInfoRichTextViewController(CGRect frame, ParamPtr param);
    ~CInfoRichTextViewController() override;
    std::string className() const override { return "CInfoRichTextViewController"; }

    void viewDidLoad() override;
    void CreateNavigationBarOnMainThread(const std::string& title) override;
    void RichTextDidCreateAllRTCtrl(CRichText& richtext) override;
    std::string GetImagePath() override;
    void barLeftBtnClick(Object* sender) override;
    void viewControllerWillMoveLeftToCenter() override;

    // --- Content and count ------------------------------------------------------------------
    void getDetailData();
    void InitInfo();
    void updateComment();
    // The badge text of a count: none for 0, "99+" above 99.
    static std::string badgeTextForCount(int64_t count);
    std::string infoFolder() const;
    std::string infoDetailFilePath() const;
    std::string infoCommentFilePath() const;

    // --- Tool bar -----------------------------------------------------------------------------
    void MsgPanelClick();
    void CommentClick();
    void FavoriteClick();
    void updateCollectBtn(bool favourite);
    // A favourite change has been asked for and has not answered yet (main thread): 收藏
    // changes nothing more meanwhile, so a quick second tap does not write it again.
    bool isChangingFavourite() const { return m_changingFavourite; }
    void messageEditFinish();
    void MessagePanelSendText(CMessageSendPanel& panel, const std::string& text) override;
    // The panel grows or shrinks with its text: the form makes room for the difference.
    void MessagePanelFrameDidChanged(CMessageSendPanel& panel, CGFloat height) override;

    // A link in a notice opens the linked form in the affair browser.
    void LinkRTClickSwitchView(const std::shared_ptr<CSwitchViewParamForRT>& param) override;
    static constexpr int32_t kAffairBrowserViewId = 103439421;

    // The keyboard: writing a comment raises the panel above it and the form makes room for
    // keyboard and panel; editing a form field makes room for the keyboard less the tool bar.
    // Only the screen base's bookkeeping runs first, never the form screen's own handling.
    bool keyboardWillShow(const Notification& notification) override;
    bool keyboardWillHide(const Notification& notification) override;
    bool keyboardFrameWillChange(const Notification& notification) override;

    const std::shared_ptr<CInfoNotiSummaryData>& m_notiData() const { return _notiData; }
    std::shared_ptr<CInfoNotiDetailObj> m_detailObj() const;
    const std::shared_ptr<CBadgeView>& m_badge() const { return _badge; }
    // The parent of the screen's requests: busy while any of them runs.
    const std::shared_ptr<CInformationMessageManager>& m_msgManager() const { return _msgManager; }
    const std::shared_ptr<UIToolbar>& m_toolbar() const { return _toolbar; }
    const std::shared_ptr<CMessageSendPanel>& m_msgpanel() const { return _msgpanel; }
    const std::shared_ptr<UIButton>& m_collectBtn() const { return _collectBtn; }
    const std::shared_ptr<UIButton>& commentButton() const { return _commentBtn; }
    const std::shared_ptr<UIButton>& entryButton() const { return _entryBtn; }
    // The summary view without the multi-user gateway.
    const std::shared_ptr<UIScrollView>& summaryView() const { return _summaryView; }
    // The message of the last failed render (the parser's or the server's), for the screen.
    const std::string& lastError() const { return m_lastError; }

private:
    std::shared_ptr<CInfoRichTextViewController> me();
    // A request manager of its own for one request; null once the screen is closing.
    std::shared_ptr<CInformationMessageManager> requestManager();
    void buildToolBar();
    void buildSummaryView(const std::string& note);
    void setBadgeText(const std::string& text);
    // Puts the comment panel on the keyboard and gives the form the panel's height as well.
    void raisePanel(double duration, const Notification& notification);

    std::shared_ptr<CBadgeView> _badge;
    std::shared_ptr<UIToolbar> _toolbar;
    CGFloat _msgpanelH = 0;
    std::shared_ptr<CMessageSendPanel> _msgpanel;
    std::shared_ptr<CInformationMessageManager> _msgManager;
    std::shared_ptr<CInfoNotiSummaryData> _notiData;
    mutable std::mutex m_detailMutex;  // the detail is set on the loading thread
    std::shared_ptr<CInfoNotiDetailObj> _detailObj;
    std::shared_ptr<CInfoLocalDataManager> _localDataManager;
    std::shared_ptr<UIButton> _collectBtn;
    std::shared_ptr<UIButton> _commentBtn;
    std::shared_ptr<UIButton> _entryBtn;
    std::shared_ptr<UIView> _msgBgView;
    std::shared_ptr<UIScrollView> _summaryView;
    std::string m_lastError;
    // The room the form was given when the keyboard came up, taken back when it goes, and
    // whether the comment panel rode up with it.
    CGFloat m_formKeyboardRoom = 0;
    bool m_panelRaised = false;
    bool m_changingFavourite = false;
};
