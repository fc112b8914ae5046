/*
 * Runs a bound control's query. The dsid overload looks up the data source and the page's input
 * keys: views go to CtrlQueryView, and other sources go to the key overload. That overload runs
 * runQueryOrder inside requestSyncComplete. runQueryOrder picks the local table
 * (LoadQueryDSByControlOnLocal, through CDataSourceHelper::SelectDataSource), the server
 * (LoadQueryDSByControl), or both, and stores rows the server returns. Every entry point empties
 * output first. Each server page uses its own business manager, attached to this object and then
 * detached.
 */
#include "CRichTextCtrlQuery.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "CBusinessMessageManager.h"
#include "CContext.h"
#include "CDataSourceHelper.h"
#include "CDataSourceViewHelper.h"
#include "CGWService.h"
#include "CRichTextFrameAtt.h"
#include "ConsoleLog.h"

namespace {

constexpr const char* kCtrlQueryPageSize = "pagesize";
constexpr const char* kCtrlQueryPageIndex = "pageindex";
constexpr const char* kCtrlQueryUserNumber = "usernumber";

// Without a context, the user number is sent as an empty value.
std::shared_ptr<CDictionaryObj> ctrlQueryUserNumberItem() {
    auto context = CContext::GetContext();
    return CDictionaryObj::InitWithItemcode(kCtrlQueryUserNumber,
                                            context ? context->m_szUsernumber() : std::string());
}

// A nil key or value becomes an empty string, for both the local and the server conditions.
std::string ctrlQueryText(const Value& value) {
    return value.isNil() ? std::string() : value.stringValue();
}

// Two pages are the same when they hold the same cells in the same order.
bool ctrlQuerySamePage(const std::optional<ObjectArray<CRowObj>>& a,
                       const std::optional<ObjectArray<CRowObj>>& b) {
    const size_t na = a ? a->size() : 0;
    const size_t nb = b ? b->size() : 0;
    // Two empty pages never count as the same. That is harmless here, because paging only goes on
    // after a full page, and pageSize is above 0.
    if (na != nb || na == 0) return false;
    for (size_t i = 0; i < na; ++i) {
        const auto& ra = (*a)[i];
        const auto& rb = (*b)[i];
        const size_t ca = ra && ra->arRow() ? ra->arRow()->size() : 0;
        const size_t cb = rb && rb->arRow() ? rb->arRow()->size() : 0;
        if (ca != cb) return false;
        for (size_t j = 0; j < ca; ++j) {
            const auto& x = (*ra->arRow())[j];
            const auto& y = (*rb->arRow())[j];
            // A null cell matches only another null cell. Otherwise the item code and the item
            // name must both be equal. Example: two pages of two rows each, with the same codes
            // and names in the same order, count as the same.
            if (!x || !y) {
                if (x != y) return false;
                continue;
            }
            if (x->szItemcode() != y->szItemcode() || x->szItemname() != y->szItemname()) {
                return false;
            }
        }
    }
    return true;
}

void ctrlQueryAppend(const CDataSourceMessageOutputObj& page, CDataSourceMessageOutputObj& output) {
    if (page.arOutput()) {
        // The page's arrays are appended, and output's arrays are created when it has none, so the
        // rows of all pages build up in order.
        if (!output.arOutput()) output.arOutput().emplace();
        output.arOutput()->insert(output.arOutput()->end(), page.arOutput()->begin(),
                                  page.arOutput()->end());
    }
    if (page.arBackupfield()) {
        if (!output.arBackupfield()) output.arBackupfield().emplace();
        output.arBackupfield()->insert(output.arBackupfield()->end(), page.arBackupfield()->begin(),
                                       page.arBackupfield()->end());
    }
}

size_t ctrlQueryRowCount(const std::shared_ptr<CDataSourceMessageOutputObj>& page) {
    return page && page->arOutput() ? page->arOutput()->size() : 0;
}

}  // namespace

bool CRichTextCtrlQuery::hasRows(const Output& output) {
    return output && output->arOutput() && !output->arOutput()->empty();
}

void CRichTextCtrlQuery::storeServerRows(int enterprisenumber,
                                         const std::shared_ptr<CDataSource>& datasource,
                                         const Output& output) {
    CDataSourceHelper store(enterprisenumber, datasource);
    store.UpdateDataSourceFromOtherDataSource(output, 0, nullptr, nullptr, datasource);
}

int CRichTextCtrlQuery::CtrlQuery(int enterprisenumber, const std::string& dsid,
                                  const std::shared_ptr<CRichTextFrameAtt>& attribute,
                                  Output& output) {
    // With an empty modifier, the page's input keys are used unchanged.
    return CtrlQuery(enterprisenumber, dsid, attribute, output,
                     [](const std::shared_ptr<CQueueDictionary>&) {});
}

