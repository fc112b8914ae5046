// The statement builders of CSQLiteHelper: texts of insert, update, delete, replace and
// select from lists of items, binding by item type, and the select parser.

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <span>
#include <string_view>

#include "CNumber.h"
#include "CSQLiteHelper.h"

namespace {

// SQLite's keywords: a name equal to one of them is quoted.
// Sorted, for the binary search below.
constexpr std::string_view kSQLBuilderKeywords[] = {
    "ABORT",
    "ACTION",
    "ADD",
    "AFTER",
    "ALL",
    "ALTER",
    "ALWAYS",
    "ANALYZE",
    "AND",
    "AS",
    "ASC",
    "ATTACH",
    "AUTOINCREMENT",
    "BEFORE",
    "BEGIN",
    "BETWEEN",
    "BY",
    "CASCADE",
    "CASE",
    "CAST",
    "CHECK",
    "COLLATE",
    "COLUMN",
    "COMMIT",
    "CONFLICT",
    "CONSTRAINT",
    "CREATE",
    "CROSS",
    "CURRENT",
    "CURRENT_DATE",
    "CURRENT_TIME",
    "CURRENT_TIMESTAMP",
    "DATABASE",
    "DEFAULT",
    "DEFERRABLE",
    "DEFERRED",
    "DELETE",
    "DESC",
    "DETACH",
    "DISTINCT",
    "DO",
    "DROP",
    "EACH",
    "ELSE",
    "END",
    "ESCAPE",
    "EXCEPT",
    "EXCLUDE",
    "EXCLUSIVE",
    "EXISTS",
    "EXPLAIN",
    "FAIL",
    "FILTER",
    "FIRST",
    "FOLLOWING",
    "FOR",
    "FOREIGN",
    "FROM",
    "FULL",
    "GENERATED",
    "GLOB",
    "GROUP",
    "GROUPS",
    "HAVING",
    "IF",
    "IGNORE",
    "IMMEDIATE",
    "IN",
    "INDEX",
    "INDEXED",
    "INITIALLY",
    "INNER",
    "INSERT",
    "INSTEAD",
    "INTERSECT",
    "INTO",
    "IS",
    "ISNULL",
    "JOIN",
    "KEY",
    "LAST",
    "LEFT",
    "LIKE",
    "LIMIT",
    "MATCH",
    "MATERIALIZED",
    "NATURAL",
    "NO",
    "NOT",
    "NOTHING",
    "NOTNULL",
    "NULL",
    "NULLS",
    "OF",
    "OFFSET",
    "ON",
    "OR",
    "ORDER",
    "OTHERS",
    "OUTER",
    "OVER",
    "PARTITION",
    "PLAN",
    "PRAGMA",
    "PRECEDING",
    "PRIMARY",
    "QUERY",
    "RAISE",
    "RANGE",
    "RECURSIVE",
    "REFERENCES",
    "REGEXP",
    "REINDEX",
    "RELEASE",
    "RENAME",
    "REPLACE",
    "RESTRICT",
    "RETURNING",
    "RIGHT",
    "ROLLBACK",
    "ROW",
    "ROWS",
    "SAVEPOINT",
    "SELECT",
    "SET",
    "TABLE",
    "TEMP",
    "TEMPORARY",
    "THEN",
    "TIES",
    "TO",
    "TRANSACTION",
    "TRIGGER",
    "UNBOUNDED",
    "UNION",
    "UNIQUE",
    "UPDATE",
    "USING",
    "VACUUM",
    "VALUES",
    "VIEW",
    "VIRTUAL",
    "WHEN",
    "WHERE",
    "WINDOW",
    "WITH",
    "WITHOUT",
};
// The table must stay sorted, because std::binary_search on an unsorted table would miss keywords
// without any error; this check stops the build if an entry is added out of order.
static_assert(std::is_sorted(std::begin(kSQLBuilderKeywords), std::end(kSQLBuilderKeywords)));

// Compares without regard to case by upper-casing into a fixed buffer. Names longer than 17
// characters return false at once: no keyword is longer (CURRENT_TIMESTAMP has 17), and the test
// keeps the copy inside the 18-byte buffer. For example, "order" becomes "ORDER", is found, and so
// gets quoted.
bool sqlBuilderIsKeyword(std::string_view name) {
    if (name.size() > 17) return false;
    char upper[18];
    for (size_t i = 0; i < name.size(); ++i) {
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    }
    std::string_view key(upper, name.size());
    return std::binary_search(std::begin(kSQLBuilderKeywords), std::end(kSQLBuilderKeywords), key);
}

// Table and column names go through here. "user_id" is written bare, while "group" (a keyword) and
// "my col" (not a plain identifier) come out double-quoted.
void sqlBuilderAppendName(std::string& out, std::string_view name) {
    if (CSQLiteHelper::isPlainIdentifier(name) && !sqlBuilderIsKeyword(name)) {
        out.append(name);
    } else {
        out += CSQLiteHelper::quoteIdentifier(name);
    }
}

void sqlBuilderDropLast(std::string& text, size_t count) {
    // The std::min lets a count larger than the text empty it, so the erase position can never
    // pass the end.
    text.erase(text.size() - std::min(count, text.size()));
}

// An empty text, or one made only of blanks, gives an empty string.
std::string sqlBuilderTrim(std::string_view text) {
    const char* blanks = " \t\r\n\f\v";
    size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(blanks);
    return std::string(text.substr(begin, end - begin + 1));
}

// Splits at every separator and keeps empty pieces: "a,,b" gives "a", "", "b", and "" gives one
// empty piece. Brackets and quotes are not taken into account, so a comma inside a function call
// also splits.
std::vector<std::string> sqlBuilderSplit(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// The keywords the select parser looks for, each with the blanks around it, as the regular
// expression \s*word\s* (or \s*first\s*second\s*) would match them. Matched by hand: a
// backtracking regex engine recurses once per blank, and a select text with a long run of
// blanks overflowed the stack.
enum SqlBuilderPattern {
    kPatternSelect,
    kPatternFrom,
    kPatternAs,
    kPatternDot,
    kPatternWhere,
    kPatternOrderBy,
    kPatternLeftJoin
};

// The same six characters that \s and std::isspace match in the C locale.
bool sqlBuilderIsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The end of \s*words[0]\s*words[1]...\s* matched at `at`, or npos. Blanks are taken
// greedily and given back one at a time while the next word does not match, as a
// backtracking regex would; the recursion is one level per word.
size_t sqlBuilderMatchWords(std::string_view text, size_t at,
                            std::span<const std::string_view> words) {
    size_t end = at;
    while (end < text.size() && sqlBuilderIsBlank(text[end])) ++end;
    if (words.empty()) return end;
    const std::string_view word = words.front();
    // Tries the word after all the blanks first, then one blank earlier, and so on back to `at`.
    // For "  from x" at 0, blanks run to 2, "from " matches at 2, and the recursion returns 7,
    // just before "x".
    for (size_t start = end + 1; start-- > at;) {
        if (text.substr(start).starts_with(word)) {
            // The last recursion, with no words left, still eats the blanks after the final word,
            // as the trailing \s* would.
            size_t matched = sqlBuilderMatchWords(text, start + word.size(), words.subspan(1));
            if (matched != std::string_view::npos) return matched;
        }
    }
    return std::string_view::npos;
}

// The words of each pattern; a select takes "distinct " after it when it can.
constexpr std::string_view kSqlBuilderSelectDistinct[] = {"select ", "distinct "};
constexpr std::string_view kSqlBuilderSelect[] = {"select "};
constexpr std::string_view kSqlBuilderFrom[] = {"from "};
constexpr std::string_view kSqlBuilderAs[] = {" as "};
constexpr std::string_view kSqlBuilderDot[] = {"."};
constexpr std::string_view kSqlBuilderWhere[] = {" where "};
constexpr std::string_view kSqlBuilderOrderBy[] = {"order ", "by "};
constexpr std::string_view kSqlBuilderLeftJoin[] = {" left ", "join "};

size_t sqlBuilderMatchAt(std::string_view text, size_t at, SqlBuilderPattern pattern) {
    switch (pattern) {
        case kPatternSelect: {
            // "select distinct " is tried first, so DISTINCT is consumed with the verb and never
            // ends up in the column text.
            const size_t end = sqlBuilderMatchWords(text, at, kSqlBuilderSelectDistinct);
            return end != std::string_view::npos
                       ? end
                       : sqlBuilderMatchWords(text, at, kSqlBuilderSelect);
        }
        case kPatternFrom:
            return sqlBuilderMatchWords(text, at, kSqlBuilderFrom);
        case kPatternAs:
            return sqlBuilderMatchWords(text, at, kSqlBuilderAs);
        case kPatternDot:
            return sqlBuilderMatchWords(text, at, kSqlBuilderDot);
        case kPatternWhere:
            return sqlBuilderMatchWords(text, at, kSqlBuilderWhere);
        case kPatternOrderBy:
            return sqlBuilderMatchWords(text, at, kSqlBuilderOrderBy);
        case kPatternLeftJoin:
            return sqlBuilderMatchWords(text, at, kSqlBuilderLeftJoin);
    }
    // Reached only for a value outside the enum.
    return std::string_view::npos;
}

// Positions (start, end) of every match of a pattern, left to right, each search beginning
// where the previous match ended.
std::vector<std::pair<size_t, size_t>> sqlBuilderMatches(std::string_view text,
                                                         SqlBuilderPattern pattern) {
    std::vector<std::pair<size_t, size_t>> found;
    size_t at = 0;
    while (at < text.size()) {
        // Each pattern has at least one non-empty word, so a match always ends past `at`, and the
        // loop moves forward after every match.
        const size_t end = sqlBuilderMatchAt(text, at, pattern);
        if (end != std::string_view::npos) {
            found.emplace_back(at, end);
            // Searching again from the match end keeps the matches from overlapping.
            at = end;
            continue;
        }
        // A match starting later in the same run of blanks, or on the word right after it,
        // would have had the same words to try.
        while (at < text.size() && sqlBuilderIsBlank(text[at])) ++at;
        // Also steps over the non-blank character that failed, so the search never stays in one
        // place.
        ++at;
    }
    return found;
}

// The table names of a from-list; empty when a piece holds more than one alias.
std::vector<std::string> sqlBuilderParseTables(const std::string& text) {
    std::vector<std::string> tables;
    for (const std::string& rawPiece : sqlBuilderSplit(text, ',')) {
        std::string piece = sqlBuilderTrim(rawPiece);
        // For "a left join b on a.id=b.id" the tables are "a", which is the text before the first
        // join, and "b", which runs from that join's end up to " on".
        auto joins = sqlBuilderMatches(piece, kPatternLeftJoin);
        if (!joins.empty()) {
            tables.push_back(sqlBuilderTrim(std::string_view(piece).substr(0, joins[0].first)));
            for (size_t i = 0; i < joins.size(); ++i) {
                size_t start = joins[i].second;
                // A plain search for the literal " on". When it is not found, the table runs to
                // the next join, or to the end of the piece.
                size_t end = piece.find(" on", start);
                if (end == std::string::npos) {
                    end = i + 1 < joins.size() ? joins[i + 1].first : piece.size();
                }
                tables.push_back(
                    sqlBuilderTrim(std::string_view(piece).substr(start, end - start)));
            }
            continue;
        }
        auto aliases = sqlBuilderMatches(piece, kPatternAs);
        // A single " as " gives the text after it: "users as u" yields "u". A piece without one is
        // kept whole, so "users u" stays "users u".
        if (aliases.size() == 1) {
            tables.push_back(sqlBuilderTrim(std::string_view(piece).substr(aliases[0].second)));
        } else if (aliases.size() > 1) {
            // An empty result ends the whole list; parseSelectSQL takes that as a cue to cut the
            // table part elsewhere.
            return {};
        } else {
            tables.push_back(piece);
        }
    }
    return tables;
}

// The value text of one item in a replace text.
void sqlBuilderAppendValueText(std::string& out, const CSQLKv& item) {
    // Writes values into the statement text itself instead of placeholders. Only mergeRelpace uses
    // it.
    const Value& value = item.idValue();
    switch (item.SQLkvVarType()) {
        case kSQLKvInt:
        case kSQLKvDouble:
            // Numbers and strings are both written through stringValue, without quotes.
            if (value.isNumber() || value.isString()) out += value.stringValue();
            break;
        case kSQLKvText: {
            out += '\'';
            // A nil text is written as the empty literal ''.
            std::string text = value.isNil() ? std::string() : value.stringValue();
            for (char c : text) {
                // A quote inside the text is doubled so the text stays one literal.
                if (c == '\'') out += '\'';
                out += c;
            }
            out += '\'';
            break;
        }
        case kSQLKvDate:
            // A date is written as the number text of its seconds.
            if (const Date* date = value.date()) out += Value(date->seconds).stringValue();
            break;
        // GUID, data, array and dictionary items, and unknown types, add no text here.
        default:
            break;
    }
}

// A bound value's place in a statement text.
void sqlBuilderAppendPlaceholder(std::string& out, const CSQLKv&) {
    // The item is not used: each item gets one positional '?', and bindItem fills them by number
    // in the order of the list.
    out += '?';
}

// Every item's name followed by `follow`, the names parted by `separator`. With no items the
// separator's length is still dropped from the end; the prepare forms never run such a text.
void sqlBuilderAppendNames(std::string& out, const SQLKvList& kv, std::string_view follow,
                           std::string_view separator) {
    for (const CSQLKv& item : kv) {
        sqlBuilderAppendName(out, item.szKey());
        out += follow;
        out += separator;
    }
    // For names a and b with follow "=?" and separator " and ", the loop builds "a=? and b=? and
    // ", and dropping five characters leaves "a=? and b=?".
    sqlBuilderDropLast(out, separator.size());
}

// "<verb><table><namesOpen>a,b<valuesOpen>x,y)": the insert and replace statements, which
// differ in their verb, their spacing round the brackets and how each value is written.
std::string sqlBuilderRowSQL(std::string_view verb, std::string_view table, const SQLKvList& kv,
                             std::string_view namesOpen, std::string_view valuesOpen,
                             void (*appendValue)(std::string&, const CSQLKv&)) {
    std::string sql(verb);
    // Only a guess at the final size; it affects how often memory is allocated, not the text.
    sql.reserve(sql.size() + table.size() + kv.size() * 16 + 16);
    sqlBuilderAppendName(sql, table);
    sql += namesOpen;
    sqlBuilderAppendNames(sql, kv, "", ",");
    sql += valuesOpen;
    for (const CSQLKv& item : kv) {
        appendValue(sql, item);
        sql += ',';
    }
    // Drops the comma after the last value. For insert into t with items a and b the result is
    // "insert into t(a,b)values(?,?)".
    sqlBuilderDropLast(sql, 1);
    sql += ')';
    return sql;
}

}  // namespace

// ---- Identifiers ----

bool CSQLiteHelper::isPlainIdentifier(std::string_view name) {
    if (name.empty()) return false;
    auto c0 = static_cast<unsigned char>(name[0]);
    // The first character must be a letter or an underscore, so "1col" is not plain and gets
    // quoted.
    if (!(std::isalpha(c0) || c0 == '_')) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        // The u < 0x80 test also rejects bytes that a non-C locale would count as letters or
        // digits, including the first byte.
        return u < 0x80 && (std::isalnum(u) || u == '_');
    });
}

