/*
 * Reads and writes a chunk's wire body field by field, in one fixed order shared by both methods.
 * A change to either order must be made in the other too, or the fields after the change would be
 * read into the wrong members.
 */
#include "CFschunksObj.h"

// Builds the whole chunk in a local, and output is replaced only on the last line, after the
// backup envelope has been read.
void CFschunksObj::readBody(CProtocolStream& stream, std::shared_ptr<CFschunksObj>& output) {
    auto chunk = std::make_shared<CFschunksObj>();
    chunk->m_chunkid = stream.readGUID();
    chunk->m_szFileid = stream.readString();
    chunk->m_szFilename = stream.readString();
    chunk->m_nChunknum = stream.readInt();
    chunk->m_szChunkrange = stream.readString();
    chunk->m_data = stream.readData();
    chunk->m_uploadtime = stream.readDateTime();
    CDataObj::readObj(stream, chunk->m_backup);
    output = std::move(chunk);
}

void CFschunksObj::writeBody(CProtocolStream& stream, const CFschunksObj& input) {
    stream.writeGUID(input.m_chunkid);
    stream.writeString(input.m_szFileid);
    stream.writeString(input.m_szFilename);
    stream.writeInt(input.m_nChunknum);
    stream.writeString(input.m_szChunkrange);
    stream.writeData(input.m_data);
    stream.writeDateTime(input.m_uploadtime);
    CDataObj::writeObj(stream, input.m_backup);
}
