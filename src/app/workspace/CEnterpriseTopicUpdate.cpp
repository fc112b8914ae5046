/*
 * Asks the enterprise server whether a topic package newer than a build exists, and queues its
 * download. CheckTopicVersion runs the request through businessExchange and passes on the reply
 * only when isDownloadAddress accepts it. topicDownloadIndex builds a message record for a path,
 * and AddEnterpriseTopicDownloadIndex hands that record to the download manager.
 */
#include "CEnterpriseTopicUpdate.h"

#include "CDownloadManager.h"
#include "CGUID.h"
#include "CMessageInstanceObj.h"
#include "Clock.h"

bool CEnterpriseTopicUpdate::isDownloadAddress(const std::string& reply) {
    const auto scheme = reply.find("://");
    if (scheme == std::string::npos || scheme == 0) return false;
    for (size_t i = 0; i < scheme; ++i) {
        const char c = reply[i];
        if (!std::isalpha(static_cast<unsigned char>(c))) return false;
    }
    // Something after the host: a package file name.
    const auto slash = reply.find('/', scheme + 3);
    return slash != std::string::npos && slash + 1 < reply.size() &&
           reply.find_first_of(" \t\r\n") == std::string::npos;
}

int32_t CEnterpriseTopicUpdate::CheckTopicVersion(int32_t enterprisenumber, int32_t buildno,
                                                  std::string* downloadpath,
                                                  ErrorPtr* protocolerror) {
    // Cleared first, so the caller sees an empty path on any failure and whenever nothing is
    // newer.
    if (downloadpath) downloadpath->clear();
    std::optional<std::string> answer;
    const int32_t result =
        businessExchange({.endpoint = Endpoint::EnterpriseServer},
                         [&](CGWService& service, const CContextFields& f) {
                             return service.CheckTopicVersion(
                                 f.m_sessionid, f.m_nUsernumber, enterprisenumber,
                                 f.m_nClienttypeno, kClientSense, buildno, &answer, protocolerror);
                         });
    // A reply that is no address (a build number, a note) means there is nothing newer.
    if (result == GatewayResultCode::kSuccess && answer && isDownloadAddress(*answer) &&
        downloadpath)
        *downloadpath = *answer;
    // The server's result is returned even when no path was set.
    return result;
}

std::shared_ptr<CMessageInstanceObj> CEnterpriseTopicUpdate::topicDownloadIndex(
    int32_t enterprisenumber, const std::string& downloadpath) {
    // Every call makes a new GUID, so two calls for the same path give two distinct records. The
    // content holds the download path, and the send and reply times are both set to the same
    // moment.
    auto mi = std::make_shared<CMessageInstanceObj>();
    const _GUID id = CGUID::GUIDBytes();
    mi->setExtendid(id);
    mi->setSzExtendid(CGUID::GUIDStringWithGUIDBytes(id));
    mi->setSzTitle(std::string(kDownloadTitle));
    mi->setSzContent(downloadpath);
    mi->setNMessagetype(0);
    const Date now{Clock::now()};
    mi->setSendtime(now);
    mi->setReplytime(now);
    mi->setNEnterprisenumber(enterprisenumber);
    mi->setNReadstatus(2);
    mi->setNTargettype(4);
    return mi;
}

int32_t CEnterpriseTopicUpdate::AddEnterpriseTopicDownloadIndex(int32_t enterprisenumber,
                                                                const std::string& downloadpath) {
    // Without a manager nothing is queued, yet 1 is still returned; the completion result is
    // ignored.
    if (auto manager = CDownloadManager::getDownloadManager())
        manager->addDownloadTaskWithIndex(topicDownloadIndex(enterprisenumber, downloadpath),
                                          nullptr, [](bool) {});
    return 1;
}
