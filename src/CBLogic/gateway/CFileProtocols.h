#pragma once
// The file commands: the package upload (how much of a file the server holds, then its
// packages), the lookup of file paths and of offline data files by type, and the two
// file-server download commands that nothing in the client builds.
//
// Each class is filled once by its constructor; write appends the request header and then
// the fields below; readOutput reads the reply header and, only when bytes remain after it,
// the reply body into the output (in the forms of ProtocolReply.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CDataFileObj.h"
#include "CDictionaryObj.h"
#include "CFilePackageObj.h"
#include "CFschunksObj.h"
#include "CFsfilesObj.h"
#include "CGUID.h"
#include "CModelBaseObj.h"
#include "CProtocolBase.h"

// 13959, how many bytes of a file the server already holds. No session in the body.
// Request: int32 enterprise number; GUID form id; String file name; int32 file type;
// ObjectArray CDictionaryObj parameters.
// Reply: int32 length.
class CGetUploadFileLength : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 13959;

    // initWithEnterptisenumber:formid:filename:filetype:paras:
    CGetUploadFileLength(int32_t enterprisenumber, const _GUID& formid,
                         std::optional<std::string> filename, int32_t filetype,
                         std::optional<ObjectArray<CDictionaryObj>> paras);

    std::string className() const override { return "CGetUploadFileLength"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    int32_t _nEnterprisenumber;
    _GUID _formid;
    std::optional<std::string> _szFilename;
    int32_t _nFiletype;
    std::optional<ObjectArray<CDictionaryObj>> _arParas;
};

// 13960, one package of a file.
// Request: ObjectEnvelope CFilePackageObj and nothing else.
// Reply: int32.
class CUploadFilePackage : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 13960;

    // initWithFilePakeage: the package's content bytes must outlive the write.
    explicit CUploadFilePackage(std::shared_ptr<CFilePackageObj> filepackage);

    std::string className() const override { return "CUploadFilePackage"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    std::shared_ptr<CFilePackageObj> m_filepackage;
};

// 13973, file paths of a business type.
// Request: int32 enterprise number; GUID m_session; int32 user number; int32 business type;
// ObjectArray CDictionaryObj parameters.
// Reply: ObjectArray of CDictionaryObj.
class CGetFilePathByType : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 13973;

    // initWithSessionid:enterptisenumber:usernumber:businesstype:paras:
    CGetFilePathByType(const _GUID& session, int32_t enterprisenumber, int32_t usernumber,
                       int32_t businesstype, std::optional<ObjectArray<CDictionaryObj>> paras);

    std::string className() const override { return "CGetFilePathByType"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    _GUID m_session;
    int32_t m_nEnterprisenumber;
    int32_t m_nUsernumber;
    int32_t m_nBusinesstype;
    std::optional<ObjectArray<CDictionaryObj>> m_arParas;
};

// 13976, the offline data files. The body's session is protocolSessionID at write time.
// Request: int32 enterprise number; GUID protocolSessionID; int32 user number; ObjectArray
// CDictionaryObj parameters.
// Reply: ObjectArray of CDataFileObj.
class CGetDataFiles : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 13976;

    // initWithEnterptisenumber:usernumber:params:
    CGetDataFiles(int32_t enterprisenumber, int32_t usernumber,
                  std::optional<ObjectArray<CDictionaryObj>> params);

    std::string className() const override { return "CGetDataFiles"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    int32_t _nEnterprisenumber;
    int32_t _nUsernumber;
    std::optional<ObjectArray<CDictionaryObj>> _arParam;
};

// 14077, the length of a file on the file server for single sign-on downloads. Nothing in
// the client builds it; its sender does nothing.
// Request: GUID m_sessionid; int32 enterprise number; ObjectEnvelope CFsfilesObj; a missing
// CDataObj envelope.
// Reply: int32.
class CGetFsFilesLengthSSOProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 14077;

    // initWithSession:enterprisenumber:fsfiles:
    CGetFsFilesLengthSSOProtocol(const _GUID& sessionid, int32_t enterprisenumber,
                                 std::shared_ptr<CFsfilesObj> fsfile);

    std::string className() const override { return "CGetFsFilesLengthSSOProtocol"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    _GUID m_sessionid;
    int32_t m_nEnterprsenumber;
    std::shared_ptr<CFsfilesObj> m_fsfile;
};

// 14075, one chunk of a file from the file server for single sign-on downloads. Nothing in
// the client builds it; its sender does nothing.
// Request: GUID m_sessionid; int32 enterprise number; ObjectEnvelope CFschunksObj;
// ObjectEnvelope CFsfilesObj; a missing CDataObj envelope.
// Reply: ObjectEnvelope CFschunksObj.
class CDownloadFsFilesSSOProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 14075;

    // initWithSessionid:enterptisenumber:fsfiles:fschunks:
    CDownloadFsFilesSSOProtocol(const _GUID& sessionid, int32_t enterprisenumber,
                                std::shared_ptr<CFsfilesObj> fsfiles,
                                std::shared_ptr<CFschunksObj> fschunks);

    std::string className() const override { return "CDownloadFsFilesSSOProtocol"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    _GUID m_sessionid;
    int32_t m_nEnterprisenumber;
    std::shared_ptr<CFsfilesObj> m_fsfiles;
    std::shared_ptr<CFschunksObj> m_fschunks;
};
