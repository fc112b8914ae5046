/*
 * Builds a CUpdateSoftwareObj two ways: from the binary protocol stream, reading fields in a fixed
 * order, and from the REST JSON dictionary, key by key. Both build a fresh object and hand it out
 * only once it is complete.
 */
#include "CUpdateSoftwareObj.h"

#include "DateFormat.h"
#include "ModelFields.h"

void CUpdateSoftwareObj::readBody(CProtocolStream& stream,
                                  std::shared_ptr<CUpdateSoftwareObj>& output) {
    // Fields are read in wire order; moving one read shifts every later field. `output` is
    // assigned only after all reads.
    auto update = std::make_shared<CUpdateSoftwareObj>();
    update->m_updatesoftwareid = stream.readGUID();
    update->m_nClienttypeno = stream.readInt();
    update->m_szClienttypename = stream.readString();
    update->m_nVersionno = stream.readInt();
    update->m_szVersionmane = stream.readString();
    update->m_szUpdateurl = stream.readString();
    update->m_bEnforceupdate = stream.readChar();
    update->m_lastupdatetime = stream.readDateTime();
    update->m_nBuildno = stream.readInt();
    update->m_nVersionstatus = stream.readInt();
    CDictionaryObj::readObjs(stream, update->m_arBackupfield);
    output = std::move(update);
}

std::shared_ptr<CUpdateSoftwareObj> CUpdateSoftwareObj::dictionaryObjToProtocolObj(
    const Dictionary& dictionary) {
    auto update = std::make_shared<CUpdateSoftwareObj>();
    // `take` sees the key's value, or nil for a missing key; a key that holds the null
    // object is passed over, so its field keeps what it had.
    auto with = [&dictionary](const char* key, auto take) {
        const Value* value = dictionary.find(key);
        if (value && value->isNil()) return;
        take(value ? *value : nilValue());
    };
    with("updatesoftwareid", [&](const Value& v) {
        const std::string* text = v.string();
        // Anything but text, nil included, gives a default-constructed _GUID.
        update->m_updatesoftwareid = text ? CGUID::GUIDBytesWithGUIDString(*text) : _GUID{};
    });
    with("clienttypeno", [&](const Value& v) { update->m_nClienttypeno = v.intValue(); });
    with("clienttypename",
         [&](const Value& v) { update->m_szClienttypename = modelfields::textFrom(v); });
    with("versionno", [&](const Value& v) { update->m_nVersionno = v.intValue(); });
    with("versionname",
         [&](const Value& v) { update->m_szVersionmane = modelfields::textFrom(v); });
    with("updateurl", [&](const Value& v) { update->m_szUpdateurl = modelfields::textFrom(v); });
    with("enforceupdate",
         [&](const Value& v) { update->m_bEnforceupdate = v.boolValue() ? 1 : 0; });
    with("lastupdatetime", [&](const Value& v) {
        const std::string* text = v.string();
        update->m_lastupdatetime =
            text ? parseDate(*text, "yyyy-MM-dd HH:mm:ss") : std::optional<Date>();
    });
    with("buildno", [&](const Value& v) { update->m_nBuildno = v.intValue(); });
    with("versionstatus", [&](const Value& v) { update->m_nVersionstatus = v.intValue(); });
    with("backupfields", [&](const Value& v) {
        // A nil value gives an empty array rather than no array.
        if (v.isNil())
            update->m_arBackupfield = ObjectArray<CDictionaryObj>{};
        else
            update->m_arBackupfield = CDictionaryObj::dictionaryObjArrayToProtocolObjArray(v);
    });
    // The tips: a "remark" item whose back-up items are the "tipmsg" texts.
    with("remark", [&](const Value& v) {
        // Runs after "backupfields", so the remark item is appended after any listed back-up
        // items; without them the array is created here.
        if (!update->m_arBackupfield) update->m_arBackupfield = ObjectArray<CDictionaryObj>{};
        auto remark = CDictionaryObj::InitWithItemcode("remark", std::nullopt);
        remark->setArBackupfield(ObjectArray<CDictionaryObj>{});
        update->m_arBackupfield->push_back(remark);
        // A "remark" that is not an array still adds an empty remark item; tip entries that are
        // not dictionaries are passed over.
        if (const Array* tips = v.array()) {
            for (const Value& tip : *tips) {
                const Dictionary* entry = tip.dictionary();
                if (!entry) continue;
                remark->arBackupfield()->push_back(CDictionaryObj::InitWithItemcode(
                    "tipmsg", modelfields::textFrom(entry->get("tipmsg"))));
            }
        }
    });
    return update;
}
