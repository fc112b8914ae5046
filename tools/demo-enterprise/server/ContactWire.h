#pragma once
// One entry of the address book's contact pages (13957) as the server writes it: the contact
// with its node, then the user record. The demo enterprise writes its address book with it, and
// the loopback directories of tests and benchmarks use it too.

#include <cstdint>
#include <string>

#include "CGUID.h"
#include "CModelBaseObj.h"
#include "CProtocolStream.h"

struct ContactWire {
    _GUID id{};
    int32_t number = 0;
    std::string name;
    std::string node;
    std::string mail;
    std::string updated = "2026-01-01 08:00:00";
    std::string mobile = "13800000000";
    std::string landline = "020-1";
    std::string address = "Street 1";
    std::string postcode = "510000";
    std::string company = "Company";
    std::string position = "Clerk";
    int32_t sex = 1;
};

inline void writeContactWire(CProtocolStream& out, const ContactWire& c) {
    const uint32_t at = CModelBaseObj::writeEnvelopeHead(out);
    out.writeGUID(c.id);
    out.writeInt(c.number);
    out.writeString(c.name);
    out.writeInt(0);
    out.writeInt(0);
    out.writeString("");
    out.writeInt(0);
    out.writeString(c.updated);
    out.writeString(c.node);
    // The user record.
    const uint32_t user = CModelBaseObj::writeEnvelopeHead(out);
    out.writeGUID(_GUID{});
    out.writeInt(c.number);
    out.writeString(c.name);
    out.writeInt(0);
    out.writeString("");
    out.writeInt(c.sex);
    out.writeDateTime(Date{0});
    out.writeString("msn");
    out.writeString("qq");
    for (int i = 0; i < 3; ++i) out.writeInt(0);
    for (const std::string& text : {c.address, c.postcode, c.mail, c.mobile, c.landline, c.company,
                                    std::string(), std::string(), std::string(), std::string()})
        out.writeString(text);
    out.writeInt(0);
    out.writeDateTime(Date{0});
    out.writeString(c.position);
    out.writeString("");
    out.writeString("");
    CModelBaseObj::patchEnvelope(out, user);
    CModelBaseObj::writeMissingEnvelope(out);
    CModelBaseObj::patchEnvelope(out, at);
}
