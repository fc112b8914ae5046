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
// REST forms (RestForms.cpp), taken when the command is registered with transform type 1:
//  - CQueryFSFilesProtocol: POST "api/file/query", pretty JSON {"fileobj": the dictionary
//    form of the file record}; the reply's response object as a CFsfilesObj.
//  - CUploadFSChunksProtocol: POST "api/file/upload" as a multipart form whose one part
//    carries the chunk's bytes with name, filename, range and chunknum; the reply's "url"
//    in a new CFsfilesObj.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CDataObj.h"
#include "CFschunksObj.h"
#include "CFsfilesObj.h"
#include "CModelBaseObj.h"
#include "CProtocolBase.h"
#include "ProtocolReply.h"

// What both commands carry and answer; `Item` is the file record or the chunk.
// Request: GUID protocolSessionID; int32 enterprise number; ObjectEnvelope Item;
// ObjectArray CDataObj parameters.
// Reply: ObjectEnvelope CFsfilesObj (the object).
template <class Item>
class CFileServerProtocolBase : public CProtocolBase {
public:
    void write(CProtocolStream& stream) override {
        CProtocolBase::write(stream);
        stream.writeGUID(getProtocolSessionID());
        stream.writeInt(_nEnterprisenumber);
        Item::writeObj(stream, _item);
        CDataObj::writeObjs(stream, _arParas);
    }

    void readOutput(CProtocolStream& stream, Value& output) override {
        if (read(stream)) protocolreply::readObject<CFsfilesObj>(stream, output);
    }

protected:
    CFileServerProtocolBase(int16_t commandId, int32_t enterprisenumber, std::shared_ptr<Item> item,
                            std::optional<ObjectArray<CDataObj>> paras)
        : CProtocolBase(commandId),
          _nEnterprisenumber(enterprisenumber),
          _item(std::move(item)),
          _arParas(std::move(paras)) {}

    const std::shared_ptr<Item>& item() const { return _item; }

private:
    int32_t _nEnterprisenumber;
    std::shared_ptr<Item> _item;
    std::optional<ObjectArray<CDataObj>> _arParas;
};

// 14080, the server's record of a file.
class CQueryFSFilesProtocol : public CFileServerProtocolBase<CFsfilesObj> {
public:
    static constexpr int16_t kCommandID = 14080;

    // initWithEnterptisenumber:fsfiles:paras:
    CQueryFSFilesProtocol(int32_t enterprisenumber, std::shared_ptr<CFsfilesObj> fsfiles,
                          std::optional<ObjectArray<CDataObj>> paras);

    std::string className() const override { return "CQueryFSFilesProtocol"; }
    // The REST form (RestForms.cpp).
    void writeHTTPSREEST(CProtocolHTTPSREST& rest) override;
    void readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) override;
};

// 14079, one chunk of a file.
class CUploadFSChunksProtocol : public CFileServerProtocolBase<CFschunksObj> {
public:
    static constexpr int16_t kCommandID = 14079;

    // initWithEnterptisenumber:fsfiles:paras: (the second argument is the chunk)
    CUploadFSChunksProtocol(int32_t enterprisenumber, std::shared_ptr<CFschunksObj> fschunks,
                            std::optional<ObjectArray<CDataObj>> paras);

    std::string className() const override { return "CUploadFSChunksProtocol"; }
    // The REST form (RestForms.cpp).
    void writeHTTPSREEST(CProtocolHTTPSREST& rest) override;
    void readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) override;
};
