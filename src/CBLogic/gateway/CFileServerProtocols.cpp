#include "CFileServerProtocols.h"

#include <utility>

#include "ProtocolReply.h"

// --- CQueryFSFilesProtocol

CQueryFSFilesProtocol::CQueryFSFilesProtocol(int32_t enterprisenumber,
                                             std::shared_ptr<CFsfilesObj> fsfiles,
                                             std::optional<ObjectArray<CDataObj>> paras)
    : CProtocolBase(kCommandID),
      _nEnterprisenumber(enterprisenumber),
      _fsfiles(std::move(fsfiles)),
      _arParas(std::move(paras)) {}

void CQueryFSFilesProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    stream.writeGUID(getProtocolSessionID());
    stream.writeInt(_nEnterprisenumber);
    CFsfilesObj::writeObj(stream, _fsfiles);
    CDataObj::writeObjs(stream, _arParas);
}

void CQueryFSFilesProtocol::readOutput(CProtocolStream& stream, Value& output) {
    if (read(stream)) protocolreply::readObject<CFsfilesObj>(stream, output);
}

// --- CUploadFSChunksProtocol

CUploadFSChunksProtocol::CUploadFSChunksProtocol(int32_t enterprisenumber,
                                                 std::shared_ptr<CFschunksObj> fschunks,
                                                 std::optional<ObjectArray<CDataObj>> paras)
    : CProtocolBase(kCommandID),
      _nEnterprisenumber(enterprisenumber),
      _fschunks(std::move(fschunks)),
      _arParas(std::move(paras)) {}

void CUploadFSChunksProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    stream.writeGUID(getProtocolSessionID());
    stream.writeInt(_nEnterprisenumber);
    CFschunksObj::writeObj(stream, _fschunks);
    CDataObj::writeObjs(stream, _arParas);
}

void CUploadFSChunksProtocol::readOutput(CProtocolStream& stream, Value& output) {
    if (read(stream)) protocolreply::readObject<CFsfilesObj>(stream, output);
}
