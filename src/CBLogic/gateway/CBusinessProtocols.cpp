/*
 * Builds the request bodies of the business, data-source, topic-version and position commands and
 * decodes their replies. In each class, write() first lets CProtocolBase append the header and
 * then writes its fields in the server's order, which often differs from the constructor's
 * argument order. Each readOutput() calls read() for the reply header and decodes a body only when
 * that returns true. Two file-local helpers supply the unfilled parameter list several requests
 * end with and the GUID of a possibly null CGUID. Decoded bodies go into `output` through the
 * protocolreply readers or as a plain Value.
 */
#include "CBusinessProtocols.h"

#include <string>
#include <utility>

namespace {

// The parameter list that the business requests have room for and nobody fills.
void writeMissingParameters(CProtocolStream& stream) {
    // An empty std::optional makes the writer emit the missing-list form rather than an empty
    // list.
    CDictionaryObj::writeObjs(stream, std::optional<ObjectArray<CDictionaryObj>>());
}

_GUID guidOf(const std::shared_ptr<CGUID>& guid) {
    // A null pointer gives a value-initialized _GUID instead of failing, so id lists with null
    // elements can still be written.
    return guid ? guid->guid() : _GUID{};
}

}  // namespace

// --- Business directory.

CGetDirectoryArrayByNodeProtocol::CGetDirectoryArrayByNodeProtocol() : CProtocolBase(kCommandID) {}

CGetDirectoryArrayByNodeProtocol::CGetDirectoryArrayByNodeProtocol(
    const _GUID& session, int32_t enterprisenumber, std::optional<std::string> nodecode)
    : CProtocolBase(kCommandID),
      m_session(session),
      m_nEnterprisenumber(enterprisenumber),
      m_szNodecode(std::move(nodecode)) {}

void CGetDirectoryArrayByNodeProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    // The order of these writes is the wire layout; moving one shifts every later field the server
    // reads.
    stream.writeGUID(m_session);
    stream.writeInt(m_nEnterprisenumber);
    stream.writeString(m_szNodecode);
}

void CGetDirectoryArrayByNodeProtocol::readOutput(CProtocolStream& stream, Value& output) {
    // read() both consumes the reply header and reports whether a body follows; without a body
    // `output` is left untouched.
    if (read(stream)) protocolreply::readObjects<CDirectoryObj>(stream, output);
}

// --- One form and the list of forms.

CGetBusiness::CGetBusiness(const _GUID& sessionid, int32_t enterprisenumber, const _GUID& extendid)
    : CProtocolBase(kCommandID),
      m_sessionid(sessionid),
      m_nEnterprisenumber(enterprisenumber),
      m_extendid(extendid) {}

void CGetBusiness::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    // The form id goes before the session here, unlike the other commands in this file.
    stream.writeGUID(m_extendid);
    stream.writeGUID(m_sessionid);
    stream.writeInt(m_nEnterprisenumber);
}

void CGetBusiness::readOutput(CProtocolStream& stream, Value& output) {
    if (read(stream)) protocolreply::readObject<CWorkflowObj>(stream, output);
}

CGetBusinessList::CGetBusinessList(const _GUID& sessionid, int32_t enterprisenumber, int32_t status,
                                   std::optional<std::string> nodecode)
    : CProtocolBase(kCommandID),
      m_sessionid(sessionid),
      m_nEnterprisenumber(enterprisenumber),
      m_nStatus(status),
      m_szNodecode(std::move(nodecode)) {}

void CGetBusinessList::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    // Status and node code precede the session and enterprise, the reverse of the argument order.
    stream.writeInt(m_nStatus);
    stream.writeString(m_szNodecode);
    stream.writeGUID(m_sessionid);
    stream.writeInt(m_nEnterprisenumber);
}

void CGetBusinessList::readOutput(CProtocolStream& stream, Value& output) {
    if (read(stream)) protocolreply::readObjects<CWorkflowObj>(stream, output);
}

// --- Data-source query.

