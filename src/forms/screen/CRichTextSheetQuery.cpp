/*
 * Runs a query page's data-source query in the order the source asks for, choosing between a
 * server request through a short-lived business manager and a local table read through
 * CDataSourceHelper. SheetQuery handles views first by passing them to SheetQueryView, which
 * queries each of the view's sources back through SheetQuery without a page. Other sources take
 * the local read, the server read, or one as a fallback for the other. Server rows are stored
 * locally only after a successful answer. SheetQueryWithManager wraps one such query in an
 * instance attached to the caller's manager and detaches it afterwards.
 */
#include "CRichTextSheetQuery.h"

#include <utility>

#include "CBusinessMessageManager.h"
#include "CContext.h"
#include "CDataSourceHelper.h"
#include "CDataSourceViewHelper.h"
#include "CGWService.h"
#include "CRichTextCtrlQuery.h"
#include "CRichTextFrameAtt.h"

namespace {

// Maps a nil key to an empty heading, so every output key still yields one column name.
std::string sheetQueryText(const Value& value) {
    return value.isNil() ? std::string() : value.stringValue();
}

}  // namespace

int CRichTextSheetQuery::SheetQueryWithManager(
    int enterprisenumber, const std::shared_ptr<CDataSource>& datasource,
    const std::shared_ptr<CRichTextFrameAtt>& attribute,
    const std::shared_ptr<CBusinessMessageManager>& manager, Output& output) {
    output.reset();
    // The query becomes a delegate of the caller's manager; a null result means the manager would
    // not take it, and that is answered as not completed.
    auto query = CDataOperationManager::initWithDataOperationManagerDelegate<CRichTextSheetQuery>(
        {}, manager);
    if (!query) return GatewayResultCode::kNotCompleted;
    // The server's protocol error is not passed back to this caller; only the result code is.
    ErrorPtr dropped;
    int result = query->SheetQuery(enterprisenumber, datasource, attribute, output, &dropped);
    // The query is detached after it runs, whatever the result, so the manager does not keep hold
    // of it.
    manager->detachDataOperationManager({query});
    return result;
}

int CRichTextSheetQuery::SheetQuery(int enterprisenumber,
                                    const std::shared_ptr<CDataSource>& datasource,
                                    const std::shared_ptr<CRichTextFrameAtt>& attribute,
                                    Output& output, ErrorPtr* protocolerror) {
    output.reset();
    if (!datasource) return kDSNothingDone;
    // A view is recognised before the query order is read, so a view's own m_nOp is never
    // consulted.
    if (auto view = std::dynamic_pointer_cast<CDataSourceView>(datasource)) {
        return SheetQueryView(enterprisenumber, view, attribute, output);
    }
    const auto local = [&] {
        // Without a page there are no condition controls, so the local read takes the source's
        // whole table with all of its output keys.
        if (!attribute) return localWithoutPage(enterprisenumber, datasource, output);
        return LoadQueryDSByQueryCtrlOnLocal(enterprisenumber, attribute, output);
    };
    // Rows are stored only after a successful server answer; a failed request leaves the local
    // table as it was.
    const auto serverAndStore = [&] {
        int result =
            LoadQueryDSByQueryCtrl(enterprisenumber, datasource, attribute, output, protocolerror);
        if (result == GatewayResultCode::kSuccess) {
            CRichTextCtrlQuery::storeServerRows(enterprisenumber, datasource, output);
        }
        return result;
    };
    switch (datasource->m_nOp()) {
        case kDSQueryRemoteThenStore:
            return serverAndStore();
        case kDSQueryLocalOnly:
            return local();
        case kDSQueryLocalThenRemote: {
            int result = local();
            // The server is used when the local read fails, or succeeds with no rows. Output is
            // reset first so local rows are not mixed into the server's answer.
            if (result == kDSSuccess && CRichTextCtrlQuery::hasRows(output)) return result;
            output.reset();
            return serverAndStore();
        }
        case kDSQueryRemoteElseLocal: {
            int result = serverAndStore();
            // Here a success with any non-null output, even one with no rows, ends the query. Only
            // a failure or a null output falls back to the local table.
            if (result == GatewayResultCode::kSuccess && output) return result;
            output.reset();
            return local();
        }
        // An unknown query order does nothing and leaves output empty.
        default:
            return kDSNothingDone;
    }
}

