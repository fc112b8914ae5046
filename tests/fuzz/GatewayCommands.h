/*
 * Names each gateway command together with a function that builds its request and one that writes
 * a sample reply body, for the fuzz targets that read replies. A target picks an entry by index,
 * calls make for a fresh request and drives that request's reply reader; the seed maker writes the
 * reply header itself and then calls body to append the sample. The body writers write fixed
 * scalars, the shared GUID, a counted GUID list, nothing, or the WireSamples.h object and list
 * samples. Table order is part of the corpus: GatewayReplyFuzz keeps an entry's index in an
 * input's first byte, so inserting or reordering entries changes which command each checked-in
 * input reaches.
 */
#pragma once
// Every gateway command, for the targets that read their replies (the socket reply and the
// REST reply): a request made with empty arguments (only its reply readers matter) and a
// sample reply body written by the project's own writers (WireSamples.h).

#include "CBusinessProtocols.h"
#include "CCertificateProtocols.h"
#include "CContactProtocols.h"
#include "CFileProtocols.h"
#include "CFileServerProtocols.h"
#include "CInformationProtocols.h"
#include "CMessageProtocols.h"
#include "CSessionProtocols.h"
#include "WireSamples.h"

namespace gatewaycommands {

using Request = std::shared_ptr<CProtocolBase>;

// One table entry: name starts the seed file names ("-ok", "-refused"), make builds the request,
// and body writes only what follows the reply header.
struct Command {
    const char* name;
    // A plain function pointer, so the table's captureless lambdas convert to it. Each call builds
    // a new request, so no two runs share a request object.
    Request (*make)();
    // A sample reply body, after the reply header.
    void (*body)(CProtocolStream& stream);
};

// The one GUID used for every GUID argument and for every GUID a body writer writes.
const _GUID kGuid{};
// Lets an argument list pass an absent optional without spelling out its type; make hands it on to
// the request's constructor.
const std::nullopt_t none = std::nullopt;

inline void flag(CProtocolStream& s) {
    // A single byte of 1, the body for commands the table pairs with flag.
    s.writeChar(1);
}
inline void integer(CProtocolStream& s) {
    // A fixed 32-bit value, the body for count and length replies.
    s.writeInt(7);
}
inline void int64(CProtocolStream& s) {
    // A fixed 64-bit value, paired only with CGetServerTime.
    s.writeLongLong(1373000000000);
}
inline void text(CProtocolStream& s) {
    // A string body, paired only with CCheckTopicVersion.
    s.writeString("2");
}
inline void guid(CProtocolStream& s) {
    s.writeGUID(kGuid);
}
// A count-prefixed list: the int 2, then exactly two GUIDs, so the count matches what follows.
inline void guids(CProtocolStream& s) {
    s.writeInt(2);
    s.writeGUID(kGuid);
    s.writeGUID(kGuid);
}
// Writes no bytes; CLogoutProtocol's seed is the reply header alone.
inline void nothing(CProtocolStream&) {}
template <typename T>
inline void object(CProtocolStream& s) {
    // The object and list writers hand off to wiresample, so the samples come from the project's
    // own writers for T.
    wiresample::object<T>(s);
}
template <typename T>
inline void list(CProtocolStream& s) {
    wiresample::list<T>(s);
}

// Takes the arguments by value, passes them as lvalues to make_shared<P>, and returns the request
// as the common base pointer Request.
template <typename P, typename... Args>
Request make(Args... args) {
    return std::make_shared<P>(args...);
}

// Requests are made with empty arguments: only their reply readers matter here.
const Command kCommands[] = {
    {"CGetDirectoryArrayByNodeProtocol", [] { return make<CGetDirectoryArrayByNodeProtocol>(); },
     list<CDirectoryObj>},
    {"CGetBusiness", [] { return make<CGetBusiness>(kGuid, 1, kGuid); }, object<CWorkflowObj>},
    {"CGetBusinessList",
     [] { return make<CGetBusinessList>(kGuid, 1, 0, std::optional<std::string>()); },
     list<CWorkflowObj>},
    {"CGetDataSource",
     [] {
         // The input object is a null shared_ptr; only the reply reader runs on this request.
         return make<CGetDataSource>(kGuid, 1, kGuid,
                                     std::shared_ptr<CDataSourceMessageInputObj>());
     },
     object<CDataSourceMessageOutputObj>},
    {"CGetDataSourceDefine",
     [] {
         // An optional that holds no vector at all, which is not the same as an empty vector.
         return make<CGetDataSourceDefine>(kGuid, 1,
                                           std::optional<std::vector<std::shared_ptr<CGUID>>>());
     },
     list<CDatasourceObj>},
    {"CSubmitBussiness",
     [] { return make<CSubmitBussiness>(kGuid, 1, std::shared_ptr<CWorkflowMessageObj>()); }, guid},
    {"COptDataSource", [] { return make<COptDataSource>(1, std::shared_ptr<CDataObj>()); },
     object<CDataObj>},
    {"CCheckTopicVersion", [] { return make<CCheckTopicVersion>(kGuid, 1, 1, 1, 1, 1); }, text},
    {"CCheckWorkflow",
     [] {
         // Paired with guids, so its sample is a count of 2 and two GUIDs.
         return make<CCheckWorkflow>(kGuid, 1, 1,
                                     std::optional<std::vector<std::shared_ptr<CGUID>>>());
     },
     guids},
    {"CSendUserGISBatchProtocol",
     [] {
         // The GIS batch is an optional holding no value; the reply is one flag byte.
         return make<CSendUserGISBatchProtocol>(kGuid, 1, 1,
                                                std::optional<ObjectArray<CGISDataObj>>());
     },
     flag},
    {"CGetCertificates", [] { return make<CGetCertificates>(kGuid, 1, 1); }, list<CCertificateObj>},
    {"CGetCertificateTime",
     [] {
         return make<CGetCertificateTime>(kGuid, 1, 1,
                                          std::optional<ObjectArray<CDictionaryObj>>());
     },
     list<CCertificateObj>},
    {"CSynchronizeDownloadProtocol",
     [] {
         return make<CSynchronizeDownloadProtocol>(kGuid, 1, std::optional<std::string>(), true);
     },
     list<CContactObj>},
    {"CGetEntContactsByCondition",
     [] {
         return make<CGetEntContactsByCondition>(
             kGuid, 1, 1, std::optional<ObjectArray<CDictionaryObj>>(), 0, 20);
     },
     list<CContactObj>},
    {"CGetEntContactsCountByCondition",
     [] {
         return make<CGetEntContactsCountByCondition>(kGuid, 1, 1,
                                                      std::optional<ObjectArray<CDictionaryObj>>());
     },
     integer},
    {"CGetEntOrgByUser", [] { return make<CGetEntOrgByUser>(kGuid, 1, 1); }, list<CDirectoryObj>},
    {"CGetUploadFileLength",
     [] {
         // The reply body is one integer, read as a length.
         return make<CGetUploadFileLength>(1, kGuid, std::optional<std::string>(), 0,
                                           std::optional<ObjectArray<CDictionaryObj>>());
     },
     integer},
    {"CUploadFilePackage",
     [] { return make<CUploadFilePackage>(std::shared_ptr<CFilePackageObj>()); }, integer},
    {"CGetFilePathByType",
     [] {
         return make<CGetFilePathByType>(kGuid, 1, 1, 0,
                                         std::optional<ObjectArray<CDictionaryObj>>());
     },
     list<CDictionaryObj>},
    {"CGetDataFiles",
     [] { return make<CGetDataFiles>(1, 1, std::optional<ObjectArray<CDictionaryObj>>()); },
     list<CDataFileObj>},
    {"CGetFsFilesLengthSSOProtocol",
     [] { return make<CGetFsFilesLengthSSOProtocol>(kGuid, 1, std::shared_ptr<CFsfilesObj>()); },
     integer},
    {"CDownloadFsFilesSSOProtocol",
     [] {
         // The file and chunk objects are both null; the reply is read as one CFschunksObj sample.
         return make<CDownloadFsFilesSSOProtocol>(kGuid, 1, std::shared_ptr<CFsfilesObj>(),
                                                  std::shared_ptr<CFschunksObj>());
     },
     object<CFschunksObj>},
    {"CQueryFSFilesProtocol",
     [] {
         return make<CQueryFSFilesProtocol>(1, std::shared_ptr<CFsfilesObj>(),
                                            std::optional<ObjectArray<CDataObj>>());
     },
     object<CFsfilesObj>},
    {"CUploadFSChunksProtocol",
     [] {
         return make<CUploadFSChunksProtocol>(1, std::shared_ptr<CFschunksObj>(),
                                              std::optional<ObjectArray<CDataObj>>());
     },
     object<CFschunksObj>},
    {"CGetDirectoryArrayByNode",
     [] { return make<CGetDirectoryArrayByNode>(kGuid, 1, std::optional<std::string>()); },
     list<CDirectoryObj>},
    {"CGetInfoFileListProtocol", [] { return make<CGetInfoFileListProtocol>(kGuid, 1, 1); },
     list<CInfoFileObj>},
    {"CGetInfoNotiListProtocol", [] { return make<CGetInfoNotiListProtocol>(kGuid, 1, 1); },
     list<CInfoNotiObj>},
    {"CGetInfoNoticationDetailProtocol",
     [] { return make<CGetInfoNoticationDetailProtocol>(kGuid, 1, 1, kGuid); },
     object<CInfoNotiDetailObj>},
    {"CGetInfoNotiCommentCountProtocol",
     [] { return make<CGetInfoNotiCommentCountProtocol>(kGuid, 1, 1, kGuid); }, integer},
    {"CGetInfoNotiCommentProtocol",
     [] { return make<CGetInfoNotiCommentProtocol>(kGuid, 1, 1, kGuid, std::optional<Date>()); },
     list<CInfoNotiCommentObj>},
    {"CMessageManagerProtocol", [] { return make<CMessageManagerProtocol>(1); },
     list<CMessageInstanceObj>},
    {"CReplyMessageInstance",
     [] {
         // Both optional lists hold no value; the reply is a single flag byte.
         return make<CReplyMessageInstance>(kGuid, 1,
                                            std::optional<std::vector<std::shared_ptr<CGUID>>>(),
                                            std::optional<std::vector<int32_t>>());
     },
     flag},
    {"CSubmitCircleMessageProtocol",
     [] {
         // The message object is null; the reply is a list of CDataObj samples.
         return make<CSubmitCircleMessageProtocol>(std::shared_ptr<CMessageInstanceObj>(),
                                                   std::optional<ObjectArray<CDataObj>>());
     },
     list<CDataObj>},
    {"CNotifyMessageProtocol",
     [] {
         return make<CNotifyMessageProtocol>(std::optional<std::vector<int32_t>>(),
                                             std::shared_ptr<CMessageInstanceObj>(),
                                             std::optional<ObjectArray<CDataObj>>());
     },
     list<CDataObj>},
    {"CLoginByMobileProtocol",
     [] { return make<CLoginByMobileProtocol>(std::optional<std::string>(), none); },
     object<CRegisterObj>},
    {"CLoginSSOProtocol",
     [] { return make<CLoginSSOProtocol>(std::optional<std::string>(), none); },
     object<CRegisterObj>},
    {"CLogoutProtocol", [] { return make<CLogoutProtocol>(); }, nothing},
    {"CGetUserInfoProtocol", [] { return make<CGetUserInfoProtocol>(kGuid, 1); },
     object<CUserinfoObj>},
    {"CUpdateSessionProtocol", [] { return make<CUpdateSessionProtocol>(1); }, flag},
    // Its reply has a header of its own (see the seeds); the body is a message.
    {"CHeartBeatProtocol", [] { return make<CHeartBeatProtocol>(kGuid, 1); },
     object<CMessageInstanceObj>},
    {"CChangePasswordProtocol",
     [] { return make<CChangePasswordProtocol>(1, std::optional<std::string>(), none); }, flag},
    {"CResetPasswordProtocol",
     [] { return make<CResetPasswordProtocol>(std::optional<std::string>(), none, none, none); },
     flag},
    {"CSetWebLoginKeyProtocol",
     [] {
         return make<CSetWebLoginKeyProtocol>(1, std::optional<std::string>(),
                                              std::optional<ObjectArray<CDataObj>>());
     },
     flag},
    {"CGetSafeCodeProtocol",
     [] {
         return make<CGetSafeCodeProtocol>(std::optional<std::string>(),
                                           std::optional<ObjectArray<CDataObj>>());
     },
     flag},
    {"CGetQuickCodeProtocol",
     [] {
         return make<CGetQuickCodeProtocol>(std::optional<std::string>(),
                                            std::optional<ObjectArray<CDataObj>>());
     },
     flag},
    {"CQuickRegisterByMobileProtocol",
     [] {
         // The first optional is typed explicitly and the next two use none; make's deduced pack
         // takes either.
         return make<CQuickRegisterByMobileProtocol>(1, std::optional<std::string>(), none, none,
                                                     std::optional<ObjectArray<CDataObj>>());
     },
     object<CRegisterObj>},
    {"CQuickLoginByMobileProtocol",
     [] {
         return make<CQuickLoginByMobileProtocol>(std::optional<std::string>(),
                                                  std::optional<ObjectArray<CDataObj>>());
     },
     object<CRegisterObj>},
    {"CApplyEnterpriseAccountProtocol",
     [] {
         return make<CApplyEnterpriseAccountProtocol>(std::optional<std::string>(), none,
                                                      std::shared_ptr<CEnterpriseObj>(),
                                                      std::optional<ObjectArray<CDataObj>>());
     },
     flag},
    {"CUserRegisterProtocol",
     [] { return make<CUserRegisterProtocol>(std::shared_ptr<CUserRegisterObj>()); },
     object<CAccountObj>},
    {"CCheckVersionProtocol",
     [] {
         // The reply is read as one CUpdateSoftwareObj sample.
         return make<CCheckVersionProtocol>(1, 1, 1, 1,
                                            std::optional<ObjectArray<CDictionaryObj>>());
     },
     object<CUpdateSoftwareObj>},
    {"CGetBestEnterpriseServersProtocol",
     [] {
         return make<CGetBestEnterpriseServersProtocol>(
             1, std::optional<ObjectArray<CDictionaryObj>>());
     },
     list<CEnterpriseServerObj>},
    {"CGetServerTime",
     [] { return make<CGetServerTime>(1, std::optional<ObjectArray<CDictionaryObj>>()); }, int64},
};
// The table size, so that a byte modulo it picks an entry. With 52 entries, a first byte of 60
// gives 60 % 52 = 8, which is CCheckWorkflow. The seeds write each index as int8_t, and since
// every index is below 128 the byte reads back unchanged.
constexpr size_t kCommandCount = std::size(kCommands);

}  // namespace gatewaycommands
