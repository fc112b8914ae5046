// Select texts that data-source and form definitions carry, taken apart into columns and
// tables before they map rows onto objects.

#include "CSQLiteHelper.h"
#include "FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string sql(reinterpret_cast<const char*>(data), size);
    size_t seen = 0;
    // parseSelectSQL reports its split through the callback. seen only gives the callback's
    // arguments a use, and nothing about them is checked, so the run merely has to return.
    CSQLiteHelper::parseSelectSQL(sql, [&](const auto& columns, const auto& tables) {
        seen = columns.size() + tables.size();
    });
    (void)seen;
    return 0;
}

std::vector<FuzzSeed> fuzzSeeds() {
    // Seeds are produced by mergeSelectSQL from tables, columns and a condition. Mutations thus
    // start from a bare select, aliases, a where with order by, and a left join inside the table
    // text.
    const auto seed = [](std::string name, std::vector<std::string> tables,
                         std::vector<std::string> columns, std::string condition) {
        const std::string sql = CSQLiteHelper::mergeSelectSQL(tables, columns, condition);
        return FuzzSeed{std::move(name), Data(sql.begin(), sql.end())};
    };
    return {seed("star", {"t_form"}, {}, ""),
            seed("columns-where", {"t_form"}, {"formid", "title as name"}, "status = 1"),
            seed("aliases", {"t_form as f", "t_field as d"}, {"f.formid", "d.code as code"},
                 "f.formid = d.formid order by d.seq"),
            seed("left-join", {"t_form f left join t_field d on f.formid = d.formid"},
                 {"f.formid", "d.code"}, "")};
}
