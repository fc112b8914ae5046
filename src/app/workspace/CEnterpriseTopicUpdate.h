#pragma once
// The gateway side of the topic package check: whether the enterprise server publishes a newer
// package than the local build, and the queuing of its download. The check blocks its thread
// until the enterprise server answers: run it off the main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "CManagerService.h"

class CMessageInstanceObj;
class NSError;

class CEnterpriseTopicUpdate : public CManagerService {
public:
    using ErrorPtr = std::shared_ptr<NSError>;
    // The client sense the topic check reports.
    static constexpr int32_t kClientSense = 5;
    static constexpr const char* kDownloadTitle = "企业主题包";

    // The address of a newer package into `downloadpath` (empty when the local build is
    // current, or when the reply is no address); the gateway's result (1, 20001 with the
    // server's message, 30005, 10001 offline).
    int32_t CheckTopicVersion(int32_t enterprisenumber, int32_t buildno, std::string* downloadpath,
                              ErrorPtr* protocolerror);
    // Queues the package's download (target type 4) without an operation delegate; 1.
    int32_t AddEnterpriseTopicDownloadIndex(int32_t enterprisenumber,
                                            const std::string& downloadpath);
    // The download index of a package.
    static std::shared_ptr<CMessageInstanceObj> topicDownloadIndex(int32_t enterprisenumber,
                                                                   const std::string& downloadpath);
    // Whether a version reply is an address the download manager can fetch.
    static bool isDownloadAddress(const std::string& reply);
};
