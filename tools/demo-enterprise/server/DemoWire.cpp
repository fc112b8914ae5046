/*
 * Builds the demo server's reply bodies as CProtocolStream bytes. Each public function creates a
 * stream, or writes into the caller's stream, puts its fields in a fixed order and returns the
 * stream's data. Records are wrapped by envelope, which writes a head, runs the lambda and then
 * patches that head at the offset it returned, so envelopes can nest inside one another. Lists
 * start with listHead and then hold one element per entry. Helpers in the anonymous namespaces
 * write the shared dictionary item and the enterprise body, look up row cells and parse dates.
 */
#include "DemoWire.h"

#include <ctime>

#include "CBitConvert.h"
#include "CModelBaseObj.h"
#include "ContactWire.h"

namespace demo::wire {

namespace {

// The dates the demo stamps on its catalogue: 2026-12-01 08:00 in UTC+8.
constexpr double kDemoWireCatalogueDate = 1796083200;

// Writes one dictionary item in its own envelope: code and name in the item's string slots, zeros
// and empty strings elsewhere, and a missing-marker list last. Form definitions, form flags, row
// cells and item lists all use it, so a change here alters all four layouts.
void demoWireDictionary(CProtocolStream& out, const std::string& code, const std::string& name) {
    envelope(out, [&] {
        out.writeInt(0);
        out.writeString(code);
        out.writeString(name);
        out.writeInt(0);
        out.writeString(std::string_view());
        out.writeString(std::string_view());
        out.writeListMarker(0, CBitConvert::kMissingMarker);
    });
}

// Writes an enterprise body with no envelope of its own, so the caller must wrap it. Fields are
// positional: fullname and telephone each appear twice, and the zeros and empty strings hold
// places the demo has no value for. Removing or reordering any write shifts every later field for
// the reader.
void demoWireEnterpriseBody(CProtocolStream& out, const Enterprise& e) {
    out.writeInt(e.number);
    out.writeInt(0);
    out.writeGUID(_GUID{});
    out.writeString(e.fullname);
    out.writeString(e.shortname);
    out.writeString(e.telephone);
    out.writeString(std::string_view());  // fax
    out.writeString(std::string_view());  // mail
    out.writeString(std::string_view());  // contact person
    out.writeString(e.gps);
    out.writeInt(0);
    out.writeInt(0);
    out.writeInt(0);
    out.writeString(std::string_view());
    out.writeString(e.address);
    out.writeString(e.postcode);
    out.writeString(std::string_view());
    out.writeInt(0);  // scope
    out.writeString(e.fullname);
    out.writeString(e.telephone);
    out.writeInt(0);  // industry
}

}  // namespace

// A count of 3 writes int32 3, and the caller must then write exactly three elements. A count of 0
// writes the empty marker instead, and no elements follow.
void listHead(CProtocolStream& out, size_t count) {
    if (count == 0)
        out.writeListMarker(0, CBitConvert::kEmptyMarker);
    else
        out.writeInt(static_cast<int32_t>(count));
}

// The reply is one envelope holding mobile, number, password and the given session GUID, in that
// order.
Data registerReply(const Account& account, const _GUID& session) {
    CProtocolStream out;
    envelope(out, [&] {
        out.writeString(account.mobile);
        out.writeInt(account.number);
        out.writeString(account.password);
        out.writeGUID(session);
    });
    return out.data();
}

// The version text depends only on the comparison: client 100 with offer 101 writes the
// newer-version string, while 100 with 100, or with an older offer, writes the current-version
// string. offeredBuild is written twice, and forced becomes a single byte of 1 or 0.
Data updateReply(int32_t clientBuild, int32_t offeredBuild, bool forced) {
    CProtocolStream out;
    envelope(out, [&] {
        out.writeGUID(guidOfName("update"));
        out.writeInt(2);
        out.writeString("phone");
        out.writeInt(offeredBuild);
        out.writeString(offeredBuild > clientBuild ? "新版本" : "当前版本");
        out.writeString("http://127.0.0.1/demo/update");
        out.writeChar(forced ? 1 : 0);
        out.writeDateTime(Date{kDemoWireCatalogueDate});
        out.writeInt(offeredBuild);
        out.writeInt(1);
        out.writeListMarker(0, CBitConvert::kMissingMarker);
    });
    return out.data();
}

Data userInfoReply(const Account& a) {
    CProtocolStream out;
    envelope(out, [&] {
        out.writeGUID(guidOfName("user " + a.mobile));
        out.writeInt(a.number);
        out.writeString(a.name);
        out.writeInt(0);
        out.writeString(a.pinyin);
        out.writeInt(1);  // sex
        out.writeDateTime(Date{0});
        out.writeString(std::string_view());  // msn
        out.writeString(std::string_view());  // qq
        out.writeInt(0);
        out.writeInt(0);
        out.writeInt(0);
        out.writeString("青禾市望江路88号");
        out.writeString("510600");
        out.writeString(a.pinyin + "@demo.example");
        out.writeString(a.mobile);
        out.writeString("020-86660001");
        out.writeString("演示快消有限公司");
        out.writeString(std::string_view());
        out.writeString(std::string_view());
        out.writeString(std::string_view());
        out.writeString(std::string_view());
        out.writeInt(0);
        out.writeDateTime(Date{kDemoWireCatalogueDate});
        out.writeString(a.role);
        out.writeString("演示快消有限公司");
        out.writeString(std::string_view());
    });
    return out.data();
}

// Each element is an outer envelope holding a contact-shaped header, a missing envelope, and an
// inner envelope with the enterprise body. The pointers are dereferenced unchecked, so every entry
// must be non-null.
Data enterpriseListReply(const std::vector<const Enterprise*>& enterprises) {
    CProtocolStream out;
    listHead(out, enterprises.size());
    for (const Enterprise* e : enterprises) {
        envelope(out, [&] {
            out.writeGUID(guidOfName("enterprise " + std::to_string(e->number)));
            out.writeInt(e->number);
            out.writeString(e->fullname);
            out.writeInt(3);  // contact type: enterprise
            out.writeInt(1);
            out.writeString("ENTERPRISE_TEAM");
            out.writeInt(0);
            out.writeString("2026-12-01 08:00:00");
            out.writeString(std::string_view());
            CModelBaseObj::writeMissingEnvelope(out);
            envelope(out, [&] { demoWireEnterpriseBody(out, *e); });
        });
    }
    return out.data();
}

// One envelope per directory, with a GUID derived from its code and the name written before the
// code; directories appear in vector order.
Data directoryReply(const std::vector<Directory>& catalogue) {
    CProtocolStream out;
    listHead(out, catalogue.size());
    for (const Directory& d : catalogue) {
        envelope(out, [&] {
            out.writeGUID(guidOfName("directory " + d.code));
            out.writeString(d.name);
            out.writeString(d.code);
        });
    }
    return out.data();
}

// Writes into the caller's stream, so formListReply can put many forms after one list head and
// formReply can write one form with no head. Key "visit" yields a first item of code "visit.rtx"
// whose name is the definition text. The second item carries hidden as "1" or "0".
void writeForm(CProtocolStream& out, const Form& form, const std::string& nodecode,
               int32_t enterprise) {
    envelope(out, [&] {
        out.writeGUID(form.id);
        out.writeString(form.name);
        out.writeInt(0);
        out.writeString(std::string_view());
        out.writeString(form.key);
        out.writeInt(0);
        out.writeInt(0);
        out.writeDateTime(Date{kDemoWireCatalogueDate});
        out.writeDateTime(Date{kDemoWireCatalogueDate});
        out.writeDateTime(Date{kDemoWireCatalogueDate});
        out.writeInt(0);
        out.writeGUID(_GUID{});
        out.writeInt(enterprise);
        out.writeString(std::string_view());
        out.writeString(nodecode);
        // This head's count of 1 must match the single item written next; the same holds for the
        // second head below.
        listHead(out, 1);
        demoWireDictionary(out, form.key + ".rtx", form.definition);
        out.writeString(std::string_view());
        out.writeString(std::string_view());
        listHead(out, 1);
        demoWireDictionary(out, "hidden", form.hidden ? "1" : "0");
    });
}

// Forms are counted over all directories first, because the head carries the total before any
// form. Directories with 2 and 3 forms give a head of 5 and then five forms, each tagged with its
// own directory's code.
Data formListReply(const std::vector<Directory>& catalogue, int32_t enterprise) {
    size_t count = 0;
    for (const Directory& d : catalogue) count += d.forms.size();
    CProtocolStream out;
    listHead(out, count);
    for (const Directory& d : catalogue)
        for (const Form& f : d.forms) writeForm(out, f, d.code, enterprise);
    return out.data();
}

Data formReply(const Form& form, const std::string& nodecode, int32_t enterprise) {
    CProtocolStream out;
    writeForm(out, form, nodecode, enterprise);
    return out.data();
}

// Each source envelope carries its name twice, its display text, the enterprise and a nested list
// of field envelopes. Each field's GUID comes from the source GUID's text joined with the field
// name by "/".
Data dataSourceDefineReply(const std::vector<const DataSource*>& sources, int32_t enterprise) {
    CProtocolStream out;
    listHead(out, sources.size());
    for (const DataSource* s : sources) {
        envelope(out, [&] {
            out.writeGUID(s->id);
            out.writeInt(1);
            out.writeString(s->name);
            out.writeString(std::string_view());
            out.writeString(std::string_view());
            out.writeString(std::string_view());
            out.writeChar(0);
            out.writeInt(1);
            out.writeString(s->name);
            out.writeString(s->display);
            out.writeString(std::string_view());
            out.writeInt(enterprise);
            listHead(out, s->fields.size());
            int32_t order = 0;
            for (const std::string& field : s->fields) {
                envelope(out, [&] {
                    out.writeGUID(guidOfName(guidText(s->id) + "/" + field));
                    out.writeGUID(s->id);
                    out.writeInt(1);
                    out.writeString(field);
                    out.writeInt(3);
                    out.writeString(field);
                    out.writeString(field);
                    // Only the first field gets flag 1, so fields {"a","b"} write flag 1 with
                    // order 0 and flag 0 with order 1.
                    out.writeChar(order == 0 ? 1 : 0);
                    out.writeString(std::string_view());
                    out.writeInt(255);
                    // The post-increment comes after the flag test above, so both writes use the
                    // same order value for a field.
                    out.writeInt(order++);
                    out.writeInt(0);
                    out.writeListMarker(0, CBitConvert::kMissingMarker);
                });
            }
            out.writeListMarker(0, CBitConvert::kMissingMarker);
            out.writeInt(0);
            out.writeListMarker(0, CBitConvert::kMissingMarker);
        });
    }
    return out.data();
}

// An outer envelope holds an empty string and the list of rows. Each row envelope lists one
// dictionary item per (column, value) pair, in the caller's column order. An empty input still
// writes the outer envelope, with an empty list head.
Data rowsReply(const std::vector<std::vector<std::pair<std::string, std::string>>>& rows) {
    CProtocolStream out;
    envelope(out, [&] {
        out.writeString(std::string_view());
        listHead(out, rows.size());
        for (const auto& row : rows) {
            envelope(out, [&] {
                out.writeInt(0);
                out.writeString(std::string_view());
                listHead(out, row.size());
                for (const auto& [column, value] : row) demoWireDictionary(out, column, value);
            });
        }
    });
    return out.data();
}

namespace {

// A missing key reads as the empty string, so guidOfText and demoWireDate receive empty text
// instead of the lookup failing.
std::string demoWireCell(const std::map<std::string, std::string>& row, const char* key) {
    auto it = row.find(key);
    return it == row.end() ? std::string() : it->second;
}

// "yyyy-MM-dd HH:mm:ss" in UTC+8, the demo's time zone.
Date demoWireDate(const std::string& text) {
    // strptime sets only the fields the format names; zero-initialising the struct keeps the other
    // fields defined.
    std::tm parts{};
    // Text that does not match the format, including an empty cell, gives Date 0.
    if (!strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &parts)) return Date{0};
    // timegm treats the fields as UTC, so eight hours are subtracted. 10:00:00 becomes 02:00:00
    // UTC on the same day, and 03:00:00 becomes 19:00:00 UTC the day before.
    return Date{static_cast<double>(timegm(&parts) - 8 * 3600)};
}

}  // namespace

