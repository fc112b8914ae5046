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
// Once the page is up, the screen answers what the user does in it: control and page events
// run a menu item, a link control's link or a position control's locating; links push a new
// form screen, return to an open one, replace the browser's first screen or open the map; the
// back button honours the page's back target and multi-level controls; queries show a
// message, a filled form or a list of results; the right button offers the page's menu, whose
// running steps call back into the screen (CRichTextMenuDelegate).
//
// Menu items started by page events run one at a time under the screen's menu lock; items
// from the right button are not serialised. Workers reach the screen through weak
// references, so a run or a query that outlives the screen does nothing more.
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
#include "CImageRTDelegate.h"
#include "CListRTDelegate.h"
#include "CManagerService.h"
#include "CMultipleLayerRTDelegate.h"
#include "CRTQueryResultList.h"
#include "CRecordRTDelegate.h"
#include "CRichText.h"
#include "CRichTextDelegate.h"
#include "CRichTextEventDelegate.h"
#include "CRichTextMenuDelegate.h"
#include "CRichTextModalPresenter.h"
#include "CRichTextViewDSDLView.h"
#include "CStaticTextRTDelegate.h"
#include "CSwitchViewParamForRT.h"
#include "CTabRTDelegate.h"
#include "CTableChartRT.h"
#include "CTableGridRT.h"
#include "CViewBaseViewController.h"
#include "CVisibleMenuMap.h"
#include "CWorkflowObj.h"
#include "UIActionSheet.h"
#include "UIImage.h"

class CAffairBrowserViewController;
class CFoldListRT;
class CMenuItem;
class CNoReusableCellTableView;
class CRichTextMenu;
class CStaticTextRTAtt;

