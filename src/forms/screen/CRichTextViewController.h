#pragma once
// The form screen: it loads one workflow (from the business manager, or a queued submission's
// archive in preview), has its definition parsed into a page model, waits for data-source
// packages still downloading, runs the page's automatic query when the page asks for one,
// builds the page and its controls and starts the controls' data loads, firing the page's
// load event.
//
// Load sequence: viewDidLoad (main) → GetBusiness (background; in preview InitRichText follows
// on the main thread) → InitRichText (parse, attribute fills, download wait) → CreateRichText
// (automatic query off the main thread, or the page on the main thread) → InitRTCtrl (the
// controls, the right button, the load walk).
//
// The load walk visits the controls in page order, each before its children. A table chart
// loads on the serial request queue and the walk goes on; the first multiple filter, list,
// table grid, tab or fold list loads off the main thread and ends the walk. Each load is
// followed by the page's load event on the main thread; a page whose walk starts no load
// fires it at once.
//
// Created with make_shared on the main thread; views are touched on the main thread only.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CBusinessMessageManager.h"
#include "CDataSourceMessageOutputObj.h"
#include "CManagerService.h"
#include "CRTQueryResultList.h"
#include "CRichText.h"
#include "CRichTextDelegate.h"
#include "CRichTextEventDelegate.h"
#include "CRichTextViewDSDLView.h"
#include "CSwitchViewParamForRT.h"
#include "CTabRTDelegate.h"
#include "CViewBaseViewController.h"
#include "CVisibleMenuMap.h"
#include "CWorkflowObj.h"
#include "UIImage.h"

class CAffairBrowserViewController;
class CFoldListRT;
class CNoReusableCellTableView;

