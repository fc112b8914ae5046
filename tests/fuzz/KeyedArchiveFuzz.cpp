// Keyed archives from files (cached data objects and settings): a corrupt or foreign archive
// reads as nil, and whatever reads archives again.

#include "CDataObj.h"
#include "CDictionaryObj.h"
#include "CMessageInstanceObj.h"
#include "CUserinfoObj.h"
#include "CWorkflowObj.h"
#include "FuzzTarget.h"
#include "KeyedArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A nil root is the only refusal this target accepts. Any non-nil root must hold only UTF-8
    // texts and must survive being archived and read again.
    const Value root = KeyedUnarchiver::unarchiveObjectWithData(fuzzData(data, size));
    if (root.isNil()) return 0;
    if (!textsAreUTF8(root)) fuzzFault("read a text that is not UTF-8");
    // The round trip checks only that the second read is not nil, not that it equals the first.
    // Archiving must therefore accept every value the unarchiver can produce.
    if (KeyedUnarchiver::unarchiveObjectWithData(KeyedArchiver::archivedData(root)).isNil())
        fuzzFault("archived root does not read back");
    return 0;
}

// The seeds archive one object of each custom class plus a mixed container. Mutations then start
// from archives holding nested object arrays, dates, data and scalars.
std::vector<FuzzSeed> fuzzSeeds() {
    auto item = CDataObj::initWithItemkey("schema", "value");
    item->setItemstream(Data{1, 2, 3});
    // The inner item has no value (std::nullopt), so the absent-value case is also in the corpus.
    item->setItembackup(ObjectArray<CDataObj>{CDataObj::initWithItemkey("inner", std::nullopt)});
    auto field = CDictionaryObj::InitWithItemcode("code", "名称");
    field->setArBackupfield(
        ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("a", "b")});
    return {
        {"data-object", KeyedArchiver::archivedData(Value(item))},
        {"dictionary-object", KeyedArchiver::archivedData(Value(field))},
        {"workflow", KeyedArchiver::archivedData(Value(std::make_shared<CWorkflowObj>()))},
        {"message", KeyedArchiver::archivedData(Value(std::make_shared<CMessageInstanceObj>()))},
        {"userinfo", KeyedArchiver::archivedData(Value(std::make_shared<CUserinfoObj>()))},
        {"containers",
         KeyedArchiver::archivedData(Array{Dictionary{{"when", Date{1373000000}}, {"n", 7}},
                                           Value(item), "text", Data{9, 8}, 2.5, true})},
    };
}
