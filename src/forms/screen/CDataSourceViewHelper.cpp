/*
 * Executes a view over SQLite. SelectDataSourceView opens a fresh in-memory database and loads the
 * main source and then each member through loadSource. loadSource queries the source, creates a
 * text table from the first row's item codes and inserts all rows in one transaction.
 * MergeSelectString then builds one SELECT with left-joined sub-selects, and ExecsqlSelectString
 * runs it and renames member columns back to "<alias>.<column>". m_sqlhelper and m_loadedTables
 * carry the state of a run; both are reset at its start and its end. The two SQL-text methods only
 * make sense while that database is open and loaded.
 */
#include "CDataSourceViewHelper.h"

#include <algorithm>
#include <utility>

#include "CDataSourceHelper.h"
#include "CSQLiteHelper.h"

namespace {

// Table and column names built in this file pass through CSQLiteHelper::sqlIdentifier before they
// enter SQL text.
std::string viewHelperId(std::string_view name) {
    return CSQLiteHelper::sqlIdentifier(name);
}

// "<alias>_<column>" as one identifier.
std::string viewHelperAliased(const std::string& alias, const std::string& column) {
    // For alias "p" and column "x" this is the identifier for "p_x", the key that fromColum maps
    // back to "p.x".
    return viewHelperId(alias + "_" + column);
}

// Removes tail only when text ends with it: "a, b, " with ", " gives "a, b". A shorter or
// non-matching text stays unchanged.
void viewHelperDropTail(std::string& text, std::string_view tail) {
    if (text.size() >= tail.size() &&
        text.compare(text.size() - tail.size(), tail.size(), tail) == 0) {
        text.erase(text.size() - tail.size());
    }
}

// Takes the distinct item codes of the first row in order of first appearance and skips cells
// without a code. Codes that appear only in later rows are not collected.
std::vector<std::string> viewHelperColumnsOf(const CRowObj& first) {
    std::vector<std::string> columns;
    if (!first.arRow()) return columns;
    for (const auto& cell : *first.arRow()) {
        if (!cell || !cell->szItemcode()) continue;
        if (std::find(columns.begin(), columns.end(), *cell->szItemcode()) == columns.end()) {
            columns.push_back(*cell->szItemcode());
        }
    }
    return columns;
}

}  // namespace

CDataSourceViewHelper::CDataSourceViewHelper(int enterprisenumber,
                                             std::shared_ptr<CDataSourceView> view,
                                             ObjectArray<CDataSource> dataSources,
                                             ViewSubTableQuery query)
    : m_nEnterprisenumberValue(enterprisenumber),
      m_view(std::move(view)),
      m_arDsValue(std::move(dataSources)),
      m_viewsubtablequery(std::move(query)),
      m_sqlhelper(std::make_unique<CSQLiteHelper>()) {}

CDataSourceViewHelper::~CDataSourceViewHelper() {
    // Closes whatever database the helper still holds when it goes away.
    m_sqlhelper->closeTable();
}

std::shared_ptr<CDataSourceViewHelper> CDataSourceViewHelper::initWithEnterprisenumber(
    int enterprisenumber, std::shared_ptr<CDataSourceView> view,
    ObjectArray<CDataSource> dataSources, ViewSubTableQuery query) {
    return std::make_shared<CDataSourceViewHelper>(enterprisenumber, std::move(view),
                                                   std::move(dataSources), std::move(query));
}

std::shared_ptr<CDataSource> CDataSourceViewHelper::FindDS(const std::string& dsid) const {
    for (const auto& source : m_arDsValue) {
        // Null entries are skipped, and the first match wins, so a duplicated id resolves to the
        // earliest source.
        if (source && source->m_szDsid() == dsid) return source;
    }
    return nullptr;
}

bool CDataSourceViewHelper::isStatisticsNumber(const std::string& value) {
    if (value.empty()) return false;
    size_t i = 0;
    const size_t n = value.size();
    const auto digit = [&](size_t at) { return at < n && value[at] >= '0' && value[at] <= '9'; };
    // No digit is required anywhere, so a lone sign or a lone point also passes. For example,
    // "-0.5" runs sign, zero, point, digit and ends at n.
    if (value[i] == '+' || value[i] == '-') ++i;
    // A leading 0 consumes exactly one digit. "05" stops at index 1 and fails, while "0.5" goes on
    // into the fraction.
    if (i < n && value[i] == '0') {
        ++i;
    } else if (i < n && value[i] >= '1' && value[i] <= '9') {
        while (digit(i)) ++i;
    }
    if (i < n && value[i] == '.') {
        ++i;
        while (digit(i)) ++i;
    }
    // True only when the scan consumed everything: "12a" stops at 2 of 3 and fails.
    return i == n;
}