std::string CSQLiteHelper::quoteIdentifier(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 2);
    out += '"';
    for (char c : name) {
        // A quote inside the name is doubled, so a"b becomes "a""b" and stays one identifier. An
        // empty name gives "".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string CSQLiteHelper::sqlIdentifier(std::string_view name) {
    std::string out;
    sqlBuilderAppendName(out, name);
    return out;
}

// ---- Texts ----

std::string CSQLiteHelper::mergeInsertSQL(const std::string& table, const SQLKvList& kv,
                                          bool ignoreTag) {
    // Both forms differ only in the verb. The result never depends on the item values, which is
    // why builtText can reuse it by names alone.
    return sqlBuilderRowSQL(ignoreTag ? "insert or ignore into " : "insert into ", table, kv, "(",
                            ")values(", sqlBuilderAppendPlaceholder);
}

std::string CSQLiteHelper::mergeInsertSQL(const std::string& table, const SQLKvList& kv) {
    return mergeInsertSQL(table, kv, false);
}

std::string CSQLiteHelper::mergeInsertOrIgnoreSQL(const std::string& table, const SQLKvList& kv) {
    return mergeInsertSQL(table, kv, true);
}

std::string CSQLiteHelper::mergeUpdateSQL(const std::string& table, const SQLKvList& valueKv,
                                          const SQLKvList& conditionKv) {
    // With value x and condition id this builds "update t set x=? where id=?". The value
    // placeholders come before the condition ones, which matches the numbering in
    // prepareWithItems.
    std::string sql = "update ";
    sqlBuilderAppendName(sql, table);
    sql += " set ";
    sqlBuilderAppendNames(sql, valueKv, "=?", ",");
    sql += " where ";
    sqlBuilderAppendNames(sql, conditionKv, "=?", " and ");
    return sql;
}