int CRichTextCtrlQuery::CtrlQuery(int enterprisenumber, const std::string& dsid,
                                  const std::shared_ptr<CRichTextFrameAtt>& attribute,
                                  Output& output, const ModifyInputParam& modifyInputParam) {
    output.reset();
    // Because output was reset above, every early return leaves it empty, and the result is
    // kDSNothingDone.
    if (!attribute) return kDSNothingDone;
    std::shared_ptr<CQueueDictionary> ikv;
    auto datasource = attribute->GetKeyValueFromDSID(dsid, &ikv, nullptr);
    if (!datasource) return kDSNothingDone;
    // A view is sent off before modifyInputParam runs, so the modifier never sees a view's keys.
    if (auto view = std::dynamic_pointer_cast<CDataSourceView>(datasource)) {
        return CtrlQueryView(enterprisenumber, view, attribute, output);
    }
    if (modifyInputParam) modifyInputParam(ikv);
    ErrorPtr dropped;
    return CtrlQuery(enterprisenumber, ikv, datasource, output, &dropped);
}

int CRichTextCtrlQuery::CtrlQuery(int enterprisenumber,
                                  const std::shared_ptr<CQueueDictionary>& ikv,
                                  const std::shared_ptr<CDataSource>& datasource, Output& output,
                                  ErrorPtr* protocolerror) {
    output.reset();
    // If requestSyncComplete does not run the block (the screen has closed), the result stays
    // kDSNothingDone and output stays empty.
    int result = kDSNothingDone;
    if (!datasource) return result;
    // A query whose screen has closed runs nothing.
    requestSyncComplete(
        [&] { result = runQueryOrder(enterprisenumber, ikv, datasource, output, protocolerror); });
    return result;
}

int CRichTextCtrlQuery::runQueryOrder(int enterprisenumber,
                                      const std::shared_ptr<CQueueDictionary>& ikv,
                                      const std::shared_ptr<CDataSource>& datasource,
                                      Output& output, ErrorPtr* protocolerror) {
    std::vector<CQueueDictionary::PairPtr> pairs;
    // With no input keys, both the local and the server query run with no conditions.
    if (ikv) pairs = ikv->arQueue();
    const auto local = [&] {
        return LoadQueryDSByControlOnLocal(enterprisenumber, pairs, datasource, output);
    };
    const auto server = [&] {
        ObjectArray<CDictionaryObj> items;
        for (const auto& pair : pairs) {
            if (!pair) continue;
            items.push_back(CDictionaryObj::InitWithItemcode(ctrlQueryText(pair->idKey()),
                                                             ctrlQueryText(pair->idValue())));
        }
        return LoadQueryDSByControl(datasource, enterprisenumber, items, output, protocolerror);
    };
    switch (datasource->m_nOp()) {
        case kDSQueryRemoteThenStore: {
            int result = server();
            if (result == GatewayResultCode::kSuccess) {
                storeServerRows(enterprisenumber, datasource, output);
            }
            return result;
        }
        case kDSQueryLocalOnly:
            return local();
        case kDSQueryLocalThenRemote: {
            int result = local();
            // The local query's result is kept only when it succeeded with at least one row. Its
            // output is dropped before the server is asked, so the two answers are never mixed.
            if (result == kDSSuccess && hasRows(output)) return result;
            output.reset();
            result = server();
            if (result == GatewayResultCode::kSuccess) {
                storeServerRows(enterprisenumber, datasource, output);
            }
            return result;
        }
        case kDSQueryRemoteElseLocal: {
            int result = server();
            // Only a successful reply with rows is stored. An empty or failed reply is dropped,
            // and its result is replaced by the local query's result.
            if (result == GatewayResultCode::kSuccess && hasRows(output)) {
                storeServerRows(enterprisenumber, datasource, output);
                return result;
            }
            output.reset();
            return local();
        }
        default:
            return kDSNoStatement;
    }
}

int CRichTextCtrlQuery::LoadQueryDSByControlOnLocal(
    int enterprisenumber, const std::vector<CQueueDictionary::PairPtr>& ikv,
    const std::shared_ptr<CDataSource>& datasource, Output& output) {
    output.reset();
    if (!datasource) return kDSNothingDone;
    DSKeyValueList conditions;
    for (const auto& pair : ikv) {
        if (!pair) continue;
        // Pairs that are already CStringKv are passed as they are; any other pair is copied into
        // one as text.
        if (auto text = std::dynamic_pointer_cast<CStringKv>(pair)) {
            conditions.push_back(text);
        } else {
            conditions.push_back(CStringKv::stringKvWithKey(ctrlQueryText(pair->idKey()),
                                                            ctrlQueryText(pair->idValue())));
        }
    }
    // Every output key of the data source is selected as a column.
    std::vector<std::string> heads = datasource->allOkey();
    CDataSourceHelper store(enterprisenumber, datasource);
    return store.SelectDataSource(conditions, heads, output);
}

