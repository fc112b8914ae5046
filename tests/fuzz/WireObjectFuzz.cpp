// The data objects of the gateway protocol, alone in their envelope or in a list, as replies
// carry them. The first byte picks the class and the form; the rest is the wire. What reads
// is written back by the classes that have a writer.

#include <string_view>

#include "CAccountObj.h"
#include "CCertificateObj.h"
#include "CContactObj.h"
#include "CDataFileObj.h"
#include "CDataObj.h"
#include "CDataSourceMessageOutputObj.h"
#include "CDatasourceObj.h"
#include "CDictionaryObj.h"
#include "CDirectoryObj.h"
#include "CEnterpriseObj.h"
#include "CEnterpriseServerObj.h"
#include "CFieldObj.h"
#include "CFschunksObj.h"
#include "CFsfilesObj.h"
#include "CInfoFileObj.h"
#include "CInfoNotiCommentObj.h"
#include "CInfoNotiDetailObj.h"
#include "CInfoNotiObj.h"
#include "CMessageInstanceObj.h"
#include "CRegisterObj.h"
#include "CRowObj.h"
#include "CUpdateSoftwareObj.h"
#include "CUserRegisterObj.h"
#include "CUserinfoObj.h"
#include "CWorkflowMessageObj.h"
#include "CWorkflowObj.h"
#include "CWorkflowPackageObj.h"
#include "CWorkflowStepObj.h"
#include "FuzzTarget.h"
#include "ProtocolReply.h"
#include "WireSamples.h"

namespace {

// One entry per protocol class, holding a reader and a sample writer as plain function pointers.
// This lets classes of different types share one constexpr table.
struct WireClass {
    const char* name;
    void (*read)(CProtocolStream& stream, bool list);
    void (*sample)(CProtocolStream& stream, bool list);
};

// Writes back what was read, but only for classes where T::writeObj is callable. The requires
// expression drops the body at compile time for the rest. The output stream is discarded, so only
// that writing completes matters.
template <typename T>
void writeBack(const Value& read) {
    if constexpr (requires(CProtocolStream & s, const std::shared_ptr<T>& item) {
                      T::writeObj(s, item);
                  }) {
        CProtocolStream out;
        // The read value is tried both as a single object and as a list, so whichever form the
        // reader produced gets written.
        if (auto item = read.objectAs<T>()) T::writeObj(out, item);
        if (auto items = protocolreply::objects<T>(read))
            for (const auto& item : *items) T::writeObj(out, item);
    }
}

template <typename T>
void readAs(CProtocolStream& stream, bool list) {
    Value read;
    // The gateway service's reply reader refuses what throws, as a read failure.
    try {
        if (list)
            protocolreply::readObjects<T>(stream, read);
        else
            protocolreply::readObject<T>(stream, read);
    } catch (const std::exception&) {
        // A thrown read ends the case without any write-back.
        return;
    }
    writeBack<T>(read);
}

template <typename T>
void sampleOf(CProtocolStream& stream, bool list) {
    list ? wiresample::list<T>(stream) : wiresample::object<T>(stream);
}

template <typename T>
constexpr WireClass wireClass(const char* name) {
    return {name, &readAs<T>, &sampleOf<T>};
}

// The order of this table fixes what byte 0 selects in inputs and seeds. Reordering or inserting
// entries changes which class existing corpus entries reach.
constexpr WireClass kClasses[] = {
    wireClass<CAccountObj>("CAccountObj"),
    wireClass<CCertificateObj>("CCertificateObj"),
    wireClass<CContactObj>("CContactObj"),
    wireClass<CDataFileObj>("CDataFileObj"),
    wireClass<CDataObj>("CDataObj"),
    wireClass<CDataSourceMessageOutputObj>("CDataSourceMessageOutputObj"),
    wireClass<CDatasourceObj>("CDatasourceObj"),
    wireClass<CDictionaryObj>("CDictionaryObj"),
    wireClass<CDirectoryObj>("CDirectoryObj"),
    wireClass<CEnterpriseObj>("CEnterpriseObj"),
    wireClass<CEnterpriseServerObj>("CEnterpriseServerObj"),
    wireClass<CFieldObj>("CFieldObj"),
    wireClass<CFschunksObj>("CFschunksObj"),
    wireClass<CFsfilesObj>("CFsfilesObj"),
    wireClass<CInfoFileObj>("CInfoFileObj"),
    wireClass<CInfoNotiCommentObj>("CInfoNotiCommentObj"),
    wireClass<CInfoNotiDetailObj>("CInfoNotiDetailObj"),
    wireClass<CInfoNotiObj>("CInfoNotiObj"),
    wireClass<CMessageInstanceObj>("CMessageInstanceObj"),
    wireClass<CRegisterObj>("CRegisterObj"),
    wireClass<CRowObj>("CRowObj"),
    wireClass<CUpdateSoftwareObj>("CUpdateSoftwareObj"),
    wireClass<CUserRegisterObj>("CUserRegisterObj"),
    wireClass<CUserinfoObj>("CUserinfoObj"),
    wireClass<CWorkflowMessageObj>("CWorkflowMessageObj"),
    wireClass<CWorkflowObj>("CWorkflowObj"),
    wireClass<CWorkflowPackageObj>("CWorkflowPackageObj"),
    wireClass<CWorkflowStepObj>("CWorkflowStepObj"),
};
constexpr size_t kClassCount = std::size(kClasses);

}  // namespace

