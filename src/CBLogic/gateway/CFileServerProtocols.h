#pragma once
// The file-server upload commands: the query of a file record (which chunks the server
// holds) and the upload of one chunk. Both carry protocolSessionID in their body, copied
// when the request is written, and a list of CDataObj parameters (the uploader passes one
// item "biztype" = "0").
//
// Each class is filled once by its constructor; write appends the request header and then
// the fields below; readOutput reads the reply header and, only when bytes remain after it,
// the reply body into the output (in the forms of ProtocolReply.h).
//
// REST forms, for when the HTTP channel carries commands (the senders already send a
// command registered with transform type 1 through the service's REST path; these classes
// will then override writeHTTPSREEST / readHTTPSREESTOutput):
//  - CQueryFSFilesProtocol: POST "api/file/query", pretty JSON {"fileobj": the dictionary
//    form of the file record}; the reply's response object as a CFsfilesObj.
//  - CUploadFSChunksProtocol: POST "api/file/upload" as a multipart form whose one part
//    carries the chunk's bytes with name, filename, range and chunknum; the reply's "url"
//    in a new CFsfilesObj.

#include <cstdint>
#include <memory>
#include <optional>

#include "CDataObj.h"
#include "CFschunksObj.h"
#include "CFsfilesObj.h"
#include "CModelBaseObj.h"
#include "CProtocolBase.h"

// 14080, the server's record of a file.
// Request: GUID protocolSessionID; int32 enterprise number; ObjectEnvelope CFsfilesObj;
// ObjectArray CDataObj parameters.
// Reply: ObjectEnvelope CFsfilesObj (the object).
class CQueryFSFilesProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 14080;

    // initWithEnterptisenumber:fsfiles:paras:
    CQueryFSFilesProtocol(int32_t enterprisenumber, std::shared_ptr<CFsfilesObj> fsfiles,
                          std::optional<ObjectArray<CDataObj>> paras);

    std::string className() const override { return "CQueryFSFilesProtocol"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    int32_t _nEnterprisenumber;
    std::shared_ptr<CFsfilesObj> _fsfiles;
    std::optional<ObjectArray<CDataObj>> _arParas;
};

// 14079, one chunk of a file.
// Request: GUID protocolSessionID; int32 enterprise number; ObjectEnvelope CFschunksObj;
// ObjectArray CDataObj parameters.
// Reply: ObjectEnvelope CFsfilesObj (the object).
class CUploadFSChunksProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 14079;

    // initWithEnterptisenumber:fsfiles:paras: (the second argument is the chunk)
    CUploadFSChunksProtocol(int32_t enterprisenumber, std::shared_ptr<CFschunksObj> fschunks,
                            std::optional<ObjectArray<CDataObj>> paras);

    std::string className() const override { return "CUploadFSChunksProtocol"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    int32_t _nEnterprisenumber;
    std::shared_ptr<CFschunksObj> _fschunks;
    std::optional<ObjectArray<CDataObj>> _arParas;
};
