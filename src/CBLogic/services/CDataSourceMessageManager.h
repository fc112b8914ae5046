#pragma once
// Shortcuts for screens that want the rows of a server data source by name, or want to upload
// rows to one, without handling managers themselves.
//
// Each operation runs off the main thread (queued when called on the main thread, inline
// elsewhere) and calls its block exactly once, on that thread: the result code, the output or
// nil, the server's error or nil. Offline: 10001 and nothing is sent. A manager stopped or
// terminated before or during the exchange answers 30005 without output.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CBusinessDataRequestManager.h"
#include "CContext.h"
#include "CDataSourceMessageOutputObj.h"
#include "CDictionaryObj.h"
#include "CGWService.h"

class CDataSourceMessageManager : public CBusinessDataRequestManager {
public:
    using Complete =
        std::function<void(int32_t result, const std::shared_ptr<CDataSourceMessageOutputObj>&,
                           const CGWService::ErrorPtr& error)>;

    // Queries the data source of that name with the parameters plus one more, "usernumber"
    // with the context's user number. The caller's list is copied, not changed.
    void simpleGetDataSourceWithDSName(const std::string& name,
                                       const std::optional<ObjectArray<CDictionaryObj>>& input,
                                       Complete complete);
    // Uploads the rows to the data source of that name.
    void simpleUploadDataSourceWithDSName(const std::string& name,
                                          const std::optional<ObjectArray<CDictionaryObj>>& input,
                                          Complete complete);

private:
    // The steps both operations share; `run` does the exchange on an attached business
    // manager.
    using Run = std::function<int32_t(
        class CBusinessMessageManager& manager, const CContextFields& context,
        std::shared_ptr<CDataSourceMessageOutputObj>* output, CGWService::ErrorPtr* error)>;
    void dataSourceRequest(Run run, Complete complete);
};