// Byte 0: the class (modulo the count) and, in the form of a list when byte 0 / count is odd.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // With the 28 classes here, byte 43 picks 43 % 28 = 15, CInfoNotiCommentObj. Since 43 / 28 = 1
    // is odd, it is read as a list.
    const WireClass& wire = kClasses[data[0] % kClassCount];
    // The stream holds every byte after the selector. A one-byte input gives an empty stream.
    CProtocolStream stream(Data(data + 1, data + size));
    wire.read(stream, (data[0] / kClassCount) % 2 == 1);
    return 0;
}

std::vector<FuzzSeed> fuzzSeeds() {
    std::vector<FuzzSeed> seeds;
    for (size_t index = 0; index < kClassCount; ++index) {
        for (bool list : {false, true}) {
            CProtocolStream stream;
            // The selector is index for a single object and index + count for a list. For example,
            // CDataObj at index 4 gets 4 and 32, and the target decodes these back to the same
            // choice.
            stream.writeChar(int8_t(index + (list ? kClassCount : 0)));
            kClasses[index].sample(stream, list);
            seeds.push_back(
                {std::string(kClasses[index].name) + (list ? "-list" : ""), stream.data()});
        }
    }
    // Items nested in items, as back-up lists carry them.
    auto inner = CDataObj::initWithItemkey("inner", "1");
    // The same inner item sits twice in the outer's back-up list and again at the top level, so
    // the wire carries repeated nested objects.
    auto outer = CDataObj::initWithItemkey("outer", "2");
    outer->setItembackup(ObjectArray<CDataObj>{inner, inner});
    auto field = CDictionaryObj::InitWithItemcode("code", "name");
    field->setArBackupfield(
        ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("a", "b")});
    // The list selector is found by matching the class name against the table, so these seeds
    // follow any reordering. An unknown name writes no selector at all.
    const auto listOf = [](std::string_view name) {
        CProtocolStream stream;
        for (size_t index = 0; index < kClassCount; ++index)
            if (kClasses[index].name == name) stream.writeChar(int8_t(index + kClassCount));
        return stream;
    };
    CProtocolStream items = listOf("CDataObj");
    CDataObj::writeObjs(items, ObjectArray<CDataObj>{outer, inner});
    seeds.push_back({"CDataObj-nested", items.data()});
    CProtocolStream fields = listOf("CDictionaryObj");
    // The same field is written twice, a duplicate entry with its own nested back-up list.
    CDictionaryObj::writeObjs(fields, ObjectArray<CDictionaryObj>{field, field});
    seeds.push_back({"CDictionaryObj-nested", fields.data()});
    return seeds;
}
