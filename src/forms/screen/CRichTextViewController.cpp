/*
 * Drives a form screen from definition to built page. It loads the workflow from a preview archive
 * or through a business manager, parses it into a page model, waits for data-source packages that
 * are still downloading, then builds the rich-text page and starts each full-screen control's data
 * load. Loading runs off the main thread and UI work is dispatched to it. The manager, workflow,
 * rows, query flags and waiting model are shared across threads under m_stateMutex. Query-result
 * screens skip all of this and list the rows they were opened with.
 */
#include "CRichTextViewController.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "CAffairBrowserViewController.h"
#include "CAlertView.h"
#include "CContext.h"
#include "CCustomNavigationBar.h"
#include "CDataOperationManager.h"
#include "CDispatchHelpers.h"
#include "CEntDSDataExpand.h"
#include "CFileHelper.h"
#include "CFoldListRT.h"
#include "CGAffineTransform.h"
#include "CImageRT.h"
#include "CNoReusableCellTableView.h"
#include "CRichTextContainerAtts.h"
#include "CRichTextControlAtts.h"
#include "CRichTextCtrlTypes.h"
#include "CRichTextFilePathHelper.h"
#include "CRichTextParse.h"
#include "CRichTextSheetQuery.h"
#include "CSMSRTAtt.h"
#include "CTabRT.h"
#include "Dispatch.h"
#include "FileManager.h"
#include "KeyedArchive.h"

namespace {

// True only for a string that is present and not empty.
bool richTextScreenHasText(const std::optional<std::string>& text) {
    return text && !text->empty();
}

// Compares ids letter by letter, ignoring case; strings of different lengths never match, so
// "DS01" equals "ds01" but not "ds1".
bool richTextScreenSameId(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// Objects that live on the main thread are let go there.
template <class... T>
void richTextScreenReleaseOnMain(std::shared_ptr<T>... objects) {
    // The lambda owns the references until it runs and is destroyed on the main thread, so any
    // final release of these objects happens there and not on the calling thread.
    dispatchMainThread(false, [held = std::make_tuple(std::move(objects)...)] {});
}

}  // namespace

CRichTextViewController::CRichTextViewController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, param) {
    // The tab control's pages query their own data source through the screens' sheet query.
    static std::once_flag sheetQueryInstalled;
    // call_once installs the tab control's hook a single time per process, even when several
    // screens are constructed, including at the same time.
    std::call_once(sheetQueryInstalled,
                   [] { CTabRT::setSheetQuery(&CRichTextSheetQuery::SheetQueryWithManager); });
    // Declares, for each delegate protocol, the operations this screen answers.
    CRichTextDelegate::setResponds({CRichTextDelegateOp::DidCreateRTCtrl,
                                    CRichTextDelegateOp::WillCreateRTCtrl,
                                    CRichTextDelegateOp::DidCreateAllRTCtrl});
    CTabRTDelegate::setResponds({CTabRTDelegateOp::DidLoadRichTextView});
    UIActionSheetDelegate::setResponds({UIActionSheetDelegateOp::DidDismiss});
    CListRTDelegate::setResponds({CListRTDelegateOp::ItemClick, CListRTDelegateOp::ImageStorePath});
    CTableGridRTDelegate::setResponds(
        {CTableGridRTDelegateOp::StartResize, CTableGridRTDelegateOp::EndResize});
    CRecordRTDelegate::setResponds({CRecordRTDelegateOp::BeginProcessingRecording,
                                    CRecordRTDelegateOp::EndProcessingRecording});
    CImageRTDelegate::setResponds({CImageRTDelegateOp::SearchLocalImagePath});
    using MenuOp = CRichTextMenuDelegateOp;
    CRichTextMenuDelegate::setResponds({MenuOp::UserInteractionEnabled,
                                        MenuOp::IsTopViewController,
                                        MenuOp::CreateShowProgressViewPanel,
                                        MenuOp::EndProgressViewPanel,
                                        MenuOp::ResponseLinkClick,
                                        MenuOp::ReturnPrevView,
                                        MenuOp::ReturnPrevViewFinish,
                                        MenuOp::Refresh,
                                        MenuOp::RefreshPartial,
                                        MenuOp::LoadQueryDSByControl,
                                        MenuOp::ManualQuery,
                                        MenuOp::MapKeyValue,
                                        MenuOp::CtrlQueryIkv,
                                        MenuOp::GetWorkflowObj,
                                        MenuOp::SetLogicExpressCaleValue,
                                        MenuOp::ModiftyTabItemState,
                                        MenuOp::TabNextItem,
                                        MenuOp::CtrlQueryEnterprisenumber,
                                        MenuOp::Evaluate,
                                        MenuOp::SetStatisticsCaleValue,
                                        MenuOp::UploadData});
    // Only a form-switch parameter carries the opener's data; any other parameter leaves these
    // fields at their defaults.
    if (const auto form = std::dynamic_pointer_cast<CSwitchViewParamForRT>(param)) {
        m_createDate = form->m_workflowcreatedate();
        m_enterprise = form->m_nEnterprisenumber();
        m_rows = form->m_dsoutput();
        m_openerPage = form->m_rt();
        m_previewName = form->m_previewSendMsgWorkFlowFileName();
    }
}