CGetDataSource::CGetDataSource(const _GUID& sessionid, int32_t enterprisenumber,
                               const _GUID& formid,
                               std::shared_ptr<CDataSourceMessageInputObj> input)
    : CProtocolBase(kCommandID),
      m_sessionid(sessionid),
      m_nEnterprisenumber(enterprisenumber),
      m_formid(formid),
      m_input(std::move(input)) {}

void CGetDataSource::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    stream.writeGUID(m_sessionid);
    stream.writeInt(m_nEnterprisenumber);
    stream.writeGUID(m_formid);
    CDataSourceMessageInputObj::writeObj(stream, m_input);
}

void CGetDataSource::readOutput(CProtocolStream& stream, Value& output) {
    if (!read(stream)) return;
    // A body in another layout (encoded or compressed by the server) has no decoder here;
    // reading it as a plain envelope would turn an answer into garbage or into no rows.
    if (btVersion() != 0)
        throw RangeError("data-source reply of version " + std::to_string(btVersion()) +
                         " has a body this client cannot decode");
    // Reached only for version 0; for example, a reply with version byte 3 throws above with
    // "version 3" in its message and leaves `output` as it was.
    protocolreply::readObject<CDataSourceMessageOutputObj>(stream, output);
}

// --- Data-source definitions.

CGetDataSourceDefine::CGetDataSourceDefine(const _GUID& session, int32_t enterprisenumber,
                                           std::optional<std::vector<std::shared_ptr<CGUID>>> dsid)
    : CProtocolBase(kCommandID),
      m_session(session),
      m_nEnterprisenumber(enterprisenumber),
      m_arDsis(std::move(dsid)) {}

void CGetDataSourceDefine::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    stream.writeGUID(m_session);
    stream.writeInt(m_nEnterprisenumber);
    // Each id is the GUID its object holds; a missing list is 00 00 00 00 00, an empty
    // one 00 00 00 00 01.
    stream.toNSArrayObjArrays(m_arDsis, &guidOf, stream, &CProtocolStream::writeGUID);
    // Always the missing list, since m_arParas is never assigned.
    CDictionaryObj::writeObjs(stream, m_arParas);
}

void CGetDataSourceDefine::readOutput(CProtocolStream& stream, Value& output) {
    if (read(stream)) protocolreply::readObjects<CDatasourceObj>(stream, output);
}

// --- Form submission.

CSubmitBussiness::CSubmitBussiness(const _GUID& session, int32_t enterprisenumber,
                                   std::shared_ptr<CWorkflowMessageObj> workflowMessageObj)
    : CProtocolBase(kCommandID),
      m_session(session),
      m_nEnterprisenumber(enterprisenumber),
      m_workflowMessageObj(std::move(workflowMessageObj)) {}

void CSubmitBussiness::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    stream.writeGUID(m_session);
    stream.writeInt(m_nEnterprisenumber);
    CWorkflowMessageObj::writeObj(stream, m_workflowMessageObj);
}

void CSubmitBussiness::readOutput(CProtocolStream& stream, Value& output) {
    // The reply's GUID is wrapped in a new shared CGUID, so callers receive an object.
    if (read(stream)) output = Value(std::make_shared<CGUID>(stream.readGUID()));
}

// --- Data-source operation with Avro rows.

COptDataSource::COptDataSource(int32_t enterprisenumber, std::shared_ptr<CDataObj> dataObj)
    : CProtocolBase(kCommandID),
      _nEnterprisenumber(enterprisenumber),
      _dataObj(std::move(dataObj)) {}

COptDataSource::COptDataSource(const _GUID& /*sessionid*/, int32_t enterprisenumber,
                               std::shared_ptr<CDataObj> dataObj)
    : COptDataSource(enterprisenumber, std::move(dataObj)) {}

void COptDataSource::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    // Read at write time, so the body carries whatever session the base holds when the request is
    // sent, not one fixed at construction.
    stream.writeGUID(getProtocolSessionID());
    stream.writeInt(_nEnterprisenumber);
    CDataObj::writeObj(stream, _dataObj);
}

void COptDataSource::readOutput(CProtocolStream& stream, Value& output) {
    if (read(stream)) protocolreply::readObject<CDataObj>(stream, output);
}

// --- Topic package and form versions.