int CDataSourceViewHelper::createTable(const std::string& sql) {
    return m_sqlhelper->immediateExecSQL(sql);
}

int CDataSourceViewHelper::createTable(const std::vector<std::string>& columns,
                                       const std::string& tableName) {
    // Duplicates are removed while keeping first-seen order, because SQLite rejects a table with a
    // repeated column name.
    std::vector<std::string> distinct;
    for (const auto& column : columns) {
        if (std::find(distinct.begin(), distinct.end(), column) == distinct.end()) {
            distinct.push_back(column);
        }
    }
    // With no columns or no table name nothing is run and kDSNothingDone comes back.
    if (distinct.empty() || tableName.empty()) return kDSNothingDone;
    std::string sql = "create table " + viewHelperId(tableName) + " (";
    for (size_t i = 0; i < distinct.size(); ++i) {
        if (i > 0) sql += ",";
        sql += viewHelperId(distinct[i]) + " text";
    }
    sql += ")";
    // Only SQLite's done code counts as created; any other code becomes kDSNothingDone.
    return createTable(sql) == kSQLiteDone ? kDSSuccess : kDSNothingDone;
}

int CDataSourceViewHelper::insertRows(const std::string& table,
                                      const std::vector<std::string>& columns,
                                      const ObjectArray<CRowObj>& rows) {
    // All inserts run inside transExce, and the lambda's return value is what transExce is given
    // as the result.
    return m_sqlhelper->transExce([&] {
        SQLKvList items;
        std::vector<std::string> keys, previousKeys;
        std::string sql;
        for (const auto& row : rows) {
            items.clear();
            if (row && row->arRow()) {
                for (const auto& cell : *row->arRow()) {
                    // A cell of a column the first row lacks has no place in the table.
                    if (!cell || !cell->szItemcode() ||
                        std::find(columns.begin(), columns.end(), *cell->szItemcode()) ==
                            columns.end()) {
                        continue;
                    }
                    items.emplace_back(*cell->szItemcode(), Value(cell->szItemname().value_or("")),
                                       kSQLKvText);
                }
            }
            // A row with no usable cell is skipped rather than inserted empty.
            if (items.empty()) continue;
            keys.clear();
            for (const auto& item : items) keys.push_back(item.szKey());
            // The statement text is rebuilt only when this row's key list differs from the
            // previous row's. Rows with the same columns in the same order reuse the text, though
            // each row is still prepared again.
            if (keys != previousKeys) {
                sql = CSQLiteHelper::mergeInsertSQL(table, items);
                previousKeys = keys;
            }
            int code = m_sqlhelper->prepareExecSQL(sql);
            if (code == 0) code = m_sqlhelper->putField(items);
            if (code != 0) {
                m_sqlhelper->finalizeStatement();
                // A failure code that happens to equal kDSSuccess is turned into
                // kSQLiteStatementError, so the caller cannot read a failed row as success.
                return code == kDSSuccess ? static_cast<int>(kSQLiteStatementError) : code;
            }
            code = m_sqlhelper->execSQL();
            // Stepping must end with SQLite's done code. Any other code stops the remaining rows
            // and is mapped the same way.
            if (code != kSQLiteDone) return code == kDSSuccess ? kSQLiteStatementError : code;
        }
        return static_cast<int>(kDSSuccess);
    });
}

void CDataSourceViewHelper::loadSource(const std::shared_ptr<CDataSource>& source) {
    // A copy needs both a source and the caller's query function; without either the source simply
    // gets no table.
    if (!source || !m_viewsubtablequery) return;
    const std::string& table = source->m_szTable();
    // A source shared by several members is copied in once.
    if (table.empty() || m_loadedTables.count(table) > 0) return;
    std::shared_ptr<CDataSourceMessageOutputObj> rows;
    m_viewsubtablequery(m_nEnterprisenumberValue, source, rows);
    // No rows, or a null first row, means no table is made, and a statement that names this table
    // later fails.
    if (!rows || !rows->arOutput() || rows->arOutput()->empty() || !rows->arOutput()->front()) {
        return;
    }
    const auto& first = rows->arOutput()->front();
    const auto columns = viewHelperColumnsOf(*first);
    // The table is marked loaded once it is created. insertRows' result is not checked, so the
    // created table stays for the join either way.
    if (createTable(columns, table) != kDSSuccess) return;
    m_loadedTables.insert(table);
    insertRows(table, columns, *rows->arOutput());
}