CRichTextViewController::~CRichTextViewController() {
    removeKeyboardObserver();
}

// ---- Shared state -----------------------------------------------------------------------------

std::shared_ptr<CBusinessMessageManager> CRichTextViewController::m_bm() {
    // Each accessor of shared state takes m_stateMutex, because loading threads and the main
    // thread both read and write these fields. The shared pointers returned stay usable after the
    // lock is released.
    std::lock_guard lock(m_stateMutex);
    return m_manager;
}

std::shared_ptr<CWorkflowObj> CRichTextViewController::m_wfobj() const {
    std::lock_guard lock(m_stateMutex);
    return m_workflow;
}

void CRichTextViewController::setM_wfobj(std::shared_ptr<CWorkflowObj> workflow) {
    std::lock_guard lock(m_stateMutex);
    m_workflow = std::move(workflow);
}

std::shared_ptr<CDataSourceMessageOutputObj> CRichTextViewController::m_output() const {
    std::lock_guard lock(m_stateMutex);
    return m_rows;
}

void CRichTextViewController::setM_output(std::shared_ptr<CDataSourceMessageOutputObj> rows) {
    std::lock_guard lock(m_stateMutex);
    m_rows = std::move(rows);
}

int CRichTextViewController::m_queryType() const {
    std::lock_guard lock(m_stateMutex);
    return m_flags;
}

void CRichTextViewController::setM_queryType(int flags) {
    std::lock_guard lock(m_stateMutex);
    m_flags = flags;
}

std::shared_ptr<CRichTextFrameAtt> CRichTextViewController::m_frameatt() const {
    std::lock_guard lock(m_stateMutex);
    return m_waitingModel;
}

void CRichTextViewController::setM_browser(
    const std::shared_ptr<CAffairBrowserViewController>& browser) {
    m_owner = browser;
}

std::shared_ptr<CRichTextViewController> CRichTextViewController::sharedScreen() {
    // The shared pointer that the weak references and delegate links below are made from.
    return std::dynamic_pointer_cast<CRichTextViewController>(self());
}

CGFloat CRichTextViewController::navigationBarBottom() {
    // Without a navigation bar the content starts at the top, so the answer is 0.
    if (!navBar()) return 0;
    const CGRect bar = navBar()->frame();
    return bar.origin.y + bar.size.height;
}

// ---- Load sequence ----------------------------------------------------------------------------

void CRichTextViewController::createBusinessManager() {
    const auto screen = sharedScreen();
    {
        std::lock_guard lock(m_stateMutex);
        // A fresh manager replaces any earlier one. It refers to the screen only weakly, so it
        // does not keep the screen alive.
        m_manager = std::make_shared<CBusinessMessageManager>(
            std::weak_ptr<CManagerServiceDelegate>(screen));
    }
    m_menuItems.clear();
}

void CRichTextViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    const auto screen = sharedScreen();
    // The manager must exist before GetBusiness runs, because that call uses it as the owner of
    // its own request manager.
    createBusinessManager();
    m_tabScreens.clear();
    // A query-result screen only lists the rows it was opened with; it loads no form.
    if (vclType() & kFormScreenQueryResult) {
        createNavigationBar(Value(kQueryResultTitle), std::string(kBackText), std::string());
        const CGFloat top = navigationBarBottom();
        const CGSize size = view()->bounds().size;
        m_resultList =
            std::make_shared<CRTQueryResultList>(CGRectMake(0, top, size.width, size.height - top));
        m_resultList->setM_queryresultlistdelegate(std::weak_ptr<CQueryResultListDelegate>(screen));
        m_resultList->setM_output(m_output());
        view()->insertSubview(m_resultList, 0);
    } else {
        // Embedded screens show no navigation bar of their own.
        if (!(vclType() & kFormScreenEmbedded)) CreateNavigationBarOnMainThread(kFormTitle);
        const std::weak_ptr<CRichTextViewController> weak = screen;
        // While the load is queued it holds only a weak reference. Once it starts, it keeps the
        // screen alive and releases it on the main thread.
        dispatchOffMainThread([weak] {
            auto loading = weak.lock();
            if (!loading) return;
            loading->GetBusiness();
            richTextScreenReleaseOnMain(std::move(loading));
        });
    }
    addKeyboardObserver();
}