// Each notice row becomes an envelope of GUID, node code, title, contents, user number and
// creation time, closed by a missing envelope; rows keep their vector order.
Data noticeListReply(const Rows& notices) {
    CProtocolStream out;
    listHead(out, notices.size());
    for (const auto& n : notices) {
        envelope(out, [&] {
            out.writeGUID(guidOfText(demoWireCell(n, "id")));
            out.writeString(demoWireCell(n, "nodecode"));
            out.writeString(demoWireCell(n, "title"));
            out.writeString(demoWireCell(n, "contents"));
            out.writeString(demoWireCell(n, "usernumber"));
            out.writeDateTime(demoWireDate(demoWireCell(n, "createtime")));
            CModelBaseObj::writeMissingEnvelope(out);
        });
    }
    return out.data();
}

// A single envelope rather than a list: the GUID from the row's id, then the content text and a
// missing envelope.
Data noticeDetailReply(const std::map<std::string, std::string>& notice) {
    CProtocolStream out;
    envelope(out, [&] {
        out.writeGUID(guidOfText(demoWireCell(notice, "id")));
        out.writeString(demoWireCell(notice, "content"));
        CModelBaseObj::writeMissingEnvelope(out);
    });
    return out.data();
}

Data commentListReply(const Rows& comments) {
    CProtocolStream out;
    listHead(out, comments.size());
    for (const auto& c : comments) {
        envelope(out, [&] {
            out.writeGUID(guidOfText(demoWireCell(c, "infocommentid")));
            out.writeString(demoWireCell(c, "content"));
            std::string who = demoWireCell(c, "commentname");
            // commenter is used only when commentname is absent or empty; if both are empty, the
            // empty string is written.
            if (who.empty()) who = demoWireCell(c, "commenter");
            out.writeString(who);
            out.writeDateTime(demoWireDate(demoWireCell(c, "submitdate")));
            CModelBaseObj::writeMissingEnvelope(out);
        });
    }
    return out.data();
}

