/*
 * Defines the file-transfer requests. Each constructor passes its kCommandID to CProtocolBase and
 * stores its arguments. write sends the base part through CProtocolBase::write, then the request
 * fields in a fixed order. readOutput calls read and decodes the payload into output only when
 * read returns true; otherwise output keeps its prior value. Replies are a single int32, a list of
 * dictionary or data-file objects, or one chunk object.
 */
#include "CFileProtocols.h"

#include <utility>

#include "CDataObj.h"
#include "ProtocolReply.h"

// --- CGetUploadFileLength

CGetUploadFileLength::CGetUploadFileLength(int32_t enterprisenumber, const _GUID& formid,
                                           std::optional<std::string> filename, int32_t filetype,
                                           std::optional<ObjectArray<CDictionaryObj>> paras)
    : CProtocolBase(kCommandID),
      _nEnterprisenumber(enterprisenumber),
      _formid(formid),
      _szFilename(std::move(filename)),
      _nFiletype(filetype),
      _arParas(std::move(paras)) {}

void CGetUploadFileLength::write(CProtocolStream& stream) {
    // The base part is written before any request field, in the same order in every request here.
    CProtocolBase::write(stream);
    stream.writeInt(_nEnterprisenumber);
    // The form GUID goes between the enterprise number and the file name, as in the constructor.
    stream.writeGUID(_formid);
    stream.writeString(_szFilename);
    stream.writeInt(_nFiletype);
    CDictionaryObj::writeObjs(stream, _arParas);
}

void CGetUploadFileLength::readOutput(CProtocolStream& stream, Value& output) {
    if (read(stream)) output = Value(stream.readInt());
}

// --- CUploadFilePackage

CUploadFilePackage::CUploadFilePackage(std::shared_ptr<CFilePackageObj> filepackage)
    : CProtocolBase(kCommandID), m_filepackage(std::move(filepackage)) {}

void CUploadFilePackage::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    // The package goes through its own writeObj, which passes the raw pointer on to
    // CModelBaseObj::writeObj.
    CFilePackageObj::writeObj(stream, m_filepackage);
}

void CUploadFilePackage::readOutput(CProtocolStream& stream, Value& output) {
    // The package reply is also a single int32.
    if (read(stream)) output = Value(stream.readInt());
}

// --- CGetFilePathByType

CGetFilePathByType::CGetFilePathByType(const _GUID& session, int32_t enterprisenumber,
                                       int32_t usernumber, int32_t businesstype,
                                       std::optional<ObjectArray<CDictionaryObj>> paras)
    : CProtocolBase(kCommandID),
      m_session(session),
      m_nEnterprisenumber(enterprisenumber),
      m_nUsernumber(usernumber),
      m_nBusinesstype(businesstype),
      m_arParas(std::move(paras)) {}

void CGetFilePathByType::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    // The enterprise number precedes the session GUID on the wire, though the constructor takes
    // the session first.
    stream.writeInt(m_nEnterprisenumber);
    stream.writeGUID(m_session);
    stream.writeInt(m_nUsernumber);
    stream.writeInt(m_nBusinesstype);
    CDictionaryObj::writeObjs(stream, m_arParas);
}

void CGetFilePathByType::readOutput(CProtocolStream& stream, Value& output) {
    // The reply is a list of dictionary items.
    if (read(stream)) protocolreply::readObjects<CDictionaryObj>(stream, output);
}

// --- CGetDataFiles

CGetDataFiles::CGetDataFiles(int32_t enterprisenumber, int32_t usernumber,
                             std::optional<ObjectArray<CDictionaryObj>> params)
    : CProtocolBase(kCommandID),
      _nEnterprisenumber(enterprisenumber),
      _nUsernumber(usernumber),
      _arParam(std::move(params)) {}

void CGetDataFiles::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    stream.writeInt(_nEnterprisenumber);
    // The session GUID is not stored; getProtocolSessionID is called at write time, so the value
    // sent is the one current when write runs.
    stream.writeGUID(getProtocolSessionID());
    stream.writeInt(_nUsernumber);
    CDictionaryObj::writeObjs(stream, _arParam);
}

void CGetDataFiles::readOutput(CProtocolStream& stream, Value& output) {
    // The reply is a list of CDataFileObj.
    if (read(stream)) protocolreply::readObjects<CDataFileObj>(stream, output);
}

// --- CGetFsFilesLengthSSOProtocol

CGetFsFilesLengthSSOProtocol::CGetFsFilesLengthSSOProtocol(const _GUID& sessionid,
                                                           int32_t enterprisenumber,
                                                           std::shared_ptr<CFsfilesObj> fsfile)
    : CProtocolBase(kCommandID),
      m_sessionid(sessionid),
      m_nEnterprsenumber(enterprisenumber),
      m_fsfile(std::move(fsfile)) {}

void CGetFsFilesLengthSSOProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    // The session GUID comes first here, unlike CGetFilePathByType, which writes the enterprise
    // number first.
    stream.writeGUID(m_sessionid);
    stream.writeInt(m_nEnterprsenumber);
    CFsfilesObj::writeObj(stream, m_fsfile);
    CModelBaseObj::writeMissingEnvelope(stream);  // the CDataObj slot is never filled
}

void CGetFsFilesLengthSSOProtocol::readOutput(CProtocolStream& stream, Value& output) {
    // The reply is the same single int32 as in the upload-length request.
    if (read(stream)) output = Value(stream.readInt());
}

// --- CDownloadFsFilesSSOProtocol

CDownloadFsFilesSSOProtocol::CDownloadFsFilesSSOProtocol(const _GUID& sessionid,
                                                         int32_t enterprisenumber,
                                                         std::shared_ptr<CFsfilesObj> fsfiles,
                                                         std::shared_ptr<CFschunksObj> fschunks)
    : CProtocolBase(kCommandID),
      m_sessionid(sessionid),
      m_nEnterprisenumber(enterprisenumber),
      m_fsfiles(std::move(fsfiles)),
      m_fschunks(std::move(fschunks)) {}

void CDownloadFsFilesSSOProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    stream.writeGUID(m_sessionid);
    stream.writeInt(m_nEnterprisenumber);
    // The chunk object is written before the file object, the reverse of the constructor's
    // argument order.
    CFschunksObj::writeObj(stream, m_fschunks);
    CFsfilesObj::writeObj(stream, m_fsfiles);
    CModelBaseObj::writeMissingEnvelope(stream);  // the CDataObj slot is never filled
}

void CDownloadFsFilesSSOProtocol::readOutput(CProtocolStream& stream, Value& output) {
    // The reply is decoded as one chunk object rather than as a count.
    if (read(stream)) protocolreply::readObject<CFschunksObj>(stream, output);
}