void CRichTextViewController::showLoadAlert(const std::string& message) {
    // The message is captured by value, so it stays valid even if the alert runs after this call
    // returns.
    dispatchMainThread(false, [message] { UIAlertViewExtend::showErrorMsg(message); });
}

void CRichTextViewController::GetBusiness() {
    const auto context = CContext::GetContext();
    // A preview of a sent submission reads its workflow from the history archive instead of asking
    // the manager.
    if (m_previewName) {
        const std::string userPath = context ? context->m_szUserpath() : std::string();
        const int32_t enterprise = context ? context->m_nEnterprisenumber() : 0;
        std::shared_ptr<CWorkflowObj> workflow;
        // The name comes from the send queue; it must stay inside the history folder.
        if (CRichTextFilePathHelper::isSafeFileName(*m_previewName)) {
            // The archive is a file named like its own folder, for example <user
            // path>/ent/12/historyaffair/<name>/<name> for enterprise 12.
            const std::string path = userPath + "/ent/" + std::to_string(enterprise) +
                                     "/historyaffair/" + *m_previewName + "/" + *m_previewName;
            workflow = KeyedUnarchiver::unarchiveObjectWithFile(path).objectAs<CWorkflowObj>();
        }
        // The result is stored even when it is null, so an earlier workflow is not kept by
        // mistake.
        setM_wfobj(workflow);
        const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
        dispatchMainThread(false, [weak, found = workflow != nullptr] {
            const auto screen = weak.lock();
            if (!screen) return;
            // A submission whose archive is gone or unreadable is reported like a missing
            // form, not shown as an empty page.
            if (!found) {
                UIAlertViewExtend::showErrorMsg(kMissingForm);
                return;
            }
            screen->InitRichText();
        });
        return;
    }

    int32_t result = 0;
    std::shared_ptr<CWorkflowObj> workflow;
    CBusinessMessageManager::ErrorPtr error;
    const auto owner = m_bm();
    // A separate request manager is attached under the screen's own manager for this one call and
    // detached after it.
    const auto manager = CManagerService::initWithManagerServiceDelegate<CBusinessMessageManager>(
        std::weak_ptr<CManagerServiceDelegate>(sharedScreen()), owner);
    if (manager) {
        manager->setProgressViewReleaseDelayTime(kProgressReleaseDelay);
        // Off the main thread the manager answers inline: once from the store, and again from
        // the server when the store had nothing. The last answer counts.
        manager->GetBusiness(m_enterprise, vclID(), true, true,
                             [&](int32_t code, const std::shared_ptr<CWorkflowObj>& found,
                                 const CBusinessMessageManager::ErrorPtr& failure) {
                                 // Locals are captured by reference. This relies on the callback
                                 // running before GetBusiness returns, as noted above.
                                 result = code;
                                 workflow = found;
                                 error = failure;
                             });
        owner->detachManagerService(manager);
    }
    setM_wfobj(workflow);
    businessAnswered(result, workflow, error);
}

void CRichTextViewController::businessAnswered(int32_t result,
                                               const std::shared_ptr<CWorkflowObj>& workflow,
                                               const CBusinessMessageManager::ErrorPtr& error) {
    // A cancelled load shows nothing at all.
    if (result == kResultCancelled) return;
    if (result == kResultServerMessage) {
        // A server message shows the error's domain text, or the missing-form text when no error
        // came with it.
        showLoadAlert(error ? error->domain() : std::string(kMissingForm));
        return;
    }
    // A "found" result that carries no workflow is treated like a missing form.
    if (result == kResultFound && workflow) {
        InitRichText();
        return;
    }
    showLoadAlert(kMissingForm);
}