std::string CSQLiteHelper::mergeDeleteSQL(const std::string& table, const SQLKvList& kv) {
    std::string sql = "delete from ";
    sqlBuilderAppendName(sql, table);
    // With no items there is no where clause, so the text deletes every row of the table;
    // runDelete(table) relies on this.
    if (kv.empty()) return sql;
    sql += " where ";
    sqlBuilderAppendNames(sql, kv, "=?", " and ");
    return sql;
}

std::string CSQLiteHelper::mergeRelpace(const std::string& table, const SQLKvList& kv) {
    // Unlike the other row texts, this one carries literal values; the kBuiltReplace case of
    // builtText builds the same shape with placeholders.
    return sqlBuilderRowSQL("replace into ", table, kv, " (", ") values (",
                            sqlBuilderAppendValueText);
}

std::string CSQLiteHelper::mergeSelectSQL(const std::vector<std::string>& tables,
                                          const std::vector<std::string>& columns,
                                          const std::string& condition) {
    // Tables, columns and the condition are copied as given, with no quoting. Tables {"a"},
    // columns {"x","y"} and condition "x>1" give "select x,y from a  where x>1".
    std::string sql = "select ";
    if (!columns.empty()) {
        for (const std::string& column : columns) {
            sql += column;
            sql += ',';
        }
        sqlBuilderDropLast(sql, 1);
    } else {
        // With no columns the text is "select  * "; the extra blanks do not change the statement.
        sql += " * ";
    }
    // With no tables there is no from clause at all.
    if (tables.size() == 1) {
        sql += " from " + tables[0] + " ";
    } else if (tables.size() > 1) {
        sql += " from ";
        for (const std::string& table : tables) sql += table + ",";
        sqlBuilderDropLast(sql, 1);
    }
    if (!condition.empty()) sql += " where " + condition;
    return sql;
}

