// The form screen's sheet queries: the manual query of the query step and the automatic query
// before a page is built, and the result list they lead to.

#include "CAlertView.h"
#include "CCustomNavigationBar.h"
#include "CDataSourceView.h"
#include "CDispatchHelpers.h"
#include "CRichTextSheetQuery.h"
#include "CRichTextViewController.h"
#include "CRowObj.h"

namespace {

// Counts the rows in a query output. A null output or a null row array counts as 0, so callers
// treat both as having no rows.
size_t richTextQueryRowCount(const std::shared_ptr<CDataSourceMessageOutputObj>& rows) {
    return rows && rows->arOutput() ? rows->arOutput()->size() : 0;
}

}  // namespace

// Runs the sheet query for the model's data source while the progress panel is shown. found
// reports whether that data source exists. When it does not, the result stays 0 and output and
// error stay reset.
int CRichTextViewController::runSheetQuery(const std::shared_ptr<CRichTextFrameAtt>& model,
                                           std::shared_ptr<CDataSourceMessageOutputObj>& output,
                                           ErrorPtr& error, bool& found) {
    // Both outputs are cleared first, so a caller never reads values left over from an earlier
    // run.
    output.reset();
    error.reset();
    setProgressViewPanelReleaseDelayTime(kQueryPanelReleaseDelay);
    beginProgressViewPanel();
    // A null model gives no data source, and found becomes false.
    const auto datasource = model ? model->FindDS(model->m_szDS().value_or("")) : nullptr;
    found = datasource != nullptr;
    int result = 0;
    const auto manager = m_bm();
    if (datasource) {
        auto query =
            CDataOperationManager::initWithDataOperationManagerDelegate<CRichTextSheetQuery>(
                {}, manager);
        // If the manager yields no query object, the run counts as cancelled.
        if (!query) {
            result = kResultCancelled;
        } else {
            const auto workflow = m_wfobj();
            // The workflow's enterprise number is used when it is nonzero. Otherwise the screen's
            // own m_enterprise is used.
            const int enterprise = workflow && workflow->nEnterprisenumber()
                                       ? workflow->nEnterprisenumber()
                                       : m_enterprise;
            const auto view = std::dynamic_pointer_cast<CDataSourceView>(datasource);
            // A data source of type 1 that is also a CDataSourceView goes through the view query.
            // That query takes no error argument, so error stays empty on this path.
            if (datasource->m_type() == 1 && view)
                result = query->SheetQueryView(enterprise, view, model, output);
            else
                result = query->SheetQuery(enterprise, datasource, model, output, &error);
            // The query is detached from the manager once it returns, whichever query path ran.
            manager->detachDataOperationManager({query});
        }
    }
    // Runs on every path, including when no data source was found, so each beginProgressViewPanel
    // is paired with an end.
    endProgressViewPanel();
    return result;
}

// Manual query. A missing data source, or any result other than found or a server message, does
// nothing. A server message shows an alert, zero rows shows the no-rows alert, and otherwise the
// screen moves on to the next screen.
void CRichTextViewController::Query(const std::shared_ptr<CRichTextFrameAtt>& model) {
    std::shared_ptr<CDataSourceMessageOutputObj> rows;
    ErrorPtr error;
    bool found = false;
    const int result = runSheetQuery(model, rows, error, found);
    if (!found) return;
    if (result == kResultServerMessage) {
        // A view's query reports the server's refusal without a message: the alert then has none.
        showLoadAlert(error ? error->domain() : std::string());
        return;
    }
    if (result != kResultFound) return;
    const size_t count = richTextQueryRowCount(rows);
    if (count == 0) {
        showLoadAlert(kNoQueryRows);
        return;
    }
    // The block holds only a weak reference, so a screen closed before the main queue runs is not
    // kept alive, and the block then does nothing.
    const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
    dispatchMainQueueAsync([weak, model, rows, count] {
        const auto screen = weak.lock();
        if (!screen) return;
        auto param = std::make_shared<CSwitchViewParamForRT>();
        param->setM_nEnterprisenumber(screen->m_enterprise);
        param->setPrevVclID(static_cast<int32_t>(screen->view()->tag()));
        param->setGuid(screen->vclID());
        param->setM_workflowcreatedate(screen->m_createDate);
        param->setM_dsoutput(rows);
        if (model) param->setQdParam(model->GetAllKeyValueForSheet(false, false));
        // Exactly one row opens the filled form directly. Two or more open the result-list screen;
        // for example, a count of 3 gives kFormScreenQueryResult.
        param->setVclType(count == 1 ? kFormScreenRowFilled : kFormScreenQueryResult);
        screen->SwitchViewNextByOnMainThread(param);
    });
}