void CRichTextViewController::InitRichText() {
    // The progress panel stays up through the whole build, and it is ended on both the
    // parse-failure path and the normal path.
    retainProgressViewPanel();
    const auto workflow = m_wfobj();
    const auto context = CContext::GetContext();
    const std::string userPath = context ? context->m_szUserpath() : std::string();
    const int32_t enterprise = context ? context->m_nEnterprisenumber() : 0;
    const bool rowFilled = (vclType() & kFormScreenRowFilled) != 0;
    const auto rows = m_output();
    // The opener's values are preset once; a rebuild takes the page's own. They belong to the
    // main thread, where a return to this screen sets them and runs its switch step from them
    // (this build may already be under way then): they are taken there.
    std::shared_ptr<CQueueDictionary> preset;
    // preset is captured by reference, so this main-thread step must finish before parsing uses
    // it. Clearing the parameter keeps a later rebuild from applying the opener's values again.
    dispatchMainThread(true, [&] {
        preset = qdParam();
        setQdParam(nullptr);
    });

    CRichTextParse parser;
    auto model =
        parser.Parse(workflow ? workflow->szRtxt().value_or("") : std::string(),
                     [&](const std::shared_ptr<CRichTextFrameAtt>& page) {
                         page->setM_szDsmultimediafolderpath(
                             userPath + "/ent/" + std::to_string(enterprise) + "/dsmultimedia/");
                         // std::exchange leaves preset null after its first use, so only the first
                         // page the callback sees gets the opener's values.
                         if (const auto values = std::exchange(preset, nullptr))
                             page->SetKeyValueFromLastSheet(*values);
                         if (rowFilled) {
                             // A row-filled screen keeps only the kFormPageFullScreen bits of the
                             // page's flags and fills the page from the rows it was opened with.
                             page->setM_nQ(page->m_nQ() & kFormPageFullScreen);
                             page->SetKeyValueFromDataSource(rows);
                         }
                     });
    if (parser.parseError()) {
        // A definition the parser refuses is no form to show.
        endProgressViewPanel();
        showLoadAlert(kMissingForm);
        return;
    }
    // The model keeps the workflow it was parsed from.
    model->setM_workFlowObj(workflow);

    // Cascade selectors, messages and combo boxes that name a data source are filled before the
    // page is built or put on hold.
    fillAttributesFromDataSources(model);

    // Data sources of the form whose packages are still downloading hold the page back.
    bool waiting = false;
    if (!model->m_arDs().empty()) {
        if (const auto expander = CEntDSDataExpand::GetEntDataExpand()) {
            // Taken before the look: a package merged from now on, even before its row
            // listens, ends that row.
            {
                std::lock_guard lock(m_stateMutex);
                m_waitMergeNumber = CEntDSDataExpand::lastPackageMergeNumber();
            }
            std::vector<CEntDSDataExpand::Download> rowsToShow;
            expander->EnumDownloadingIndexForEnterpriseDataSourceUpdate(
                [&](const CEntDSDataExpand::Download& download) {
                    for (const auto& source : model->m_arDs()) {
                        if (!source || !richTextScreenSameId(source->m_szDsid(), download.dsid))
                            continue;
                        // The model is stored once, on the first matching download, so
                        // DidExpandDataPackage can build it later.
                        if (!waiting) {
                            std::lock_guard lock(m_stateMutex);
                            m_waitingModel = model;
                        }
                        waiting = true;
                        rowsToShow.push_back(download);
                        // Each download adds at most one wait row, even when several of the form's
                        // sources share its id.
                        break;
                    }
                });
            const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
            // Wait rows are added on the main thread, one per matching download, after the
            // enumeration has ended.
            for (const auto& download : rowsToShow) {
                dispatchMainThread(false, [weak, download] {
                    if (const auto screen = weak.lock())
                        screen->CreateDSDownloadProgressView(download.content, download.url);
                });
            }
        }
    }
    // The flags are recorded whether the page is built now or after the downloads finish.
    setM_queryType(model->m_nQ());
    // When waiting, the page is not built here; DidExpandDataPackage builds it once the last wait
    // row is gone.
    if (!waiting) CreateRichText(model);
    endProgressViewPanel();
}

void CRichTextViewController::fillAttributesFromDataSources(
    const std::shared_ptr<CRichTextFrameAtt>& model) {
    if (!model) return;
    model->EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& att, bool&) {
        // Only controls that name a data source are filled.
        if (!richTextScreenHasText(att->m_szDs())) return;
        switch (att->m_nCtrltype()) {
            case kRTCtrlCascadeSelector:
                CascadeSelectorQueryDataSource(model, att);
                break;
            case kRTCtrlSMS: {
                // The message's recipients and text follow the rows.
                const std::weak_ptr<CSMSRTAtt> sms = std::dynamic_pointer_cast<CSMSRTAtt>(att);
                FillSMSRTByDataSource(model, att, [sms](const auto& rows) {
                    if (const auto message = sms.lock()) message->setMessageWithDataSource(rows);
                });
                break;
            }
            case kRTCtrlComboBox:
                // Combo boxes need no follow-up step after they are filled.
                FillComboBoxByDataSource(model, att, [](const auto&) {});
                break;
            default:
                break;
        }
    });
}