// Every file gets the fixed text "1.1" in its second slot and an empty string between the net path
// and the user number.
Data fileListReply(const Rows& files) {
    CProtocolStream out;
    listHead(out, files.size());
    for (const auto& f : files) {
        envelope(out, [&] {
            out.writeGUID(guidOfText(demoWireCell(f, "id")));
            out.writeString("1.1");
            out.writeString(demoWireCell(f, "title"));
            out.writeString(demoWireCell(f, "netpath"));
            out.writeString(std::string_view());
            out.writeString(demoWireCell(f, "usernumber"));
            out.writeDateTime(demoWireDate(demoWireCell(f, "createtime")));
            CModelBaseObj::writeMissingEnvelope(out);
        });
    }
    return out.data();
}

// Each contact is copied into a ContactWire, and writeContactWire sets the layout. Fields not
// taken from the contact are fixed texts. sex follows the parity of a non-negative number: 7 gives
// 1, 8 gives 0.
Data contactListReply(const std::vector<const Contact*>& contacts) {
    CProtocolStream out;
    listHead(out, contacts.size());
    for (const Contact* c : contacts) {
        ContactWire entry;
        entry.id = guidOfName("contact " + std::to_string(c->number));
        entry.number = c->number;
        entry.name = c->name;
        entry.node = c->node;
        entry.mail = c->mail;
        entry.updated = "2026-12-01 08:00:00";
        entry.mobile = c->mobile;
        entry.landline = c->landline;
        entry.address = "青禾市望江路88号";
        entry.postcode = "510600";
        entry.company = "演示快消有限公司";
        entry.position = c->position;
        entry.sex = c->number % 2;
        writeContactWire(out, entry);
    }
    return out.data();
}

