#pragma once
// Reply bodies of the demo enterprise in the layouts the client's commands read, written with
// the wire layer's stream, envelope and list forms.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "CGUID.h"
#include "CModelBaseObj.h"
#include "CProtocolStream.h"
#include "DemoData.h"

namespace demo::wire {

// A list of `count` envelopes follows; an empty list is int32 0 and the empty marker.
void listHead(CProtocolStream& out, size_t count);
// An envelope around what `body` writes.
template <class Body>
void envelope(CProtocolStream& out, Body&& body);

// The login reply: mobile, user number, password, session.
Data registerReply(const Account& account, const _GUID& session);
// The version check: the client's own build ("current") or a newer one, forced or not.
Data updateReply(int32_t clientBuild, int32_t offeredBuild, bool forced);
// The user record.
Data userInfoReply(const Account& account);
// The user's enterprises, each as a contact of type enterprise with its record.
Data enterpriseListReply(const std::vector<const Enterprise*>& enterprises);
// The catalogue's directories.
Data directoryReply(const std::vector<Directory>& catalogue);
// Forms in the reply layout; `withDefinition` adds the definition text.
void writeForm(CProtocolStream& out, const Form& form, const std::string& nodecode,
               int32_t enterprise);
Data formListReply(const std::vector<Directory>& catalogue, int32_t enterprise);
Data formReply(const Form& form, const std::string& nodecode, int32_t enterprise);
// Data-source definitions.
Data dataSourceDefineReply(const std::vector<const DataSource*>& sources, int32_t enterprise);
// A data-source result: rows of cells (column, value) in the given column order.
Data rowsReply(const std::vector<std::vector<std::pair<std::string, std::string>>>& rows);
// The information centre: notices, a notice's detail, its comments, the files (rows as the
// server keeps them).
using Rows = std::vector<std::map<std::string, std::string>>;
Data noticeListReply(const Rows& notices);
Data noticeDetailReply(const std::map<std::string, std::string>& notice);
Data commentListReply(const Rows& comments);
Data fileListReply(const Rows& files);
// A page of the address book: each contact with its user record.
Data contactListReply(const std::vector<const Contact*>& contacts);
// The offline data files of these data sources, each of its own date.
Data dataFileListReply(const std::vector<std::pair<const DataSource*, Date>>& sources,
                       int32_t enterprise);
// Dictionary items (code, name).
Data itemListReply(const std::vector<std::pair<std::string, std::string>>& items);
// An int32.
Data intReply(int32_t value);
// The missing list.
Data missingList();
// An int8 flag.
Data flagReply(int8_t value);
// A text.
Data textReply(const std::string& text);
// A GUID.
Data guidReply(const _GUID& guid);
// An int64.
Data longReply(int64_t value);

template <class Body>
void envelope(CProtocolStream& out, Body&& body) {
    const uint32_t at = CModelBaseObj::writeEnvelopeHead(out);
    body();
    CModelBaseObj::patchEnvelope(out, at);
}

}  // namespace demo::wire