class CRichTextViewController : public CViewBaseViewController,
                                public CRichTextDelegate,
                                public CRichTextEventDelegate,
                                public CTabRTDelegate,
                                public CManagerServiceDelegate,
                                public CRTQueryResultListDelegate,
                                public CRichTextViewDSDLViewDelegate {
public:
    static constexpr const char* kFormTitle = "事务表单";
    static constexpr const char* kQueryResultTitle = "查询结果列表";
    static constexpr const char* kBackText = "返回";
    static constexpr const char* kMenuText = "菜单";
    static constexpr const char* kMissingForm = "目标表单不存在！";
    // Result codes of loading a workflow.
    static constexpr int32_t kResultFound = 1;
    static constexpr int32_t kResultServerMessage = 20001;
    static constexpr int32_t kResultCancelled = 30005;
    // How long the progress panel stays after the workflow came.
    static constexpr double kProgressReleaseDelay = 0.15;
    // The panel while a downloaded data-source package is merged.
    static constexpr const char* kExpandingText = "数据包解压缩中！";
    // The wait list's view tag is the screen view's tag plus this.
    static constexpr long kWaitListTagOffset = 10000;

    CRichTextViewController(CGRect frame, ParamPtr param);
    ~CRichTextViewController() override;
    std::string className() const override { return "CRichTextViewController"; }

    // ---- Properties ------------------------------------------------------------------
    int32_t m_nEnterprisenumber() const { return m_enterprise; }
    void setM_nEnterprisenumber(int32_t value) { m_enterprise = value; }
    // The rendered page.
    std::shared_ptr<CRichText> m_rt() override { return m_page; }
    std::shared_ptr<CBusinessMessageManager> m_bm() override { return m_manager; }
    const std::optional<Date>& m_workflowcreatedate() const { return m_createDate; }
    void setM_workflowcreatedate(std::optional<Date> date) { m_createDate = date; }
    std::shared_ptr<CWorkflowObj> m_wfobj() const;
    void setM_wfobj(std::shared_ptr<CWorkflowObj> workflow);
    std::shared_ptr<CAffairBrowserViewController> m_browser() const { return m_owner.lock(); }
    void setM_browser(const std::shared_ptr<CAffairBrowserViewController>& browser);
    std::shared_ptr<CDataSourceMessageOutputObj> m_output() const;
    void setM_output(std::shared_ptr<CDataSourceMessageOutputObj> rows);
    bool m_bNeedhiddenStatusBar() const { return m_hideStatusBar; }
    void setM_bNeedhiddenStatusBar(bool hide) { m_hideStatusBar = hide; }
    const std::optional<std::string>& m_previewSendMsgWorkFlowFileName() const {
        return m_previewName;
    }
    void setM_previewSendMsgWorkFlowFileName(std::optional<std::string> name) {
        m_previewName = std::move(name);
    }
    int m_queryType() const;
    void setM_queryType(int flags);

    // The opener's page; kept, not read.
    const std::shared_ptr<CRichText>& m_lastrt() const { return m_openerPage; }
    const std::shared_ptr<CRTQueryResultList>& m_list() const { return m_resultList; }
    // The page model kept while a data source of the form is downloading.
    std::shared_ptr<CRichTextFrameAtt> m_frameatt() const;
    const std::vector<std::shared_ptr<CViewBaseViewController>>& m_arVcl() const {
        return m_tabScreens;
    }
    const std::vector<std::shared_ptr<CVisibleMenuMap>>& m_arMenuitem() const {
        return m_menuItems;
    }
    bool isPreview() const { return m_previewName.has_value(); }

    // ---- Load sequence ---------------------------------------------------------------
    void viewDidLoad() override;
    // Fetches the workflow (background thread); the preview reads its archive.
    virtual void GetBusiness();
    // Parses the workflow into the page model and hands it on to CreateRichText.
    virtual void InitRichText();
    // The automatic query off the main thread when the page asks for it, else the page.
    virtual void CreateRichText(const std::shared_ptr<CRichTextFrameAtt>& model);
    // The page of the model in the frame (main thread), then InitRTCtrl.
    virtual void CreateRichText(CGRect frame, const std::shared_ptr<CRichTextFrameAtt>& model);
    // The controls, the right button, preview lock and the load walk.
    virtual void InitRTCtrl(const std::shared_ptr<CRichText>& page);
    virtual void CreateNavigationBarOnMainThread(const std::string& title);
    // The area below the navigation bar.
    CGRect getProgressViewPanelCoverRect(CProgressViewPanel& panel) override;
    // Where the controls present their pickers from: the root screen.
    virtual std::shared_ptr<UIViewController> GetPresentModalViewController();
    void barLeftBtnClick(Object* sender) override;

    // ---- Media look-ups --------------------------------------------------------------
    // The image media folder; a subclass keeps its images elsewhere.
    virtual std::string GetImagePath();
    std::optional<std::string> ImageStorePath(const std::string& name);
    // The name in a sub-folder of the image folder, else in the temporary folder.
    std::optional<std::string> SearchLocalImagePath(const std::string& name);
    std::shared_ptr<UIImage> SearchLocalImage(const std::string& name);
    // The same search without the temporary folder; "" when nothing is found.
    std::string FoldListRTSearchLocalImage(CFoldListRT& foldList, const std::string& name);

    // ---- Page creation callbacks -----------------------------------------------------
    void RichTextWillCreateRTCtrl(CRichText& richtext,
                                  const std::shared_ptr<CRichTextCtrlAtt>& att) override;
    void RichTextDidCreateRTCtrl(CRichText& richtext,
                                 const std::shared_ptr<CRichTextCtrl>& ctrl) override;
    void RichTextDidCreateAllRTCtrl(CRichText& richtext) override;
    // The right button: shown with the page's menu items, hidden without any and in preview.
    void richTextView(CRichText& richtext,
                      const std::vector<std::shared_ptr<CVisibleMenuMap>>& items) override;
    virtual bool isShowRightMenu();
    virtual void ResetMenuItem();

    // ---- Data loads (loading threads) ------------------------------------------------
    virtual void SheetAutoQuery(const std::shared_ptr<CRichTextFrameAtt>& model);
    virtual void TabRTCtrlQueryDataSource(const Page& page, const Ctrl& ctrl);
    virtual void TabRTCtrlBgStateQueryDataSource(const Page& page, const Ctrl& ctrl);
    virtual void CascadeSelectorQueryDataSourceWithContainer(
        const std::shared_ptr<CRichTextCtrl>& container,
        const std::shared_ptr<CRichTextFrameAtt>& model,
        const std::shared_ptr<CRichTextCtrlAtt>& att);
    // ---- Waiting for data-source packages (main thread) -------------------------------
    // A progress row for a data-source package still downloading; the wait list is made
    // below the navigation bar with the first row. content: the download's title.
    virtual void CreateDSDownloadProgressView(const std::string& content, const std::string& url);
    // The package of a row is about to be merged: the progress panel.
    void WillExpandDataPackage(const std::shared_ptr<CRichTextViewDSDLView>& view) override;
    // A row is done (merged, failed or stopped): it goes, and once none is left the page is
    // built on the tables as they are.
    void DidExpandDataPackage(const std::shared_ptr<CRichTextViewDSDLView>& view,
                              bool result) override;
    // Detaches every row from the download manager (the screen leaves); the list stays.
    virtual void RemoveDSDownloadProgressView();
    // The wait list, while the screen has one.
    std::shared_ptr<CNoReusableCellTableView> dsDownloadWaitList();

protected:
    // Shows the error alert on the main thread.
    static void showLoadAlert(const std::string& message);
    // What the last answer of the business manager leads to: the page is prepared for a
    // workflow found; a cancelled load shows nothing; the server's refusal shows its message;
    // anything else is a missing form.
    void businessAnswered(int32_t result, const std::shared_ptr<CWorkflowObj>& workflow,
                          const CBusinessMessageManager::ErrorPtr& error);
    // The load of one control of the walk; false when the control ends the walk.
    bool startCtrlLoad(const std::shared_ptr<CRichText>& page,
                       const std::shared_ptr<CRichTextCtrl>& ctrl, bool& started);
    std::shared_ptr<CRichTextViewController> sharedScreen();
    CGFloat navigationBarBottom();

private:
    int32_t m_enterprise = 0;
    std::optional<Date> m_createDate;
    std::weak_ptr<CAffairBrowserViewController> m_owner;
    std::shared_ptr<CRichText> m_page;
    std::shared_ptr<CRichText> m_openerPage;
    std::shared_ptr<CRTQueryResultList> m_resultList;
    std::shared_ptr<CBusinessMessageManager> m_manager;
    std::optional<std::string> m_previewName;
    std::vector<std::shared_ptr<CViewBaseViewController>> m_tabScreens;
    std::vector<std::shared_ptr<CVisibleMenuMap>> m_menuItems;
    bool m_hideStatusBar = false;

protected:
    // Values a menu step hands to the next form.
    Dictionary m_mapDic;
    // Serialises the menu items that page events start.
    std::mutex m_menulock;

private:
    // Shared with the loading threads.
    mutable std::mutex m_stateMutex;
    std::shared_ptr<CWorkflowObj> m_workflow;
    std::shared_ptr<CDataSourceMessageOutputObj> m_rows;
    std::shared_ptr<CRichTextFrameAtt> m_waitingModel;
    int m_flags = 0;
};
