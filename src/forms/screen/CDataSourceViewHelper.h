#pragma once
// Runs a data-source view: the main data source and each member are queried in their own
// way (the sub-table query the caller gives), copied into a fresh in-memory database as
// tables of text, and joined there by one generated SELECT. Each main row gets the columns
// of the plain members' rows that match it on the join column (left join: empty when none
// match) and, for a statistics member, the sums of its numeric columns and a count of its
// rows per join value.
//
// Result cells are named by column: the main source's columns by their own names, member
// columns as "<alias>.<column>".
//
// A helper serves one run (made, asked once, dropped) on the caller's thread; its database
// is its own, opened at the start of the run and closed at its end, and none of its tables
// is recorded anywhere.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CDataSource.h"
#include "CDataSourceMessageOutputObj.h"
#include "CDataSourceView.h"
#include "CSQLKv.h"
#include "Value.h"

class CSQLiteHelper;

class CDataSourceViewHelper {
public:
    // Queries one data source for the view and hands back its rows (or none); 1 on success.
    using ViewSubTableQuery =
        std::function<int(int enterprisenumber, const std::shared_ptr<CDataSource>& datasource,
                          std::shared_ptr<CDataSourceMessageOutputObj>& output)>;
    // Result column name -> cell name ("p_x" -> "p.x").
    using ColumnNames = std::map<std::string, std::string>;

    CDataSourceViewHelper(int enterprisenumber, std::shared_ptr<CDataSourceView> view,
                          ObjectArray<CDataSource> dataSources, ViewSubTableQuery query);
    ~CDataSourceViewHelper();
    CDataSourceViewHelper(const CDataSourceViewHelper&) = delete;
    CDataSourceViewHelper& operator=(const CDataSourceViewHelper&) = delete;

    static std::shared_ptr<CDataSourceViewHelper> initWithEnterprisenumber(
        int enterprisenumber, std::shared_ptr<CDataSourceView> view,
        ObjectArray<CDataSource> dataSources, ViewSubTableQuery query);

    int m_nEnterprisenumber() const { return m_nEnterprisenumberValue; }
    const ObjectArray<CDataSource>& m_arDs() const { return m_arDsValue; }
    const std::shared_ptr<CDataSourceView>& m_datasourceview() const { return m_view; }

    // The first data source of the list with that id, or none.
    std::shared_ptr<CDataSource> FindDS(const std::string& dsid) const;

    // 1 and the joined rows; 0 with no rows or on any failure (a source not found or without
    // rows has no table, and a statement over a missing table fails); -1 without a main id.
    // Select keys (result column names, points ignored) narrow the rows by equality.
    int SelectDataSourceView(const Dictionary* selectkeys,
                             std::shared_ptr<CDataSourceMessageOutputObj>& output);

    // The SELECT text; columnCount grows by the view's columns, fromColum receives the member
    // columns' cell names, binds the values of the select keys in the order of their "?".
    std::string MergeSelectString(int& columnCount, const Dictionary* selectkeys,
                                  ColumnNames& fromColum, SQLKvList* binds = nullptr);
    // Runs the text on the in-memory database: 1 and the rows; 0 with no row or a statement
    // that does not compile or run (never the success code), output then none.
    int ExecsqlSelectString(const std::string& sql,
                            std::shared_ptr<CDataSourceMessageOutputObj>& output,
                            const ColumnNames& fromColum, const SQLKvList& binds = {});

    // A CREATE text run on the in-memory database: SQLite's code (101 done).
    int createTable(const std::string& sql);
    // A table of text columns (each name once) on the in-memory database: 1, or 0.
    int createTable(const std::vector<std::string>& columns, const std::string& tableName);

    // YES when the whole value is a number as a statistics member sums it: an optional sign,
    // then nothing, 0 or a digit 1-9 followed by digits, then optionally a point and digits.
    static bool isStatisticsNumber(const std::string& value);

private:
    // Queries the source and copies its rows into a table named by its m_szTable (once per
    // table and run).
    void loadSource(const std::shared_ptr<CDataSource>& source);
    int insertRows(const std::string& table, const std::vector<std::string>& columns,
                   const ObjectArray<CRowObj>& rows);

    int m_nEnterprisenumberValue = 0;
    std::shared_ptr<CDataSourceView> m_view;
    ObjectArray<CDataSource> m_arDsValue;
    ViewSubTableQuery m_viewsubtablequery;
    std::unique_ptr<CSQLiteHelper> m_sqlhelper;
    // The tables copied in during this run.
    std::set<std::string> m_loadedTables;
};