int CDataSourceViewHelper::SelectDataSourceView(
    const Dictionary* selectkeys, std::shared_ptr<CDataSourceMessageOutputObj>& output) {
    output.reset();
    // Without a view or a main id no database is opened.
    if (!m_view || m_view->m_szMaindsid().empty()) return kDSNoStatement;
    // A fresh database at every run.
    m_sqlhelper->closeTable();
    m_loadedTables.clear();
    // A failed open is closed again before returning, so nothing half-open remains for the next
    // run.
    if (m_sqlhelper->openTable(":memory:", kSQLiteOpenReadWrite) != 0) {
        m_sqlhelper->closeTable();
        return kDSNothingDone;
    }
    // The main source loads before the members. A member sharing the main's table is then skipped
    // by m_loadedTables.
    loadSource(FindDS(m_view->m_szMaindsid()));
    for (const auto& member : m_view->m_arFromdatasource()) {
        if (member) loadSource(FindDS(member->m_szDsid()));
    }
    int columnCount = 0;
    ColumnNames names;
    SQLKvList binds;
    const std::string sql = MergeSelectString(columnCount, selectkeys, names, &binds);
    int result = ExecsqlSelectString(sql, output, names, binds);
    m_sqlhelper->closeTable();
    m_loadedTables.clear();
    // Any other outcome of the select, including no rows, becomes kDSNothingDone.
    return result == kDSSuccess ? kDSSuccess : kDSNothingDone;
}

std::string CDataSourceViewHelper::MergeSelectString(int& columnCount, const Dictionary* selectkeys,
                                                     ColumnNames& fromColum, SQLKvList* binds) {
    if (!m_view) return "";
    const auto main = FindDS(m_view->m_szMaindsid());
    if (!main) return "";
    const std::string tm = viewHelperId(main->m_szTable());

    std::string mainColumns;
    for (const auto& param : main->m_arOparam()) {
        if (!param) continue;
        const std::string key = viewHelperId(param->szKey());
        // Main columns keep their own names, as "<table>.<key> AS <key>".
        mainColumns += tm + "." + key + " AS " + key + ", ";
        ++columnCount;
    }
    const std::string from = "FROM " + tm + " ";
    std::string memberColumns;
    std::string joins;
    for (const auto& member : m_view->m_arFromdatasource()) {
        if (!member) continue;
        const auto source = FindDS(member->m_szDsid());
        // A member whose source is not found is joined by its dsid as the table name. No such
        // table was loaded, so the statement then fails.
        const std::string ts = viewHelperId(source ? source->m_szTable() : member->m_szDsid());
        const std::string& p = member->m_szPro();
        const std::string& d = member->m_szDidcol();
        std::vector<std::string> columns;
        for (const auto& param : member->m_arOparam()) {
            if (param) columns.push_back(param->szKey());
        }
        // A statistics member counts with its last column: without one it has nothing to
        // give and stays out of the statement.
        if (member->m_bStatistics() && columns.empty()) continue;

        // Every sub-select starts with the join column aliased "<alias>_<didcol>", which is the
        // target of the ON clause.
        std::string sub = "(SELECT " + viewHelperId(d) + " AS " + viewHelperAliased(p, d) + ", ";
        // A plain member is a straight projection, giving one sub-row per source row, so one main
        // row may match several.
        if (!member->m_bStatistics()) {
            for (const auto& column : columns) {
                sub += viewHelperId(column) + " AS " + viewHelperAliased(p, column) + ", ";
            }
            viewHelperDropTail(sub, ", ");
            sub += " FROM " + ts + ") AS " + viewHelperId(p);
        } else {
            // The source is asked once more: the first row it hands back tells which columns
            // hold numbers.
            std::map<std::string, bool> numeric;
            std::shared_ptr<CDataSourceMessageOutputObj> flagRows;
            if (source && m_viewsubtablequery)
                m_viewsubtablequery(m_nEnterprisenumberValue, source, flagRows);
            if (flagRows && flagRows->arOutput() && !flagRows->arOutput()->empty()) {
                const auto& first = flagRows->arOutput()->front();
                if (first && first->arRow()) {
                    for (const auto& cell : *first->arRow()) {
                        if (cell && cell->szItemcode()) {
                            numeric.emplace(*cell->szItemcode(),
                                            isStatisticsNumber(cell->szItemname().value_or("")));
                        }
                    }
                }
            }
            // Every column but the last is summed when numeric or unknown and copied as-is
            // otherwise. For columns [a, b, n] with a numeric and b not, this gives "SUM(a) AS
            // p_a, b AS p_b, COUNT(d) AS p_n".
            for (size_t i = 0; i + 1 < columns.size(); ++i) {
                auto flag = numeric.find(columns[i]);
                const bool sum = flag == numeric.end() || flag->second;
                const std::string column = viewHelperId(columns[i]);
                sub += (sum ? "SUM(" + column + ")" : column) + " AS " +
                       viewHelperAliased(p, columns[i]) + ", ";
            }
            sub +=
                "COUNT(" + viewHelperId(d) + ") AS " + viewHelperAliased(p, columns.back()) + " ";
            // Grouping by the join column gives one sub-row per join value, so each main row
            // matches at most one.
            sub += "FROM " + ts + " GROUP BY " + viewHelperId(d) + ") AS " + viewHelperId(p);
        }
        for (const auto& column : columns) {
            const std::string aliased = viewHelperAliased(p, column);
            memberColumns += viewHelperId(p) + "." + aliased + " AS " + aliased + ", ";
            // fromColum maps "p_x" to "p.x". It renames result columns and decides which select
            // keys are usable.
            fromColum[p + "_" + column] = p + "." + column;
        }
        // The main table's sidcol is matched against the sub-select's aliased didcol. The join
        // column itself reaches the result only if it is also listed as a parameter.
        joins += "LEFT JOIN " + sub + " ON " + tm + "." + viewHelperId(member->m_szSidcol()) +
                 " = " + viewHelperId(p) + "." + viewHelperAliased(p, d) + " ";
        columnCount += static_cast<int>(columns.size());
    }
    viewHelperDropTail(memberColumns, ", ");
    // Without member columns the main list is the last one before "FROM".
    if (memberColumns.empty()) viewHelperDropTail(mainColumns, ", ");
    std::string sql =
        "SELECT " + mainColumns + " " + memberColumns + " " + from + " " + joins + " ";

    if (selectkeys && !selectkeys->empty()) {
        std::string where = "where ";
        for (const auto& [key, value] : selectkeys->entries()) {
            std::string name = key;
            // Dots are removed, so key "p.x" becomes "p_x". As filled here, fromColum holds only
            // member columns, so a key that names a main column is ignored.
            std::erase(name, '.');
            if (fromColum.count(name) == 0) continue;
            where += viewHelperId(name) + "=? and ";
            // Binds are appended in the same order as the "?" marks, which is what positional
            // binding relies on.
            if (binds) binds->emplace_back(name, Value(value.stringValue()), kSQLKvText);
        }
        // "where " is 6 characters, so anything longer holds at least one condition. Erasing the
        // last 4 removes the final "and " and leaves a trailing space.
        if (where.size() > 6) {
            where.erase(where.size() - 4);
            sql += where;
        }
    }
    return sql;
}

