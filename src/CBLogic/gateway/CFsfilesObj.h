#pragma once
// A file on the file server: its id, size, checksum, chunking and the chunks the server
// already holds ("0-1023,1024-2047": ranges of two numbers joined by a hyphen).
//
// Wire body, written and read: string m_szFileid; string m_szFilename; int32 m_nLength;
// string m_szMD5 (upper-case hex); string m_szContenttype; date-time m_uploadtime; int32
// m_nEnterprisenumber; string m_szUrl; int32 m_nChunktotal; int32 m_nChunksize; string
// m_szUploadchunks; string m_szFileversion; ObjectArray of CDataObj m_backup.
// Dictionary form: "fileid", "md5", "filename", "length" (number), "contenttype" (always
// ""), "chunksize" (number). From a dictionary: "fileid", "filename", "length", "chunktotal",
// "chunksize" (integer values), "uploadchunks", "url"; a key holding the null object leaves
// its field untouched.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CDataObj.h"
#include "CModelBaseObj.h"
#include "Value.h"

class CFsfilesObj : public Object, public CModelBaseObjDelegate<CFsfilesObj> {
public:
    CFsfilesObj() = default;

    static void readBody(CProtocolStream& stream, std::shared_ptr<CFsfilesObj>& output);
    static void writeBody(CProtocolStream& stream, const CFsfilesObj& input);

    static Dictionary protocolObjToDictionary(const std::shared_ptr<CFsfilesObj>& object);
    static std::shared_ptr<CFsfilesObj> dictionaryObjToProtocolObj(const Dictionary& dictionary);

    std::string className() const override { return "CFsfilesObj"; }

    const std::optional<std::string>& szFileid() const { return m_szFileid; }
    void setSzFileid(std::optional<std::string> value) { m_szFileid = std::move(value); }
    const std::optional<std::string>& szFilename() const { return m_szFilename; }
    void setSzFilename(std::optional<std::string> value) { m_szFilename = std::move(value); }
    int32_t nLength() const { return m_nLength; }
    void setNLength(int32_t value) { m_nLength = value; }
    const std::optional<std::string>& szMD5() const { return m_szMD5; }
    void setSzMD5(std::optional<std::string> value) { m_szMD5 = std::move(value); }
    const std::optional<std::string>& szContenttype() const { return m_szContenttype; }
    void setSzContenttype(std::optional<std::string> value) { m_szContenttype = std::move(value); }
    const std::optional<Date>& uploadtime() const { return m_uploadtime; }
    void setUploadtime(std::optional<Date> value) { m_uploadtime = std::move(value); }
    int32_t nEnterprisenumber() const { return m_nEnterprisenumber; }
    void setNEnterprisenumber(int32_t value) { m_nEnterprisenumber = value; }
    const std::optional<std::string>& szUrl() const { return m_szUrl; }
    void setSzUrl(std::optional<std::string> value) { m_szUrl = std::move(value); }
    int32_t nChunktotal() const { return m_nChunktotal; }
    void setNChunktotal(int32_t value) { m_nChunktotal = value; }
    int32_t nChunksize() const { return m_nChunksize; }
    void setNChunksize(int32_t value) { m_nChunksize = value; }
    const std::optional<std::string>& szUploadchunks() const { return m_szUploadchunks; }
    void setSzUploadchunks(std::optional<std::string> value) {
        m_szUploadchunks = std::move(value);
    }
    const std::optional<std::string>& szFileversion() const { return m_szFileversion; }
    void setSzFileversion(std::optional<std::string> value) { m_szFileversion = std::move(value); }
    const std::optional<ObjectArray<CDataObj>>& backup() const { return m_backup; }
    std::optional<ObjectArray<CDataObj>>& backup() { return m_backup; }
    void setBackup(std::optional<ObjectArray<CDataObj>> value) { m_backup = std::move(value); }

private:
    std::optional<std::string> m_szFileid;
    std::optional<std::string> m_szFilename;
    int32_t m_nLength = 0;
    std::optional<std::string> m_szMD5;
    std::optional<std::string> m_szContenttype;
    std::optional<Date> m_uploadtime;
    int32_t m_nEnterprisenumber = 0;
    std::optional<std::string> m_szUrl;
    int32_t m_nChunktotal = 0;
    int32_t m_nChunksize = 0;
    std::optional<std::string> m_szUploadchunks;
    std::optional<std::string> m_szFileversion;
    std::optional<ObjectArray<CDataObj>> m_backup;
};