// ---- Binding ----

int CSQLiteHelper::bindItem(const CSQLKv& item, int param) {
    uint32_t type = item.SQLkvVarType();
    // A type outside 1 to 8 binds nothing and still returns SQLITE_OK, so the remaining items go
    // on being bound.
    if (type < kSQLKvInt || type > kSQLKvDictionary) return SQLITE_OK;  // left unbound
    const Value* valuePointer = &item.idValue();
    // A boxed number binds as the number it holds.
    Value unboxed;
    if (valuePointer->isObject()) {
        if (auto number = valuePointer->objectAs<CNumber>()) {
            unboxed = number->number();
            valuePointer = &unboxed;
        }
    }
    const Value& value = *valuePointer;
    // Checked after unboxing, so a nil value binds NULL whatever its declared type.
    if (value.isNil()) return putFieldNull(param);
    switch (type) {
        case kSQLKvInt:
            return putFieldInt(value.intValue(), param);
        case kSQLKvDouble:
            return putFieldDouble(value.doubleValue(), param);
        case kSQLKvText:
            if (const std::string* text = value.string()) return putFieldNSString(*text, param);
            // A number in a text item is bound as its text; any other non-string value is refused.
            if (value.isNumber()) return putFieldNSString(value.stringValue(), param);
            return kSQLiteBadValue;
        case kSQLKvGUID:
            if (auto guid = CSQLKv::guidOfValue(value)) return putFieldGUID(*guid, param);
            return kSQLiteBadValue;
        case kSQLKvDate:
            if (const Date* date = value.date()) return putFieldNSDate(*date, param);
            return kSQLiteBadValue;
        case kSQLKvData:
            if (const Data* data = value.data()) return putFieldNSData(*data, param);
            return kSQLiteBadValue;
        // Only array and dictionary items get here, because the range test above rejects every
        // other type. Each is bound as the blob of its archive.
        default:
            if (auto archive = CSQLKv::archivedDataOfValue(value)) {
                return putFieldNSData(*archive, param);
            }
            return kSQLiteBadValue;
    }
}