// Each pair gives a source and the date written for its file. The file GUID comes from the source
// GUID's text, so it differs from the source id written after the enterprise number.
Data dataFileListReply(const std::vector<std::pair<const DataSource*, Date>>& sources,
                       int32_t enterprise) {
    CProtocolStream out;
    listHead(out, sources.size());
    for (const auto& source : sources) {
        const DataSource* s = source.first;
        const Date& date = source.second;
        envelope(out, [&] {
            out.writeGUID(guidOfName("offline " + guidText(s->id)));
            out.writeString(s->name);
            out.writeInt(enterprise);
            out.writeGUID(s->id);
            out.writeInt(3);  // an offline data-source file
            out.writeDateTime(date);
            out.writeInt(1);
            out.writeString(std::string_view());
            out.writeListMarker(0, CBitConvert::kMissingMarker);
        });
    }
    return out.data();
}

Data itemListReply(const std::vector<std::pair<std::string, std::string>>& items) {
    CProtocolStream out;
    // Unlike listHead, an empty item list is written as the missing marker rather than the empty
    // marker.
    if (items.empty()) {
        out.writeListMarker(0, CBitConvert::kMissingMarker);
        return out.data();
    }
    listHead(out, items.size());
    for (const auto& [code, name] : items) demoWireDictionary(out, code, name);
    return out.data();
}

// These scalar replies have no envelope: each writes one value with the stream's own encoding and
// nothing else.
Data intReply(int32_t value) {
    CProtocolStream out;
    out.writeInt(value);
    return out.data();
}

Data missingList() {
    CProtocolStream out;
    out.writeListMarker(0, CBitConvert::kMissingMarker);
    return out.data();
}

Data flagReply(int8_t value) {
    CProtocolStream out;
    out.writeChar(value);
    return out.data();
}

Data textReply(const std::string& text) {
    CProtocolStream out;
    out.writeString(text);
    return out.data();
}

Data guidReply(const _GUID& guid) {
    CProtocolStream out;
    out.writeGUID(guid);
    return out.data();
}

Data longReply(int64_t value) {
    CProtocolStream out;
    out.writeLongLong(value);
    return out.data();
}

}  // namespace demo::wire