int CDataSourceViewHelper::ExecsqlSelectString(const std::string& sql,
                                               std::shared_ptr<CDataSourceMessageOutputObj>& output,
                                               const ColumnNames& fromColum,
                                               const SQLKvList& binds) {
    output.reset();
    if (sql.empty()) return kDSNothingDone;
    int code = m_sqlhelper->prepareExecSQL(sql);
    // Binding happens only when there are values; a statement without "?" is run as prepared.
    if (code == 0 && !binds.empty()) code = m_sqlhelper->putField(binds);
    if (code != 0) {
        m_sqlhelper->finalizeStatement();
        return kDSNothingDone;
    }
    auto rows = CDataSourceMessageOutputObj::initWithArray();
    const int count = m_sqlhelper->getColumnCount();
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(count));
    for (int column = 0; column < count; ++column) {
        std::string name = m_sqlhelper->getColumnName(column);
        // Member columns such as "p_x" become "p.x"; main columns are not in the map and keep
        // their name.
        if (auto mapped = fromColum.find(name); mapped != fromColum.end()) name = mapped->second;
        names.push_back(std::move(name));
    }
    // selectRowContinue updates code on each step, so after the loop it holds the final step's
    // code for the check below.
    while (m_sqlhelper->selectRowContinue(code)) {
        ObjectArray<CDictionaryObj> cells;
        cells.reserve(names.size());
        for (int column = 0; column < count; ++column) {
            cells.push_back(CDictionaryObj::InitWithItemcode(
                names[static_cast<size_t>(column)], m_sqlhelper->getFieldNSString(column)));
        }
        rows->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
    }
    m_sqlhelper->finalizeStatement();
    // A clean run with no rows is treated as failure too, and output stays empty.
    if (code != kSQLiteDone || rows->arOutput()->empty()) return kDSNothingDone;
    output = std::move(rows);
    return kDSSuccess;
}