void CRichTextViewController::CreateRichText(const std::shared_ptr<CRichTextFrameAtt>& model) {
    const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
    const int flags = model ? model->m_nQ() : 0;
    // Only when both query flags are set does the page run SheetAutoQuery off the main thread
    // instead of being built here.
    if ((flags & kFormPageQuery) && (flags & kFormPageQueryOwnSource)) {
        dispatchOffMainThread([weak, model] {
            auto screen = weak.lock();
            if (!screen) return;
            screen->SheetAutoQuery(model);
            richTextScreenReleaseOnMain(std::move(screen));
        });
        return;
    }
    // Otherwise the page is built on the main thread, below the navigation bar, filling the rest
    // of the view.
    dispatchMainThread(false, [weak, model] {
        const auto screen = weak.lock();
        if (!screen) return;
        const CGFloat top = screen->navigationBarBottom();
        const CGSize size = screen->view()->bounds().size;
        screen->CreateRichText(CGRectMake(0, top, size.width, size.height - top), model);
    });
}

void CRichTextViewController::CreateRichText(CGRect frame,
                                             const std::shared_ptr<CRichTextFrameAtt>& model) {
    // A rebuild replaces the previous page, which is first removed from the view.
    if (m_page) {
        m_page->removeFromSuperview();
        m_page.reset();
    }
    if (navBar()) setNavigationBarTitle(model ? model->m_szTitle().value_or("") : std::string());
    auto page = std::make_shared<CRichText>(frame);
    page->setM_rtdeleagete(std::weak_ptr<CRichTextDelegate>(sharedScreen()));
    page->setM_attribute(model);
    // Inserted at index 0, so it sits below any wait list or other subviews already present.
    view()->insertSubview(page, 0);
    m_page = page;
    InitRTCtrl(page);
}

void CRichTextViewController::InitRTCtrl(const std::shared_ptr<CRichText>& page) {
    if (!page) return;
    page->CreateRTCtrls();
    const auto model = page->m_attribute();
    // The model's visible-menu map is handed to richTextView; an empty list is used when there is
    // no model.
    richTextView(*page, model ? model->m_arVisiblemenumap()
                              : std::vector<std::shared_ptr<CVisibleMenuMap>>{});
    // In a preview, no control takes input.
    if (isPreview()) {
        page->EnumRichTextCtrl([](const std::shared_ptr<CRichTextCtrl>& ctrl, bool&) {
            ctrl->setUserInteractionEnabled(false);
        });
    }
    bool started = false;
    // Controls are visited in page order. startCtrlLoad stops the walk once a full-screen control
    // other than a table chart has started its load.
    page->EnumRichTextCtrl([&](const std::shared_ptr<CRichTextCtrl>& ctrl, bool& goOn) {
        if (!startCtrlLoad(page, ctrl, started)) goOn = false;
    });
    // When no load was started, the page's load event fires here; otherwise the load that was
    // started fires it.
    if (!started) page->TriggerLoadEvent();
}