class CRichTextViewController : public CViewBaseViewController,
                                public CRichTextDelegate,
                                public CRichTextEventDelegate,
                                public CTabRTDelegate,
                                public CManagerServiceDelegate,
                                public CQueryResultListDelegate,
                                public CRichTextViewDSDLViewDelegate,
                                public CRichTextMenuDelegate,
                                public CStaticTextRTDelegate,
                                public CMultipleLayerRTDelegate,
                                public CListRTDelegate,
                                public CTableGridRTDelegate,
                                public CTableChartRTDelegate,
                                public CRecordRTDelegate,
                                public CImageRTDelegate,
                                public CRichTextModalPresenter,
                                public UIActionSheetDelegate {
public:
    static constexpr const char* kFormTitle = "事务表单";
    static constexpr const char* kQueryResultTitle = "查询结果列表";
    static constexpr const char* kBackText = "返回";
    static constexpr const char* kMenuText = "菜单";
    static constexpr const char* kMissingForm = "目标表单不存在！";
    static constexpr const char* kCancelText = "取消";
    static constexpr const char* kNoQueryRows = "没有查询到符合条件的数据！";
    static constexpr const char* kProcessingImage = "正在处理图片，请稍候！";
    static constexpr const char* kProcessingRecording = "正在处理录音，请稍候！";
    // The link target that opens the map screen.
    static constexpr const char* kMapTarget = "地图";
    // The key of qdParam naming a menu item to run when the screen is shown again.
    static constexpr const char* kSwitchMenuOpKey = "qzmenuop";
    // The tag of the covers that keep touches off while a step runs.
    static constexpr long kTouchCoverTag = 888;
    // How long the progress panel of a sheet query stays after it.
    static constexpr double kQueryPanelReleaseDelay = 0.05;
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
    std::shared_ptr<CBusinessMessageManager> m_bm() override;
    const std::optional<Date>& m_workflowcreatedate() const { return m_createDate; }
    void setM_workflowcreatedate(std::optional<Date> date) { m_createDate = date; }
    std::shared_ptr<CWorkflowObj> m_wfobj() const;
    void setM_wfobj(std::shared_ptr<CWorkflowObj> workflow);
    std::shared_ptr<CAffairBrowserViewController> m_browser() const { return m_owner.lock(); }
    void setM_browser(const std::shared_ptr<CAffairBrowserViewController>& browser);
    std::shared_ptr<CDataSourceMessageOutputObj> m_output() const;
    void setM_output(std::shared_ptr<CDataSourceMessageOutputObj> rows);
    bool m_bNeedhiddenStatusBar() const { return m_hideStatusBar; }
    void setM_bNeedhiddenStatusBar(bool hide) override { m_hideStatusBar = hide; }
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
    std::shared_ptr<UIViewController> GetPresentModalViewController() override;
    void barLeftBtnClick(Object* sender) override;
    void barRightBtnClick(Object* sender) override;

    // ---- Events (main thread; the page's load event also on a loading thread) ----------
    void OnClick(const Target& target, CRichTextCtrl& ctrl) override;
    void OnChange(const Target& target, CRichTextCtrl& ctrl) override;
    void OnSpecial1(const Target& target, CRichTextCtrl& ctrl) override;
    void OnF(const Target& target, CRichTextCtrl& ctrl) override;
    void OnValueChange(const Target& target, CRichTextCtrl& ctrl) override;
    void OnLoad(const Target& target, CRichText& richtext) override;
    void OnBack(const Target& target, CRichText& richtext) override;
    // A menu item (off the main thread, under the menu lock), a link control's link or a
    // position control's locating (on the main queue); anything else does nothing.
    virtual void OnCtrlEvent(const Target& target);

    // ---- Links -----------------------------------------------------------------------
    void LinkRTClick(CRichTextCtrl& ctrl) override;
    void PriviewRTClick(CRichTextCtrl& /*ctrl*/) override {}
    void MultipleGroupRTItemClick(CRichTextCtrl& ctrl, const Value& linkAtt) override;
    void MultipleFilterRTItemClick(CRichTextCtrl& ctrl,
                                   const std::shared_ptr<CStaticTextRTAtt>& linkAtt) override;
    // The relays of the list, table chart and table grid controls.
    void ListRTItemClick(CRichTextCtrl& ctrl,
                         const std::shared_ptr<CStaticTextRTAtt>& linkAtt) override;
    void TableChartRTPlotClick(CTableChartRT& chart,
                               const std::shared_ptr<CStaticTextRTAtt>& linkAtt) override;
    void TableGridRTClick(CTableGridRT& grid,
                          const std::shared_ptr<CStaticTextRTAtt>& linkAtt) override;
    // Follows the attribute's link with the page's values (with `full` also the selected
    // rows of full-screen controls); an embedded page hands it to its parent screen.
    virtual void ResponseLinkClick(const std::shared_ptr<CRichTextCtrlAtt>& link, bool full);
    // The link decision: the map, a new screen, an open one shown again, or the browser's
    // first screen replaced (ts). cp hands the values (and the menu's map) on.
    virtual void Link(const std::string& target, const std::shared_ptr<CQueueDictionary>& keyvalue,
                      int cp, int ts, int op);
    virtual void LinkRTClickSwitchView(const std::shared_ptr<CSwitchViewParamForRT>& param);
    void LinkRTClickSwitchPrevView(const std::shared_ptr<CSwitchViewParamForRT>& param);
    void SwitchViewNextByOnMainThread(const std::shared_ptr<CSwitchViewParamForRT>& param);

    // ---- Navigation (main thread) ----------------------------------------------------
    // The screen is shown again: another workflow reloads it, values are taken, a pending
    // "qzmenuop" item runs, and a page whose q is exactly 16 queries its lists again.
    void switchViewPrev(int32_t vclId, const ParamPtr& param) override;
    void ExecuteSwitchMenuOp();
    // The tab control's current page when the page holds one, else the page.
    std::shared_ptr<CRichText> currentRichTextView();
    // A multi-level control one level up, else back to the screen below.
    virtual void ReturnPrevView();

    // ---- Tab, grid and chart services ------------------------------------------------
    void tabRT(CTabRT& tab, const Page& page, unsigned index) override;
    void TabRTSegmentedClick(CTabRT& tab, int viewId, int index,
                             const std::string& affairId) override;
    void CreateEmbeddedRichTextViewController(CTabRT& tab, int viewId,
                                              const std::string& affairId) override;
    void TableGridRTStartResize(CTableGridRT& grid) override;
    void TableGridRTEndResize(CTableGridRT& grid) override;
    void TableChartRTStatisticsDidChange(CTableChartRT& chart) override;

    // ---- Keyboard and movement -------------------------------------------------------
    bool keyboardWillShow(const Notification& notification) override;
    bool keyboardWillHide(const Notification& notification) override;
    bool keyboardFrameWillChange(const Notification& notification) override;
    void viewControllerDidTapReAppear() override;
    void viewControllerDidMoveLeftToCenter() override;
    void viewControllerDidTapDisappear() override;
    void viewControllerWillMoveCenterToLeft() override;
    // The screen is leaving: every request of the page and of the manager stops.
    void viewControllerWillMoveCenterToRight() override;
    void viewControllerDidMoveRightToCenter() override;

    // ---- Queries (query threads) -----------------------------------------------------
    // The manual query: a message, or the next screen filled from one row or listing them.
    virtual void Query(const std::shared_ptr<CRichTextFrameAtt>& model);
    void QueryResultListClick(const NSIndexPath& indexPath) override;
    void RefreshQueryResultList() {}

    // ---- Menu ------------------------------------------------------------------------
    // An entry chosen (index of m_arMenuitem); the count (cancel) chooses nothing.
    void actionSheetDidDismiss(UIActionSheet& sheet, long buttonIndex) override;
    void chooseMenuEntry(long index);
    // Runs the item's steps on the calling thread (never the main thread).
    virtual void MenuResponse(const std::shared_ptr<CMenuItem>& item);
    // The same under the menu lock: items started by page events run one at a time.
    void EventMenuResponse(const std::shared_ptr<CMenuItem>& item);
    // The action sheet of the right button while it is up.
    std::shared_ptr<UIActionSheet> menuSheet() const { return m_sheet.lock(); }
    // An item chosen from the right button runs (main thread): from the tap that chose it
    // until its steps have ended, the button and its sheet choose nothing more.
    bool isRunningMenuItem() const { return m_runningMenuItem; }
    // The screen has begun to leave its container (main thread): its menu runs nothing more
    // and a second return does nothing.
    bool isMovingOut() const { return m_movingOut; }

    // ---- Menu-step services ----------------------------------------------------------
    void RichTextMenuUserInteractionEnabled(CRichTextMenu& menu, bool enable) override;
    bool RichTextMenuIsTopViewController(CRichTextMenu& menu) override;
    void RichTextMenuCreateShowProgressViewPanel(CRichTextMenu& menu,
                                                 const std::string& title) override;
    void RichTextMenuEndProgressViewPanel(CRichTextMenu& menu) override;
    void RichTextMenuResponseLinkClick(CRichTextMenu& menu,
                                       const std::shared_ptr<CStaticTextRTAtt>& link) override;
    void RichTextMenuReturnPrevView(CRichTextMenu& menu) override;
    void RichTextMenuReturnPrevViewFinish(CRichTextMenu& menu) override;
    void RichTextMenuRefresh(CRichTextMenu& menu) override;
    void RichTextMenuRefreshPartial(CRichTextMenu& menu) override;
    int RichTextMenuLoadQueryDSByControl(CRichTextMenu& menu, int enterprisenumber,
                                         const std::shared_ptr<CDataSource>& ds,
                                         ObjectArray<CDictionaryObj>& ikv, Output& output,
                                         ErrorPtr* error) override;
    void RichTextMenuManualQuery(CRichTextMenu& menu,
                                 const std::shared_ptr<CRichTextFrameAtt>& page) override;
    void RichTextMenuMapKeyValue(CRichTextMenu& menu, const Dictionary& keyValue) override;
    int RichTextMenuCtrlQueryIkv(int enterprisenumber, const std::shared_ptr<CQueueDictionary>& ikv,
                                 const std::shared_ptr<CDataSource>& ds, Output& output,
                                 ErrorPtr* error) override;
    std::shared_ptr<CWorkflowObj> RichTextMenuGetWorkflowObj(CRichTextMenu& menu) override;
    void RichTextMenuSetLogicExpressCaleValue(CRichTextMenu& menu, const std::string& key,
                                              const std::optional<std::string>& value) override;
    void RichtextMenuModiftyTabItemState(CRichTextMenu& menu, int state) override;
    void RichtextMenuTabNextItem(CRichTextMenu& menu) override;
    int RichTextMenuCtrlQueryEnterprisenumber(CRichTextMenu& menu, int enterprisenumber,
                                              const std::shared_ptr<CRichTextFrameAtt>& page,
                                              const std::string& dsid, Output& output,
                                              ErrorPtr* error) override;
    void RichTextMenuEvaluate(CRichTextMenu& menu, const Output& output) override;
    void RichTextMenuSetStatisticsCaleValue(CRichTextMenu& menu, const std::string& key,
                                            const std::string& value) override;
    void richTextMenu(CRichTextMenu& menu, const std::shared_ptr<CDataSourceMessageInputObj>& input,
                      const std::shared_ptr<CMessageInstanceObj>& message,
                      const Value& result) override;
    // Full refresh: the page built again from the workflow, keeping typed values and the
    // visibility steps gave. Main thread.
    virtual void RefreshPage();
    // Fold lists reload their unfolded content; without one the full refresh. Main thread.
    virtual void RefreshPagePartial();

    // ---- Busy states (any thread) ----------------------------------------------------
    void BeginProcessingImage();
    void EndProcessingImage();
    // The record control sends these from its conversion queue.
    void BeginProcessingRecording() override;
    void EndProcessingRecording() override;
    // Stops every request of the screen's manager.
    void TouchProgressView();

    // ---- Media look-ups --------------------------------------------------------------
    // The image media folder; a subclass keeps its images elsewhere.
    virtual std::string GetImagePath();
    std::optional<std::string> ImageStorePath(const std::string& name) override;
    // The name in a sub-folder of the image folder, else in the temporary folder.
    std::optional<std::string> SearchLocalImagePath(const std::string& name) override;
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
    // Each loader queries the control's data source in the source's order, hands the rows
    // to the attribute and reloads the control on the main thread (whatever the answer); a
    // loader asked on the main thread moves to a loading thread. The progress panel covers it.
    // The automatic query before the page is built.
    virtual void SheetAutoQuery(const std::shared_ptr<CRichTextFrameAtt>& model);
    // The rows change only while the list stands still.
    void ListCtrlQueryDataSource(const Page& page, const Ctrl& ctrl) override;
    void MulFilterQueryDataSource(const Page& page, const Ctrl& ctrl) override;
    void TableGridQueryDataSource(const Page& page, const Ctrl& ctrl) override;
    virtual void TabRTCtrlQueryDataSource(const Page& page, const Ctrl& ctrl);
    // The section combos and cascades load first; a cancelled combo ends the load.
    void FoldListRTCtrlQueryDataSource(const Page& page, const Ctrl& ctrl) override;
    // The chart's query with the page's input keys and, for a statistics choice of 0 or
    // more, that choice's parameters; the rows go to the chart with its reload.
    void TableChartQueryDataSource(const Page& page, const Ctrl& ctrl) override;
    int TableChartQueryDataSourceByStatisticsSort(
        const Page& page, const std::shared_ptr<CRichTextCtrlAtt>& att,
        std::shared_ptr<CDataSourceMessageOutputObj>& output);
    // A badge row marks the first tab whose URL holds its link value (or that has none).
    virtual void TabRTCtrlBgStateQueryDataSource(const Page& page, const Ctrl& ctrl);
    // A grid's drop-down column: its written items followed by the rows.
    void GetTableGridColDropDataSource(const Page& page,
                                       const std::shared_ptr<CComboBoxRTAtt>& att) override;
    void GetTableGridColDropData(const std::shared_ptr<CComboBoxRTAtt>& att);
    void CascadeSelectorQueryDataSource(const std::shared_ptr<CRichTextFrameAtt>& model,
                                        const std::shared_ptr<CRichTextCtrlAtt>& att) override;
    virtual void CascadeSelectorQueryDataSourceWithContainer(
        const std::shared_ptr<CRichTextCtrl>& container,
        const std::shared_ptr<CRichTextFrameAtt>& model,
        const std::shared_ptr<CRichTextCtrlAtt>& att);
    void FillComboBoxByDataSource(const std::shared_ptr<CRichTextFrameAtt>& model,
                                  const std::shared_ptr<CRichTextCtrlAtt>& att,
                                  const OutputComplete& complete) override;
    // The combo's items: written ones and the rows; the chosen value survives while present.
    // 1, or the query's answer (the combo untouched). `chosen` gets the chosen value.
    int fillComboBox(const std::shared_ptr<CRichTextFrameAtt>& model,
                     const std::shared_ptr<CRichTextCtrlAtt>& att,
                     const std::function<void(const std::string&)>& chosen);
    // Several combos in turn; a cancelled fill ends the series.
    void ComboBoxQueryDataSource(const Page& page, const std::vector<Ctrl>& ctrls);
    void FillSMSRTByDataSource(const std::shared_ptr<CRichTextFrameAtt>& model,
                               const std::shared_ptr<CRichTextCtrlAtt>& att,
                               const OutputComplete& complete) override;
    void FillSelectGroupByDataSource(const std::shared_ptr<CRichTextFrameAtt>& model,
                                     const std::shared_ptr<CRichTextCtrlAtt>& att,
                                     const OutputComplete& complete);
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
    // The business manager the page's loaders and menu run under, and an empty menu. A screen
    // that replaces this screen's loading calls it from its own viewDidLoad.
    void createBusinessManager();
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
    // The container when it is a form screen (this is an embedded page screen).
    std::shared_ptr<CRichTextViewController> parentFormScreen();
    // The embedded page screen on top of this one, if any.
    std::shared_ptr<CRichTextViewController> topChildFormScreen();
    // The sheet query of the page's own data source; `found` says whether there was one.
    int runSheetQuery(const std::shared_ptr<CRichTextFrameAtt>& model,
                      std::shared_ptr<CDataSourceMessageOutputObj>& output, ErrorPtr& error,
                      bool& found);
    // Builds the page on the main queue after the automatic query, filled from the rows.
    void buildAfterAutoQuery(const std::shared_ptr<CRichTextFrameAtt>& model,
                             const std::shared_ptr<CDataSourceMessageOutputObj>& rows,
                             bool loadEventAgain);
    // Turns this screen into the list of the rows (main thread).
    void becomeResultList(const std::shared_ptr<CDataSourceMessageOutputObj>& rows);
    // The combo, SMS and cascade fills of a model being read.
    void fillAttributesFromDataSources(const std::shared_ptr<CRichTextFrameAtt>& model);
    // Touches off (a cover over the target) or on (every cover gone); main thread.
    void setTouchesEnabled(bool enable);
    // The busy states' touch switch: this view inside the browser, else the container's.
    void setBusyTouches(bool enable);
    // A fold list reloads the content of its unfolded section.
    virtual void reloadFoldListContent(CFoldListRT& foldList);

    // ---- Loader helpers ----------------------------------------------------------------
    // How often and how many times a load looks whether a list stopped moving.
    static constexpr double kScrollPollInterval = 0.05;
    static constexpr int kScrollPollLimit = 600;
    // The control query of a data source of the model (a view's query for a view), attached
    // to the manager; 30005 when the screen no longer takes requests.
    int loaderQuery(const std::shared_ptr<CRichTextFrameAtt>& model,
                    const std::optional<std::string>& dsid,
                    std::shared_ptr<CDataSourceMessageOutputObj>& output,
                    const std::function<void(const std::shared_ptr<CQueueDictionary>&)>& modify,
                    bool* found);
    // The reload after a load (main thread): the data part for a list, else the whole.
    virtual void reloadLoadedCtrl(const Ctrl& ctrl, bool dynamicData);
    // The screen has been left (its manager refuses requests).
    bool isLeaving();
    // Polls on the clock until the control stands still, is gone or the screen is left.
    void waitWhileMoving(const std::weak_ptr<CRichTextCtrl>& ctrl);
    void setCtrlTouches(const std::shared_ptr<CRichTextCtrl>& ctrl, bool enable);
    // Hands a loaded result to a control only while it stands still: touches off, a wait until
    // it stops moving, then the hand-over (skipped when the screen was left meanwhile), touches
    // on again. Called on a loading thread.
    void takeWhenStill(const Ctrl& ctrl, const std::function<void()>& hand);
    // The loader pattern: panel, query, rows to the attribute on 1, reload on the main thread.
    void loadAndReload(
        const Ctrl& ctrl,
        const std::function<void(const std::shared_ptr<CDataSourceMessageOutputObj>&)>& take,
        const std::function<int(std::shared_ptr<CDataSourceMessageOutputObj>&)>& start);
    // The plain loader of a control whose rows all come from its one data source.
    template <class Att>
    void loadWholeSource(const Page& page, const Ctrl& ctrl);
    // The open section's values of the fold list's changeable keys.
    Dictionary foldListSectionValues(CFoldListRT& foldList, const CFoldListRTAtt& foldAtt);
    // The fold list's open section; none while the control does not say.
    virtual std::optional<size_t> foldListCurrentSection(CFoldListRT& foldList);
    void showMenuTitles();
    // The right button with the entries: hidden without any and in preview.
    void updateMenuItems(const std::vector<std::shared_ptr<CVisibleMenuMap>>& items);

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
    std::weak_ptr<UIActionSheet> m_sheet;
    bool m_hideStatusBar = false;
    // Main thread only: see isRunningMenuItem() and isMovingOut().
    bool m_runningMenuItem = false;
    bool m_movingOut = false;
    // The run of an item chosen from the right button has ended (any thread).
    static void endMenuItemRunOnMain(std::shared_ptr<CRichTextViewController> screen);
    // The keyboard offset remembered by keyboardFrameWillChange.
    float m_keyboardOffset = 0;

protected:
    // Values a menu step hands to the next form (guarded by m_stateMutex).
    Dictionary m_mapDic;
    // Serialises the menu items that page events start; owned for the screen's whole life.
    std::mutex m_menulock;

private:
    // Shared with the loading threads.
    mutable std::mutex m_stateMutex;
    std::shared_ptr<CWorkflowObj> m_workflow;
    std::shared_ptr<CDataSourceMessageOutputObj> m_rows;
    std::shared_ptr<CRichTextFrameAtt> m_waitingModel;
    // The package merge number taken before the running downloads were looked at: the wait
    // rows end at once for packages merged since.
    uint64_t m_waitMergeNumber = 0;
    int m_flags = 0;
};