// Binds the items as parameters 1 to n. It keeps going after a failure and returns the first
// failing code. Unlike prepareWithItems, it leaves the statement in place.
int CSQLiteHelper::putField(const SQLKvList& kv) {
    int first = SQLITE_OK;
    for (size_t i = 0; i < kv.size(); ++i) {
        int rc = bindItem(kv[i], static_cast<int>(i + 1));
        if (rc != SQLITE_OK && first == SQLITE_OK) first = rc;
    }
    return first;
}

int CSQLiteHelper::prepareWithItems(const std::string& sql, const SQLKvList& first,
                                    const SQLKvList* second) {
    int rc = prepareExecSQL(sql);
    if (rc != SQLITE_OK) return rc;
    int param = 1;
    // Numbering carries over between the lists: with two value items and one condition item, the
    // condition item takes parameter 3.
    for (const SQLKvList* list : {&first, second}) {
        if (list == nullptr) continue;
        for (const CSQLKv& item : *list) {
            rc = bindItem(item, param++);
            if (rc != SQLITE_OK) {
                // A row that cannot be bound whole is not run with NULL in its place: the
                // following step reports misuse.
                finalizeStatement();
                return rc;
            }
        }
    }
    return SQLITE_OK;
}

const std::string& CSQLiteHelper::builtText(BuiltKind kind, const std::string& table,
                                            const SQLKvList& kv, const SQLKvList* conditionKv) {
    // There is one cache entry per kind. The returned reference points into that entry, and stays
    // valid until builtText rebuilds the same kind.
    BuiltText& built = m_builtTexts[kind];
    const size_t count = kv.size() + (conditionKv ? conditionKv->size() : 0);
    auto nameAt = [&](size_t i) -> const std::string& {
        return i < kv.size() ? kv[i].szKey() : (*conditionKv)[i - kv.size()].szKey();
    };
    auto builtFromTheseNames = [&] {
        if (built.sql.empty() || built.table != table || built.valueCount != kv.size() ||
            built.names.size() != count) {
            return false;
        }
        for (size_t i = 0; i < count; ++i) {
            if (built.names[i] != nameAt(i)) return false;
        }
        return true;
    };
    if (builtFromTheseNames()) return built.sql;

    // Emptied first, so that a build that throws leaves nothing to match.
    built.sql.clear();
    std::string sql;
    switch (kind) {
        case kBuiltInsert:
        case kBuiltInsertOrIgnore:
            sql = mergeInsertSQL(table, kv, kind == kBuiltInsertOrIgnore);
            break;
        case kBuiltUpdate:
            // An absent condition list builds as an empty one. prepareUpdate never gets here
            // without conditions.
            sql = mergeUpdateSQL(table, kv, conditionKv ? *conditionKv : SQLKvList{});
            break;
        case kBuiltDelete:
            sql = mergeDeleteSQL(table, kv);
            break;
        case kBuiltReplace:
            // The same statement as the replace text, with the values bound instead of written.
            sql = sqlBuilderRowSQL("replace into ", table, kv, " (", ") values (",
                                   sqlBuilderAppendPlaceholder);
            break;
        case kBuiltKinds:
            break;
    }
    built.table = table;
    built.valueCount = kv.size();
    // Resizing keeps the vector's storage, so rebuilding for the same number of names does not
    // reallocate.
    built.names.resize(count);
    for (size_t i = 0; i < count; ++i) built.names[i] = nameAt(i);
    built.sql = std::move(sql);
    return built.sql;
}