bool CRichTextViewController::startCtrlLoad(const std::shared_ptr<CRichText>& page,
                                            const std::shared_ptr<CRichTextCtrl>& ctrl,
                                            bool& started) {
    // Returns whether the walk should go on. started is set once a control takes over firing the
    // load event.
    const auto att = ctrl ? ctrl->m_att() : nullptr;
    if (!att) return true;
    const int type = att->m_nCtrltype();
    const std::weak_ptr<CRichTextViewController> weakScreen = sharedScreen();
    const std::weak_ptr<CRichText> weakPage = page;
    const std::weak_ptr<CRichTextCtrl> weakCtrl = ctrl;
    // Runs the loader with the screen, page and control still alive and then raises the
    // page's load event on the same loading thread; the objects are let go on the main thread.
    const auto loadThenEvent =
        [weakScreen, weakPage,
         weakCtrl](std::function<void(CRichTextViewController&, const Page&, const Ctrl&)> loader) {
            return [weakScreen, weakPage, weakCtrl, loader = std::move(loader)] {
                auto screen = weakScreen.lock();
                auto view = weakPage.lock();
                auto control = weakCtrl.lock();
                // If the screen, page or control is already gone, both the load and its event are
                // skipped, but the references are still handed to the main thread.
                if (screen && view && control) {
                    loader(*screen, view, control);
                    view->TriggerLoadEvent();
                }
                // The empty lambda takes ownership of the references, so they are released on the
                // main thread.
                dispatchMainThread(false, [screen = std::move(screen), view = std::move(view),
                                           control = std::move(control)] {});
            };
        };
    switch (type) {
        case kRTCtrlTableChart:
            started = true;
            // Table charts run through CSingleQueue and do not end the walk, so each chart on the
            // page raises the load event after its own query.
            CSingleQueue::runAsyncComplete(
                loadThenEvent([](CRichTextViewController& s, const Page& p, const Ctrl& c) {
                    s.TableChartQueryDataSource(p, c);
                }));
            return true;
        case kRTCtrlMultipleFilter:
            started = true;
            dispatchOffMainThread(
                loadThenEvent([](CRichTextViewController& s, const Page& p, const Ctrl& c) {
                    s.MulFilterQueryDataSource(p, c);
                }));
            // Returning false ends the walk, so controls after this one start no load of their
            // own.
            return false;
        case kRTCtrlList:
            started = true;
            dispatchOffMainThread(
                loadThenEvent([](CRichTextViewController& s, const Page& p, const Ctrl& c) {
                    s.ListCtrlQueryDataSource(p, c);
                }));
            return false;
        case kRTCtrlTableGrid:
            started = true;
            dispatchOffMainThread(
                loadThenEvent([](CRichTextViewController& s, const Page& p, const Ctrl& c) {
                    if (const auto grid = std::dynamic_pointer_cast<CTableGridRTAtt>(c->m_att())) {
                        // Column drop-downs that name a data source are loaded before the grid's
                        // own rows.
                        for (const auto& column : grid->m_arColumn()) {
                            const auto combo = column ? column->m_comboboxatt() : nullptr;
                            if (combo && richTextScreenHasText(combo->m_szDs()))
                                s.GetTableGridColDropDataSource(p, combo);
                        }
                    }
                    s.TableGridQueryDataSource(p, c);
                }));
            return false;
        case kRTCtrlFoldList:
            started = true;
            dispatchOffMainThread(
                loadThenEvent([](CRichTextViewController& s, const Page& p, const Ctrl& c) {
                    s.FoldListRTCtrlQueryDataSource(p, c);
                }));
            return false;
        case kRTCtrlTab: {
            // The tab's page fires its load event once, after the tab's own data query, as the
            // other full-screen controls do; a tab with nothing to query fires it at once.
            started = true;
            const auto tab = std::dynamic_pointer_cast<CTabRTAtt>(att);
            const bool hasDs = richTextScreenHasText(att->m_szDs());
            const bool hasBgs = tab && richTextScreenHasText(tab->m_szBgsds());
            if (hasDs) {
                dispatchOffMainThread(loadThenEvent(
                    [hasBgs](CRichTextViewController& s, const Page& p, const Ctrl& c) {
                        s.TabRTCtrlQueryDataSource(p, c);
                        if (hasBgs) s.TabRTCtrlBgStateQueryDataSource(p, c);
                    }));
            } else {
                // Without a tab data source, the background state is queried synchronously and the
                // load event fires at once.
                if (hasBgs) TabRTCtrlBgStateQueryDataSource(page, ctrl);
                page->TriggerLoadEvent();
            }
            return false;
        }
        default:
            return true;
    }
}

void CRichTextViewController::CreateNavigationBarOnMainThread(const std::string& title) {
    createNavigationBar(Value(title), std::string(kBackText), std::string(kMenuText));
}

CGRect CRichTextViewController::getProgressViewPanelCoverRect(CProgressViewPanel& /*panel*/) {
    const CGFloat top = navigationBarBottom();
    const CGSize size = view()->bounds().size;
    const CGFloat barHeight = navBar() ? navBar()->frame().size.height : 0;
    if (CGAffineTransformIsIdentity(view()->transform()))
        return CGRectMake(0, top, size.width, size.height - barHeight);
    return CGRectMake(0, top, size.height, size.width - top);
}

std::shared_ptr<UIViewController> CRichTextViewController::GetPresentModalViewController() {
    // A screen presented over the form covers the field being edited: the field resigns, and
    // the keyboard goes with it instead of staying up over the presented screen.
    if (m_page) m_page->ResignFirstResponder();
    return getRootViewController();
}

// ---- Media look-ups ---------------------------------------------------------------------------

std::string CRichTextViewController::GetImagePath() {
    return CRichTextFilePathHelper::fileStorePathForType(kFormMediaImage);
}

std::optional<std::string> CRichTextViewController::ImageStorePath(const std::string& name) {
    // A name that fails isSafeFileName gets no path.
    if (!CRichTextFilePathHelper::isSafeFileName(name)) return std::nullopt;
    return GetImagePath() + "/" + name;
}

