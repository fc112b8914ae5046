#pragma once
// The query of a control bound to a data source (a list, a grid, a combo box, a chart, ...):
// the page's current values of the data source's input keys are the conditions, and the data
// source's query order (DataSourceQueryOrder) decides between the local table and the
// server's data-source query:
//   1 server; on success its rows are stored locally and the answer is 1, rows or not;
//   2 the local table only;
//   3 the local table; when it has no rows or fails, the server, whose rows are stored;
//   4 the server; when it answers 1 with rows, they are stored; otherwise the local table;
//   any other order answers -1.
// The server query pages through the answer when the conditions hold "pagesize": "pageindex"
// counts from 1 and goes up by one while a page comes back full. A reply that repeats the
// previous page, or more than kMaxPages pages, ends the paging (logged), so a server that
// ignores "pageindex" cannot make the query run for ever. The user's number is always the
// last condition sent.
//
// Views (data sources whose m_type is 1) join their sources, each queried in its own order.
//
// A query is made attached to the screen's business manager (initWithDataOperationManager-
// Delegate) so that closing the screen stops it: a stopped query answers 0, a server page
// asked after the stop 30005. Every operation blocks its calling thread; run them on worker
// threads, never on the main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CDataOperationManager.h"
#include "CDataSource.h"
#include "CDataSourceMessageOutputObj.h"
#include "CDataSourceView.h"
#include "CDictionaryObj.h"
#include "CQueueDictionary.h"
#include "NSError.h"

class CRichTextFrameAtt;

class CRichTextCtrlQuery : public CDataOperationManager {
public:
    using Output = std::shared_ptr<CDataSourceMessageOutputObj>;
    using ErrorPtr = std::shared_ptr<NSError>;
    // Given the input keys before the query, to change the conditions.
    using ModifyInputParam = std::function<void(const std::shared_ptr<CQueueDictionary>& ikv)>;

    // The most pages one server query reads.
    static constexpr int kMaxPages = 1000;

    // The query of one data source of the page with the page's current values; a view's
    // query for a view. 0 for an id the page does not know. The server's error is dropped.
    int CtrlQuery(int enterprisenumber, const std::string& dsid,
                  const std::shared_ptr<CRichTextFrameAtt>& attribute, Output& output);
    int CtrlQuery(int enterprisenumber, const std::string& dsid,
                  const std::shared_ptr<CRichTextFrameAtt>& attribute, Output& output,
                  const ModifyInputParam& modifyInputParam);
    // The query order over given input keys (none: no conditions).
    int CtrlQuery(int enterprisenumber, const std::shared_ptr<CQueueDictionary>& ikv,
                  const std::shared_ptr<CDataSource>& datasource, Output& output,
                  ErrorPtr* protocolerror);
    int CtrlQueryView(int enterprisenumber, const std::shared_ptr<CDataSourceView>& datasourceview,
                      const std::shared_ptr<CRichTextFrameAtt>& attribute, Output& output);
    // The server query with paging. The items change in place: a new "pageindex" item with
    // the starting page replaces the old one (raised page by page), and "usernumber" ends
    // the list.
    int LoadQueryDSByControl(const std::shared_ptr<CDataSource>& datasource, int enterprisenumber,
                             ObjectArray<CDictionaryObj>& ikv, Output& output,
                             ErrorPtr* protocolerror);
    // The local table's rows matching the pairs, with the data source's output columns.
    int LoadQueryDSByControlOnLocal(int enterprisenumber,
                                    const std::vector<CQueueDictionary::PairPtr>& ikv,
                                    const std::shared_ptr<CDataSource>& datasource, Output& output);

    // Storing server rows into the data source's table (the whole table replaced).
    static void storeServerRows(int enterprisenumber,
                                const std::shared_ptr<CDataSource>& datasource,
                                const Output& output);
    // YES when the output holds at least one row.
    static bool hasRows(const Output& output);

private:
    int runQueryOrder(int enterprisenumber, const std::shared_ptr<CQueueDictionary>& ikv,
                      const std::shared_ptr<CDataSource>& datasource, Output& output,
                      ErrorPtr* protocolerror);
};