int CSQLiteHelper::prepareRow(const std::string& sql, const SQLKvList& kv) {
    // An empty list prepares nothing. It finalizes the current statement first, so no statement
    // from an earlier call is left for runSQL to run.
    if (kv.empty()) {
        finalizeStatement();
        return kSQLiteNoItems;
    }
    return prepareWithItems(sql, kv, nullptr);
}

// ---- Prepare and run forms ----

int CSQLiteHelper::prepareInsert(const std::string& table, const SQLKvList& kv) {
    return prepareRow(builtText(kBuiltInsert, table, kv), kv);
}

int CSQLiteHelper::prepareInsertOrIgnore(const std::string& table, const SQLKvList& kv) {
    return prepareRow(builtText(kBuiltInsertOrIgnore, table, kv), kv);
}

bool CSQLiteHelper::runInsert(const std::string& table, const SQLKvList& kv) {
    // The prepare code is not returned; only runSQL's result is.
    prepareInsert(table, kv);
    return runSQL();
}

bool CSQLiteHelper::runInsertOrIgnore(const std::string& table, const SQLKvList& kv) {
    prepareInsertOrIgnore(table, kv);
    return runSQL();
}

int CSQLiteHelper::prepareUpdate(const std::string& table, const SQLKvList& valueKv,
                                 const SQLKvList& conditionKv) {
    if (valueKv.empty() || conditionKv.empty()) {
        finalizeStatement();
        return kSQLiteNoItems;
    }
    return prepareWithItems(builtText(kBuiltUpdate, table, valueKv, &conditionKv), valueKv,
                            &conditionKv);
}

