/*
 * Defines the constructors of the two file-server upload commands. Each passes its own command id,
 * the enterprise number, its record and the parameter list to the shared template base, which
 * keeps them for write.
 */
#include "CFileServerProtocols.h"

#include <utility>

CQueryFSFilesProtocol::CQueryFSFilesProtocol(int32_t enterprisenumber,
                                             std::shared_ptr<CFsfilesObj> fsfiles,
                                             std::optional<ObjectArray<CDataObj>> paras)
    : CFileServerProtocolBase(kCommandID, enterprisenumber, std::move(fsfiles), std::move(paras)) {}

// The chunk goes into the base's item slot, so write sends it as a CFschunksObj envelope where the
// query command sends a file record.
CUploadFSChunksProtocol::CUploadFSChunksProtocol(int32_t enterprisenumber,
                                                 std::shared_ptr<CFschunksObj> fschunks,
                                                 std::optional<ObjectArray<CDataObj>> paras)
    : CFileServerProtocolBase(kCommandID, enterprisenumber, std::move(fschunks), std::move(paras)) {
}