// Automatic query before the page is built. Most outcomes build the page: with the single row when
// exactly one comes back, empty otherwise. More than one row turns this screen into the result
// list, and a cancel does nothing.
void CRichTextViewController::SheetAutoQuery(const std::shared_ptr<CRichTextFrameAtt>& model) {
    std::shared_ptr<CDataSourceMessageOutputObj> rows;
    ErrorPtr error;
    bool found = false;
    const int result = runSheetQuery(model, rows, error, found);
    if (!found) {
        buildAfterAutoQuery(model, nullptr, false);
        return;
    }
    if (result == kResultCancelled) return;
    if (result == kResultServerMessage) {
        // A view's query reports the server's refusal without a message: the alert then has none.
        showLoadAlert(error ? error->domain() : std::string());
        buildAfterAutoQuery(model, nullptr, false);
        return;
    }
    // Any result other than found counts as zero rows, so the page is built empty.
    const size_t count = result == kResultFound ? richTextQueryRowCount(rows) : 0;
    if (count == 1) {
        // Only this one-row case passes loadEventAgain, so the page's load event fires again once
        // the row's values are in the model.
        buildAfterAutoQuery(model, rows, true);
    } else if (count > 1) {
        const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
        dispatchMainQueueAsync([weak, rows] {
            if (const auto screen = weak.lock()) screen->becomeResultList(rows);
        });
    } else {
        buildAfterAutoQuery(model, nullptr, false);
    }
}

void CRichTextViewController::buildAfterAutoQuery(
    const std::shared_ptr<CRichTextFrameAtt>& model,
    const std::shared_ptr<CDataSourceMessageOutputObj>& rows, bool loadEventAgain) {
    const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
    // The page is built on the main queue. Nothing happens if the screen is gone or the model is
    // null.
    dispatchMainQueueAsync([weak, model, rows, loadEventAgain] {
        const auto screen = weak.lock();
        if (!screen || !model) return;
        if (rows) model->SetKeyValueFromDataSource(rows);
        // The page is built now: no further automatic query.
        model->setM_nQ(model->m_nQ() & kFormPageFullScreen);
        const CGSize size = screen->view()->bounds().size;
        const CGFloat top = screen->navigationBarBottom();
        // An embedded screen uses its whole bounds. Otherwise the page starts below the navigation
        // bar: bounds of 320x480 with the bar bottom at 64 give a frame of (0, 64, 320, 416).
        const CGRect frame = (screen->vclType() & kFormScreenEmbedded)
                                 ? screen->view()->bounds()
                                 : CGRectMake(0, top, size.width, size.height - top);
        screen->CreateRichText(frame, model);
        if (loadEventAgain && screen->m_page) screen->m_page->TriggerLoadEvent();
    });
}

// Turns this screen into a result list in place. It stores the rows, sets the title, hides the
// right bar button and adds the list.
void CRichTextViewController::becomeResultList(
    const std::shared_ptr<CDataSourceMessageOutputObj>& rows) {
    setM_output(rows);
    if (navBar()) setNavigationBarTitle(kQueryResultTitle);
    if (rbtnItem() && rbtnItem()->customview()) rbtnItem()->customview()->setHidden(true);
    const CGSize size = view()->bounds().size;
    const CGFloat barHeight = navBar() ? navBar()->frame().size.height : 0;
    auto list = std::make_shared<CRTQueryResultList>(
        CGRectMake(0, navigationBarBottom(), size.width, size.height - barHeight));
    list->setM_queryresultlistdelegate(std::weak_ptr<CQueryResultListDelegate>(sharedScreen()));
    list->setM_output(rows);
    // Inserted at index 0, so the list lies behind the existing subviews.
    view()->insertSubview(list, 0);
    m_resultList = list;
    setVclType(kFormScreenQueryResult);
}

// Opens the filled form for the tapped row. A negative or out-of-range row, or a screen with no
// stored output, is ignored.
void CRichTextViewController::QueryResultListClick(const NSIndexPath& indexPath) {
    const auto rows = m_output();
    if (!rows || !rows->arOutput() || indexPath.row() < 0 ||
        static_cast<size_t>(indexPath.row()) >= rows->arOutput()->size())
        return;
    // A new output holds only the picked row, so the next screen receives exactly one row, as
    // kFormScreenRowFilled expects.
    auto picked = CDataSourceMessageOutputObj::initWithArray();
    picked->arOutput()->push_back((*rows->arOutput())[static_cast<size_t>(indexPath.row())]);
    auto param = std::make_shared<CSwitchViewParamForRT>();
    param->setM_nEnterprisenumber(m_enterprise);
    param->setPrevVclID(static_cast<int32_t>(view()->tag()));
    param->setGuid(vclID());
    param->setM_workflowcreatedate(m_createDate);
    param->setM_dsoutput(picked);
    // Uses this screen's own qdParam, whereas Query takes it from the model.
    param->setQdParam(qdParam());
    param->setVclType(kFormScreenRowFilled);
    const std::weak_ptr<CRichTextViewController> weak = sharedScreen();
    dispatchMainQueueAsync([weak, param] {
        if (const auto screen = weak.lock()) screen->SwitchViewNextByOnMainThread(param);
    });
}