bool CSQLiteHelper::runUpdate(const std::string& table, const SQLKvList& valueKv,
                              const SQLKvList& conditionKv) {
    prepareUpdate(table, valueKv, conditionKv);
    return runSQL();
}

int CSQLiteHelper::prepareDelete(const std::string& table, const SQLKvList& kv) {
    // There is no empty check here: an empty list deliberately prepares the delete-all text, with
    // nothing to bind.
    return prepareWithItems(builtText(kBuiltDelete, table, kv), kv, nullptr);
}

bool CSQLiteHelper::runDelete(const std::string& table, const SQLKvList& kv) {
    prepareDelete(table, kv);
    return runSQL();
}

bool CSQLiteHelper::runDelete(const std::string& table) {
    return runDelete(table, SQLKvList{});
}

int CSQLiteHelper::runDeleteCondition(const std::string& table, const std::string& condition) {
    // The table name is quoted when needed, but the condition is inserted as raw text.
    return immediateRunSQL("delete from " + sqlIdentifier(table) + " where " + condition);
}

int CSQLiteHelper::prepareReplace(const std::string& table, const SQLKvList& kv) {
    return prepareRow(builtText(kBuiltReplace, table, kv), kv);
}

bool CSQLiteHelper::runReplace(const std::string& table, const SQLKvList& kv) {
    prepareReplace(table, kv);
    return runSQL();
}