CCheckTopicVersion::CCheckTopicVersion(const _GUID& sessionid, int32_t usernumber,
                                       int32_t enterprisenumber, int32_t clienttypeno,
                                       int32_t clientsense, int32_t buildno)
    : CProtocolBase(kCommandID),
      m_sessionid(sessionid),
      m_nUsernumber(usernumber),
      m_nEnterprisenumber(enterprisenumber),
      m_nClienttypeno(clienttypeno),
      m_nClientsense(clientsense),
      m_nBuildno(buildno) {}

void CCheckTopicVersion::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    // Enterprise precedes the session here, unlike CGetDataSource and CSubmitBussiness, and the
    // build number is the last int before the missing list.
    stream.writeInt(m_nEnterprisenumber);
    stream.writeGUID(m_sessionid);
    stream.writeInt(m_nUsernumber);
    stream.writeInt(m_nClienttypeno);
    stream.writeInt(m_nClientsense);
    stream.writeInt(m_nBuildno);
    writeMissingParameters(stream);
}

void CCheckTopicVersion::readOutput(CProtocolStream& stream, Value& output) {
    if (!read(stream)) return;
    // readString() yields an empty optional when the text does not decode, and then `output` is
    // not assigned.
    if (auto text = stream.readString()) output = Value(std::move(*text));
}

CCheckWorkflow::CCheckWorkflow(const _GUID& sessionid, int32_t usernumber, int32_t enterprisenumber,
                               std::optional<std::vector<std::shared_ptr<CGUID>>> workflowid)
    : CProtocolBase(kCommandID),
      m_sessionid(sessionid),
      m_nUsernumber(usernumber),
      m_nEnterprisenumber(enterprisenumber),
      m_arWorkflowid(std::move(workflowid)) {}

void CCheckWorkflow::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    stream.writeInt(m_nEnterprisenumber);
    stream.writeGUID(m_sessionid);
    stream.writeInt(m_nUsernumber);
    // Null ids become a default _GUID through guidOf; a missing list and an empty one both leave
    // ids empty.
    std::vector<_GUID> ids;
    if (m_arWorkflowid) {
        ids.reserve(m_arWorkflowid->size());
        for (const auto& id : *m_arWorkflowid) ids.push_back(guidOf(id));
    }
    // Example: two ids go out through toArrays with a count of 2, each written by writeIDToGUID,
    // while zero ids write only the list marker with count 0.
    if (ids.empty()) {
        // The ids travel as a plain array, which knows no missing form.
        stream.writeListMarker(0, CBitConvert::kEmptyMarker);
    } else {
        stream.toArrays(ids.data(), static_cast<int32_t>(ids.size()), stream,
                        &CProtocolStream::writeIDToGUID);
    }
    // The trailing missing list is written after either branch, so the layout ends the same way in
    // both cases.
    writeMissingParameters(stream);
}

void CCheckWorkflow::readOutput(CProtocolStream& stream, Value& output) {
    if (read(stream)) protocolreply::readGUIDList(stream, output);
}

// --- Position batch.

CSendUserGISBatchProtocol::CSendUserGISBatchProtocol(
    const _GUID& session, int32_t usernumber, int32_t enterprisenumber,
    std::optional<ObjectArray<CGISDataObj>> gisdata)
    : CProtocolBase(kCommandID),
      m_session(session),
      m_nEnterprisenumber(enterprisenumber),
      m_nUsernumber(usernumber),
      m_arGISdata(std::move(gisdata)) {}

void CSendUserGISBatchProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    stream.writeInt(m_nEnterprisenumber);
    stream.writeGUID(m_session);
    stream.writeInt(m_nUsernumber);
    // A missing position list is passed on as std::nullopt, unlike the form ids above, so
    // writeObjs chooses its encoding.
    CGISDataObj::writeObjs(stream, m_arGISdata);
    writeMissingParameters(stream);
}

void CSendUserGISBatchProtocol::readOutput(CProtocolStream& stream, Value& output) {
    // The reply body is a single flag byte, which readFlag stores in `output`.
    if (read(stream)) protocolreply::readFlag(stream, output);
}
