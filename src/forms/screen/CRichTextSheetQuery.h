#pragma once
// The query of a query page (a form whose page is a search mask): the values of every
// control marked as a query condition (m_nQ 1) are the conditions, sent after the user's
// number in the page's control order, and the data source's query order decides between the
// server and the local table:
//   1 server; on success its rows are stored locally and the answer is 1;
//   2 the local table (the page's own data source with the page's keys);
//   3 the local table; when it has no rows or fails, the server, whose rows are stored;
//   4 the server; on success (rows or not) its rows are stored and the answer is 1;
//     otherwise the local table;
//   any other order answers 0.
// There is no paging. Views (m_type 1) join their sources, each queried in its own order
// without the page: their server queries carry only the user's number and their local
// queries read the source's own table whole.
//
// Made attached to the caller's business manager; every operation blocks its calling thread
// (run it off the main thread).

#include <memory>
#include <string>

#include "CDataOperationManager.h"
#include "CDataSource.h"
#include "CDataSourceMessageOutputObj.h"
#include "CDataSourceView.h"
#include "NSError.h"

class CBusinessMessageManager;
class CRichTextFrameAtt;

class CRichTextSheetQuery : public CDataOperationManager {
public:
    using Output = std::shared_ptr<CDataSourceMessageOutputObj>;
    using ErrorPtr = std::shared_ptr<NSError>;

    // The query order for the data source (a view's query for a view); the server's error
    // reaches protocolerror.
    int SheetQuery(int enterprisenumber, const std::shared_ptr<CDataSource>& datasource,
                   const std::shared_ptr<CRichTextFrameAtt>& attribute, Output& output,
                   ErrorPtr* protocolerror);
    int SheetQueryView(int enterprisenumber, const std::shared_ptr<CDataSourceView>& datasourceview,
                       const std::shared_ptr<CRichTextFrameAtt>& attribute, Output& output);
    // The server query with the sheet's conditions (none without a page).
    int LoadQueryDSByQueryCtrl(int enterprisenumber, const std::shared_ptr<CDataSource>& ds,
                               const std::shared_ptr<CRichTextFrameAtt>& attribute, Output& output,
                               ErrorPtr* protocolerror);
    // The page's own data source read locally with the page's input and output keys.
    int LoadQueryDSByQueryCtrlOnLocal(int enterprisenumber,
                                      const std::shared_ptr<CRichTextFrameAtt>& attribute,
                                      Output& output);

    // A sheet query attached to the manager for one data source of the page: what the tab
    // control's page loading needs (CTabRT::setSheetQuery). 30005 when the manager no longer
    // runs requests.
    static int SheetQueryWithManager(int enterprisenumber,
                                     const std::shared_ptr<CDataSource>& datasource,
                                     const std::shared_ptr<CRichTextFrameAtt>& attribute,
                                     const std::shared_ptr<CBusinessMessageManager>& manager,
                                     Output& output);

private:
    // The local query of a source queried without a page: its whole table.
    int localWithoutPage(int enterprisenumber, const std::shared_ptr<CDataSource>& datasource,
                         Output& output);
};
