/*
 * Holds one chunk of a file on the file server as a shared Object that the file-server upload
 * command sends as its item. Its fields are set through accessors and carried on the wire by the
 * static readBody and writeBody pair. Every field is optional or has a default, so a chunk built
 * with the default constructor can be written as it stands. The backup object is held by shared
 * pointer, so copies of the chunk share it.
 */
#pragma once
// One chunk of a file on the file server.
//
// Wire body, written and read: GUID m_chunkid; string m_szFileid; string m_szFilename; int32
// m_nChunknum; string m_szChunkrange (two numbers joined by a hyphen); data m_data;
// date-time m_uploadtime; ObjectEnvelope of CDataObj m_backup.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CDataObj.h"
#include "CGUID.h"
#include "CModelBaseObj.h"
#include "Value.h"

// writeObj, which the file-server template calls on this type, is not declared here, so it comes
// from a base class.
class CFschunksObj : public Object, public CModelBaseObjDelegate<CFschunksObj> {
public:
    CFschunksObj() = default;

    static void readBody(CProtocolStream& stream, std::shared_ptr<CFschunksObj>& output);
    // Takes the chunk by reference, so it cannot be handed a null chunk. A missing chunk has to be
    // dealt with by whoever builds the envelope before this is called.
    static void writeBody(CProtocolStream& stream, const CFschunksObj& input);

    std::string className() const override { return "CFschunksObj"; }

    const _GUID& chunkid() const { return m_chunkid; }
    void setChunkid(const _GUID& value) { m_chunkid = value; }
    const std::optional<std::string>& szFileid() const { return m_szFileid; }
    // Setters take their value by value and move it in, so a caller passing a temporary pays for
    // no second copy.
    void setSzFileid(std::optional<std::string> value) { m_szFileid = std::move(value); }
    const std::optional<std::string>& szFilename() const { return m_szFilename; }
    void setSzFilename(std::optional<std::string> value) { m_szFilename = std::move(value); }
    int32_t nChunknum() const { return m_nChunknum; }
    void setNChunknum(int32_t value) { m_nChunknum = value; }
    const std::optional<std::string>& szChunkrange() const { return m_szChunkrange; }
    void setSzChunkrange(std::optional<std::string> value) { m_szChunkrange = std::move(value); }
    const std::optional<Data>& data() const { return m_data; }
    void setData(std::optional<Data> value) { m_data = std::move(value); }
    const std::optional<Date>& uploadtime() const { return m_uploadtime; }
    void setUploadtime(std::optional<Date> value) { m_uploadtime = std::move(value); }
    const std::shared_ptr<CDataObj>& backup() const { return m_backup; }
    void setBackup(std::shared_ptr<CDataObj> value) { m_backup = std::move(value); }

private:
    _GUID m_chunkid;
    std::optional<std::string> m_szFileid;
    std::optional<std::string> m_szFilename;
    // Starts at 0, so a chunk that never gets setNChunknum is written with chunk number 0.
    int32_t m_nChunknum = 0;
    std::optional<std::string> m_szChunkrange;
    std::optional<Data> m_data;
    std::optional<Date> m_uploadtime;
    std::shared_ptr<CDataObj> m_backup;
};
