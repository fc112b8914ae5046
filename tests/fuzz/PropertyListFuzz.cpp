// Property lists from files (configuration, caches), in XML or binary form: whatever reads
// is written back as XML, which reads again.

#include "FuzzTarget.h"
#include "KeyedArchive.h"
#include "PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Value value = PropertyList::parse(fuzzData(data, size));
    if (value.isNil()) return 0;
    if (!textsAreUTF8(value)) fuzzFault("read a text that is not UTF-8");
    const Data xml = PropertyList::toXML(value);
    if (!xml.empty() && PropertyList::parse(xml).isNil()) fuzzFault("written plist does not read");
    return 0;
}

std::vector<FuzzSeed> fuzzSeeds() {
    const Dictionary config{
        {"server", "127.0.0.1"},
        {"port", 9100},
        {"ratio", 0.75},
        {"remember", true},
        {"updated", Date{1373000000.5}},
        {"key", Data{0x00, 0x01, 0xFE, 0xFF}},
        {"menus", Array{"表单", "通讯录", Array{}, Dictionary{}}},
        {"nested", Dictionary{{"level", Dictionary{{"deep", -1}}}}},
    };
    // Binary property lists are what keyed archives are stored as.
    return {{"xml-config", PropertyList::toXML(config)},
            {"xml-array", PropertyList::toXML(Array{1, "two", 3.0})},
            {"binary-archive", KeyedArchiver::archivedData(config)}};
}