namespace {

// The name inside the first sub-folder of the folder that holds it; files lying in the folder
// itself are passed over.
std::optional<std::string> richTextScreenSearchSubFolders(const std::string& folder,
                                                          const std::string& name) {
    if (!CRichTextFilePathHelper::isSafeFileName(name)) return std::nullopt;
    const auto entries = FileManager::contentsOfDirectory(folder);
    if (!entries) return std::nullopt;
    for (const auto& entry : *entries) {
        const std::string sub = folder + "/" + entry;
        // Sub-folders are tried in the order contentsOfDirectory lists them, and the first one
        // holding the name wins.
        if (!FileManager::isDirectory(sub)) continue;
        const std::string candidate = sub + "/" + name;
        if (CFileHelper::isFileDirExist(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> CRichTextViewController::SearchLocalImagePath(const std::string& name) {
    // The image folder's sub-folders are searched first, then the temporary store; nothing is
    // returned when neither has the file.
    if (auto found = richTextScreenSearchSubFolders(GetImagePath(), name)) return found;
    if (auto temporary = CRichTextFilePathHelper::fileStoreTmpFullPath(name);
        temporary && CFileHelper::isFileDirExist(*temporary))
        return temporary;
    return std::nullopt;
}

std::shared_ptr<UIImage> CRichTextViewController::SearchLocalImage(const std::string& name) {
    const auto path = SearchLocalImagePath(name);
    // Null when no file was found.
    return path ? UIImage::imageWithContentsOfFile(*path) : nullptr;
}

std::string CRichTextViewController::FoldListRTSearchLocalImage(CFoldListRT& /*foldList*/,
                                                                const std::string& name) {
    // Fold lists search only the sub-folders, not the temporary store, and get an empty string
    // when nothing is found.
    return richTextScreenSearchSubFolders(GetImagePath(), name).value_or("");
}

// ---- Page creation callbacks ------------------------------------------------------------------

void CRichTextViewController::RichTextWillCreateRTCtrl(
    CRichText& richtext, const std::shared_ptr<CRichTextCtrlAtt>& att) {
    // A fold-list row builds its own page: its cascade selectors that follow their data
    // source are filled for that row.
    const auto cascade = std::dynamic_pointer_cast<CCascadeSelectorRTAtt>(att);
    // Only changeable cascade selectors that name a data source are filled here.
    if (!cascade || !cascade->dataChangeable() || !richTextScreenHasText(att->m_szDs())) return;
    // Walks up the view chain. Only a page nested in a fold list is filled, with that fold list as
    // the container; the nearest fold list wins.
    for (UIView* up = richtext.superview(); up; up = up->superview()) {
        if (auto* foldList = dynamic_cast<CFoldListRT*>(up)) {
            CascadeSelectorQueryDataSourceWithContainer(foldList->sharedCtrl(),
                                                        richtext.currentRTFrameAtt(), att);
            return;
        }
    }
}

void CRichTextViewController::RichTextDidCreateRTCtrl(CRichText& /*richtext*/,
                                                      const std::shared_ptr<CRichTextCtrl>& ctrl) {
    const auto att = ctrl ? ctrl->m_att() : nullptr;
    if (!att) return;
    const std::weak_ptr<CRichTextEventDelegate> events = sharedScreen();
    // Image and fold-list controls, and the types from kRTCtrlEdit to kRTCtrlButton, get the event
    // delegate. The types listed with an empty break get none, even when they fall inside that
    // range.
    switch (const int type = att->m_nCtrltype()) {
        case kRTCtrlImage:
            ctrl->setM_delegate(events);
            // Images get the image folder as their store path and start loading at once.
            if (const auto image = std::dynamic_pointer_cast<CImageRTAtt>(att))
                image->setM_szStorepath(GetImagePath());
            if (const auto image = std::dynamic_pointer_cast<CImageRT>(ctrl)) image->Load();
            break;
        case kRTCtrlFoldList:
            ctrl->setM_delegate(events);
            if (const auto fold = std::dynamic_pointer_cast<CFoldListRTAtt>(att))
                fold->setM_szImageStorepath(GetImagePath());
            break;
        case kRTCtrlStaticText:
        case kRTCtrlStatistics:
        case kRTCtrlNone:
        case kRTCtrlPanel:
        case kRTCtrlDial:
        case kRTCtrlSMS:
        case kRTCtrlCascadeSelector:
            break;
        default:
            if (type >= kRTCtrlEdit && type <= kRTCtrlButton) ctrl->setM_delegate(events);
            break;
    }
}

void CRichTextViewController::RichTextDidCreateAllRTCtrl(CRichText& richtext) {
    // When this screen is nested in another screen, the container's menu is reset instead of this
    // one's.
    const auto container =
        std::dynamic_pointer_cast<CRichTextViewController>(superViewController());
    if (container) container->isShowRightMenu();
    const auto model = richtext.m_attribute();
    // The right menu button is shown only when the page has menu entries and this is not a
    // preview.
    const bool show = model && !model->m_arVisiblemenumap().empty() && !isPreview();
    if (rbtnItem() && rbtnItem()->customview()) rbtnItem()->customview()->setHidden(!show);
    if (!show) return;
    if (container)
        container->ResetMenuItem();
    else
        ResetMenuItem();
}

// ---- Data loads -------------------------------------------------------------------------------

// ---- Waiting for data-source packages ---------------------------------------------------------

std::shared_ptr<CNoReusableCellTableView> CRichTextViewController::dsDownloadWaitList() {
    // The wait list is found by tag, this view's tag plus kWaitListTagOffset, so
    // CreateDSDownloadProgressView reuses it instead of making a second one.
    UIView* found = view()->viewWithTag(view()->tag() + kWaitListTagOffset);
    auto* list = dynamic_cast<CNoReusableCellTableView*>(found);
    if (!list) return nullptr;
    return std::static_pointer_cast<CNoReusableCellTableView>(list->shared_from_this());
}

void CRichTextViewController::CreateDSDownloadProgressView(const std::string& /*content*/,
                                                           const std::string& url) {
    const CGSize size = view()->bounds().size;
    auto list = dsDownloadWaitList();
    // The list is made with the first wait row and covers the area below the navigation bar.
    if (!list) {
        const CGFloat top = navigationBarBottom();
        list = std::make_shared<CNoReusableCellTableView>(
            CGRectMake(0, top, size.width, size.height - top), UITableViewStyle::Plain);
        list->attachSelf();
        list->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
        list->setTag(view()->tag() + kWaitListTagOffset);
        view()->addSubview(list);
    }
    // The inserted row is counted against the rows the table already laid out.
    list->layoutIfNeeded();
    uint64_t mergedAfter = 0;
    {
        std::lock_guard lock(m_stateMutex);
        // Read under the lock, because InitRichText sets this value on a loading thread.
        mergedAfter = m_waitMergeNumber;
    }
    // Rows are inset 10 points on each side and are 20 high, and each cell is 10 taller than its
    // row. On a 320-wide view, a row is 300 wide and its cell is 30 high.
    auto row = CRichTextViewDSDLView::initWithFrame(CGRectMake(10, 5, size.width - 20, 20), url,
                                                    mergedAfter);
    row->setM_delegate(std::weak_ptr<CRichTextViewDSDLViewDelegate>(sharedScreen()));
    list->AddOneCell(url, row->frame().size.height + 10, row);
}

void CRichTextViewController::WillExpandDataPackage(
    const std::shared_ptr<CRichTextViewDSDLView>& /*view*/) {
    beginProgressViewPanel(kExpandingText);
}

void CRichTextViewController::DidExpandDataPackage(
    const std::shared_ptr<CRichTextViewDSDLView>& row, bool /*result*/) {
    const auto list = dsDownloadWaitList();
    if (!list || !row) return;
    // The row's cell is removed whether or not the merge succeeded.
    list->DeleteOneCellWithTag(row->szTag());
    // Only a row that showed the merge panel takes it down: another row's merge may be running.
    if (row->expanding()) endProgressViewPanel();
    // The page keeps waiting until the last row is gone.
    if (list->Count() > 0) return;
    list->removeFromSuperview();
    std::shared_ptr<CRichTextFrameAtt> model;
    {
        std::lock_guard lock(m_stateMutex);
        // The model is taken only once, so a later call finds it empty and builds nothing.
        model = std::move(m_waitingModel);
        m_waitingModel.reset();
    }
    // Whether or not the merge succeeded, the page is built on the tables as they are.
    if (model) CreateRichText(model);
}

void CRichTextViewController::RemoveDSDownloadProgressView() {
    const auto list = dsDownloadWaitList();
    if (!list) return;
    std::vector<std::shared_ptr<CRichTextViewDSDLView>> rows;
    for (const auto& cell : list->AllCell()) {
        if (!cell || cell->contentView()->subviews().empty()) continue;
        if (auto row = std::dynamic_pointer_cast<CRichTextViewDSDLView>(
                cell->contentView()->subviews().front()))
            rows.push_back(std::move(row));
    }
    if (rows.empty()) return;
    // Rows stop listening for downloads on a global queue, off the calling thread; the captured
    // copy of the vector keeps them alive until then.
    DispatchQueue::global()->async([rows] {
        for (const auto& row : rows) row->RemoveDownloadingDelegate();
    });
}
