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
    // The REST query's block: the reply object of an accepted reply (null when none).
    using RestComplete =
        std::function<void(int32_t result, const Value& reply, const CGWService::ErrorPtr& error)>;

    // Queries the data source of that name with the parameters plus one more, "usernumber"
    // with the context's user number. The caller's list is copied, not changed.
    void simpleGetDataSourceWithDSName(const std::string& name,
                                       const std::optional<ObjectArray<CDictionaryObj>>& input,
                                       Complete complete);
    // Uploads the rows to the data source of that name.
    void simpleUploadDataSourceWithDSName(const std::string& name,
                                          const std::optional<ObjectArray<CDictionaryObj>>& input,
                                          Complete complete);
    // Queries the REST site's URI with a GET and no body.
    void simpleGetDataSourceByREST(const std::string& URI, RestComplete complete);

private:
    // The steps every operation shares: off the main thread, offline and stop checks, one
    // exchange on a manager of type `Manager` attached to this one (`run`), the block once.
    template <class Manager, class Output>
    using Run = std::function<int32_t(Manager& manager, const CContextFields& context,
                                      Output* output, CGWService::ErrorPtr* error)>;
    template <class Manager, class Output>
    void attachedRequest(
        Run<Manager, Output> run,
        std::function<void(int32_t, const Output&, const CGWService::ErrorPtr&)> complete);
};