int CRichTextCtrlQuery::LoadQueryDSByControl(const std::shared_ptr<CDataSource>& datasource,
                                             int enterprisenumber, ObjectArray<CDictionaryObj>& ikv,
                                             Output& output, ErrorPtr* protocolerror) {
    output.reset();
    if (!datasource) return kDSNothingDone;
    auto input = CDataSourceMessageInputObj::initWithArray();
    input->setSzDatasurceid(datasource->m_szDsid());

    // pageSize 0 means only one request. atoi turns a missing or non-numeric "pagesize" into 0, so
    // such conditions also read only one page.
    int pageSize = 0;
    int pageIndex = 1;
    std::shared_ptr<CDictionaryObj> pageIndexItem;
    const auto pageSizeItem = std::find_if(ikv.begin(), ikv.end(), [](const auto& item) {
        return item && item->szItemcode() == kCtrlQueryPageSize;
    });
    if (pageSizeItem != ikv.end()) {
        pageSize = std::atoi((*pageSizeItem)->szItemname().value_or("").c_str());
        auto indexItem = std::find_if(ikv.begin(), ikv.end(), [](const auto& item) {
            return item && item->szItemcode() == kCtrlQueryPageIndex;
        });
        if (indexItem != ikv.end()) {
            const int start = std::atoi((*indexItem)->szItemname().value_or("").c_str());
            // Example: "pageindex" "3" starts at page 3; "0", a non-number or no item starts at 1.
            // The old item is erased, so only the new one is sent.
            if (start > 0) pageIndex = start;
            ikv.erase(indexItem);
        }
        pageIndexItem =
            CDictionaryObj::InitWithItemcode(kCtrlQueryPageIndex, std::to_string(pageIndex));
        // The loop raises the page number through pageIndexItem, so the input is not rebuilt for
        // each page.
        ikv.push_back(pageIndexItem);
    }
    // The user number is added after "pageindex", so it is always the last condition.
    ikv.push_back(ctrlQueryUserNumberItem());
    input->setArInput(ikv);

    const auto ask = [&](Output& page, int& result) {
        // Each page gets a new manager whose delegate is this query.
        auto manager =
            CDataOperationManager::initWithDataOperationManagerDelegate<CBusinessMessageManager>(
                {}, shared_from_this());
        if (!manager) {
            result = GatewayResultCode::kNotCompleted;
            return false;
        }
        result = manager->GetDataSource(enterprisenumber, input, datasource->m_bEnc(), &page,
                                        protocolerror);
        // Detached at once, so that a long paging keeps no finished managers.
        detachDataOperationManager({manager});
        return true;
    };

    Output page;
    int result = kDSNothingDone;
    if (!ask(page, result)) return result;
    // After a first reply of kDSNothingDone, output stays null. Any other result keeps the page's
    // rows, even when the result is not success.
    if (result != kDSNothingDone) {
        output = CDataSourceMessageOutputObj::initWithArray();
        output->setArOutput(page ? page->arOutput() : std::nullopt);
        output->setArBackupfield(page ? page->arBackupfield() : std::nullopt);
    }

    int pages = 1;
    Output previous = page;
    // Paging goes on while the last page was full. Example: with pageSize 20, a first page of 20
    // rows asks page 2; if page 2 holds 7 rows, they are appended and the loop ends.
    while (pageSize > 0 && pageIndexItem &&
           ctrlQueryRowCount(previous) == static_cast<size_t>(pageSize)) {
        // pages counts the pages already read, so at most kMaxPages requests are made.
        if (pages >= kMaxPages) {
            ConsoleLog::format("data source %s: paging stopped after %d pages",
                               datasource->m_szDsid().c_str(), pages);
            break;
        }
        ++pageIndex;
        pageIndexItem->setSzItemname(std::to_string(pageIndex));
        Output next;
        // A page that could not be asked or whose exchange was stopped (the screen closed)
        // leaves an incomplete result: none is handed out.
        if (!ask(next, result) || result == kDSNothingDone ||
            result == GatewayResultCode::kNotCompleted) {
            output.reset();
            break;
        }
        ++pages;
        // A repeated page is compared with the previous one before it is appended, so its rows are
        // never added twice.
        if (ctrlQuerySamePage(previous->arOutput(), next ? next->arOutput() : std::nullopt)) {
            // A server that ignores the page index would send the same page for ever.
            ConsoleLog::format("data source %s: page %d repeats the previous page",
                               datasource->m_szDsid().c_str(), pageIndex);
            break;
        }
        if (next && output) ctrlQueryAppend(*next, *output);
        previous = next;
    }
    // Detaches any managers still attached once paging ends, whichever way it ended.
    detachAllDataOperationManager();
    return result;
}

int CRichTextCtrlQuery::CtrlQueryView(int enterprisenumber,
                                      const std::shared_ptr<CDataSourceView>& datasourceview,
                                      const std::shared_ptr<CRichTextFrameAtt>& attribute,
                                      Output& output) {
    output.reset();
    if (!datasourceview || !attribute) return kDSNothingDone;
    CDataSourceViewHelper helper(
        enterprisenumber, datasourceview, attribute->m_arDs(),
        [this, attribute](int enterprise, const std::shared_ptr<CDataSource>& source,
                          Output& rows) {
            // Views do not nest: a view among a view's sources would query itself for ever.
            if (!source || source->m_type() == 1) return static_cast<int>(kDSNothingDone);
            // Each source runs through the dsid query with the page's current values, so it
            // follows its own query order and can be stored or paged like a control's query.
            return CtrlQuery(enterprise, source->m_szDsid(), attribute, rows);
        });
    return helper.SelectDataSourceView(nullptr, output);
}