int CRichTextSheetQuery::LoadQueryDSByQueryCtrl(int enterprisenumber,
                                                const std::shared_ptr<CDataSource>& ds,
                                                const std::shared_ptr<CRichTextFrameAtt>& attribute,
                                                Output& output, ErrorPtr* protocolerror) {
    if (!ds) return kDSNothingDone;
    auto input = CDataSourceMessageInputObj::initWithArray();
    input->setSzDatasurceid(ds->m_szDsid());
    auto context = CContext::GetContext();
    // The user's number is always the first input item, and it is empty when there is no context.
    // Page conditions follow it.
    input->arInput()->push_back(CDictionaryObj::InitWithItemcode(
        "usernumber", context ? context->m_szUsernumber() : std::string()));
    if (attribute) {
        attribute->EnumRichTextCtrlAtt(
            [&](const std::shared_ptr<CRichTextCtrlAtt>& control, bool&) {
                // Only controls with m_nQ equal to 1 become conditions. Each one is sent as its
                // key (empty when missing) with its data-source value, in the page's enumeration
                // order.
                if (!control || control->m_nQ() != 1) return;
                input->arInput()->push_back(CDictionaryObj::InitWithItemcode(
                    control->m_szKey().value_or(""), control->GetText(kRTValueDataSource)));
            });
    }
    // A manager is made with this query as its delegate for this one request, and it is detached
    // right after, whatever the result.
    auto manager =
        CDataOperationManager::initWithDataOperationManagerDelegate<CBusinessMessageManager>(
            {}, shared_from_this());
    if (!manager) return GatewayResultCode::kNotCompleted;
    // The source's m_bEnc flag is passed through, and the answer is written straight into output.
    int result =
        manager->GetDataSource(enterprisenumber, input, ds->m_bEnc(), &output, protocolerror);
    detachDataOperationManager({manager});
    return result;
}

int CRichTextSheetQuery::LoadQueryDSByQueryCtrlOnLocal(
    int enterprisenumber, const std::shared_ptr<CRichTextFrameAtt>& attribute, Output& output) {
    output.reset();
    // The page must name a data source; the source found for that id supplies both the input
    // (condition) keys and the output (heading) keys.
    if (!attribute || !attribute->m_szDS()) return kDSNothingDone;
    std::shared_ptr<CQueueDictionary> ikv, okv;
    auto datasource = attribute->GetKeyValueFromDSID(*attribute->m_szDS(), &ikv, &okv);
    if (!datasource) return kDSNothingDone;
    DSKeyValueList conditions;
    // Only string key-values among the input keys become conditions; any other kind is passed
    // over.
    for (const auto& pair : ikv->arQueue()) {
        if (auto text = std::dynamic_pointer_cast<CStringKv>(pair)) conditions.push_back(text);
    }
    std::vector<std::string> heads;
    // Every output key becomes a column heading, in the queue's key order.
    for (const auto& key : okv->allKeys()) heads.push_back(sheetQueryText(key));
    CDataSourceHelper store(enterprisenumber, datasource);
    return store.SelectDataSource(conditions, heads, output);
}

int CRichTextSheetQuery::localWithoutPage(int enterprisenumber,
                                          const std::shared_ptr<CDataSource>& datasource,
                                          Output& output) {
    DSKeyValueList conditions;
    // No conditions and every output key of the source, so the whole table is read.
    std::vector<std::string> heads = datasource->allOkey();
    CDataSourceHelper store(enterprisenumber, datasource);
    return store.SelectDataSource(conditions, heads, output);
}

int CRichTextSheetQuery::SheetQueryView(int enterprisenumber,
                                        const std::shared_ptr<CDataSourceView>& datasourceview,
                                        const std::shared_ptr<CRichTextFrameAtt>& attribute,
                                        Output& output) {
    output.reset();
    if (!datasourceview) return kDSNothingDone;
    ObjectArray<CDataSource> sources;
    // The page's data sources are handed to the view helper; without a page the list is empty.
    if (attribute) sources = attribute->m_arDs();
    CDataSourceViewHelper helper(
        enterprisenumber, datasourceview, std::move(sources),
        [this](int enterprise, const std::shared_ptr<CDataSource>& source, Output& rows) {
            // Views do not nest: a view among a view's sources would query itself for ever.
            if (!source || source->m_type() == 1) return static_cast<int>(kDSNothingDone);
            ErrorPtr dropped;
            // Each source is queried without the page, so its server request carries only the
            // user's number and its local read takes the whole table. Its protocol error is
            // dropped.
            return SheetQuery(enterprise, source, nullptr, rows, &dropped);
        });
    return helper.SelectDataSourceView(nullptr, output);
}