bool CSQLiteHelper::runUpdateOrInsertIgnore(const std::string& table, const SQLKvList& valueKv,
                                            const SQLKvList& conditionKv) {
    // The update's result is dropped, and the insert gets only the value items. Only the insert's
    // result is returned.
    runUpdate(table, valueKv, conditionKv);
    return runInsertOrIgnore(table, valueKv);
}

int CSQLiteHelper::prepareSelect(const std::vector<std::string>& tables,
                                 const std::vector<std::string>& columns,
                                 const std::string& condition) {
    return prepareExecSQL(mergeSelectSQL(tables, columns, condition));
}

bool CSQLiteHelper::selectTable(const std::vector<std::string>& tables,
                                const std::vector<std::string>& columns,
                                const std::string& condition,
                                const std::function<void(bool& stop)>& callback) {
    return selectTable(mergeSelectSQL(tables, columns, condition), callback);
}

// ---- Parser ----

bool CSQLiteHelper::parseSelectSQL(
    const std::string& sql,
    const std::function<void(const std::vector<std::string>&, const std::vector<std::string>&)>&
        complete) {
    auto selects = sqlBuilderMatches(sql, kPatternSelect);
    // A select with leading blanks still matches at 0, because the blanks are part of the match;
    // anything else before the verb fails.
    if (selects.empty() || selects[0].first != 0) return false;
    std::string rest = sql.substr(selects[0].second);

    auto froms = sqlBuilderMatches(rest, kPatternFrom);
    if (froms.empty()) return false;
    // The last "from " match splits the text: column text before it, table text after it.
    std::string columnPart = rest.substr(0, froms.back().first);
    std::string tail = rest.substr(froms.back().second);

    std::vector<std::string> columns;
    // For "select * from t", the select match ends at 7 and rest is "* from t". The from match
    // starts at the blank, so columnPart is exactly "*" and tail is "t".
    if (columnPart == "*") {
        columns.push_back("*");
    } else {
        for (const std::string& piece : sqlBuilderSplit(columnPart, ',')) {
            // A column is named by the text after its last " as " ("u.name as n" gives "n"), else
            // by the text after its last dot ("u.name" gives "name"), else by the whole trimmed
            // piece.
            auto as = sqlBuilderMatches(piece, kPatternAs);
            if (!as.empty()) {
                columns.push_back(sqlBuilderTrim(std::string_view(piece).substr(as.back().second)));
                continue;
            }
            auto dots = sqlBuilderMatches(piece, kPatternDot);
            if (!dots.empty()) {
                columns.push_back(
                    sqlBuilderTrim(std::string_view(piece).substr(dots.back().second)));
                continue;
            }
            columns.push_back(sqlBuilderTrim(piece));
        }
    }

    std::vector<std::string> tables;
    auto wheres = sqlBuilderMatches(tail, kPatternWhere);
    // The table text is cut before the last " where ", then before the last "order by", then taken
    // whole. sqlBuilderParseTables returns an empty list only when a piece has more than one
    // alias, and that moves the search on to the next cut.
    if (!wheres.empty()) tables = sqlBuilderParseTables(tail.substr(0, wheres.back().first));
    if (tables.empty()) {
        auto orders = sqlBuilderMatches(tail, kPatternOrderBy);
        if (!orders.empty()) tables = sqlBuilderParseTables(tail.substr(0, orders.back().first));
    }
    if (tables.empty()) tables = sqlBuilderParseTables(tail);
    // The last fallback is the whole trimmed tail as a single table.
    if (tables.empty()) tables.push_back(sqlBuilderTrim(tail));

    // Returns true once the text has parsed, whether or not a callback was given.
    if (complete) complete(columns, tables);
    return true;
}
