#pragma once
// The message list and message statuses on the gateway, and two senders of messages that
// carry data-source rows (notify and circle messages; nothing in the client sends them).
//
// Every operation blocks its caller until the reply; out-parameters are set only on success.
// The list and status operations talk to the gateway address of the context and leave the
// offline test to the gateway service; the notify and circle messages go through the
// manager's lasting service, which picks the endpoint by command, and answer 10001 offline.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "CDataSourceMessageInputObj.h"
#include "CDataSourceMessageOutputObj.h"
#include "CGUID.h"
#include "CManagerService.h"
#include "CMessageInstanceObj.h"
#include "NSError.h"

class CMessageMessageManager : public CManagerService {
public:
    using ErrorPtr = std::shared_ptr<NSError>;
    using MessageList = std::vector<std::shared_ptr<CMessageInstanceObj>>;
    using InputList = std::vector<std::shared_ptr<CDataSourceMessageInputObj>>;
    using OutputList = std::vector<std::shared_ptr<CDataSourceMessageOutputObj>>;

    // The status a message is acknowledged with when it reached the client, and when the user
    // read it.
    static constexpr int32_t kStatusReceived = 2;
    static constexpr int32_t kStatusRead = 5;

    CMessageMessageManager();
    explicit CMessageMessageManager(std::weak_ptr<CManagerServiceDelegate> delegate);

    // The messages waiting for the user (the first argument is not used). 30005 when the
    // manager had a service bound.
    int32_t GetMessageList(int32_t unused, std::optional<MessageList>* output,
                           ErrorPtr* protocolerror);
    // One request with one status per message id; the reply's flag is dropped.
    int32_t ReplyMessageInstance(const std::vector<std::shared_ptr<CGUID>>& messageid,
                                 const std::vector<int32_t>& status, ErrorPtr* protocolerror);

    // The rows go as their Avro payloads and come back as rows. The output is left unset when
    // the manager was stopped while the request ran.
    int32_t notifyMessage(const std::optional<std::vector<int32_t>>& receiver,
                          const std::shared_ptr<CMessageInstanceObj>& messageInstanceObj,
                          const InputList& dataObj, std::optional<OutputList>* output,
                          ErrorPtr* protocolError);
    int32_t submitCircleMessage(const std::shared_ptr<CMessageInstanceObj>& messageInstanceObj,
                                const InputList& dataObj, std::optional<OutputList>* output,
                                ErrorPtr* protocolError);

private:
    using RowSender = std::function<int32_t(
        CGWService& service, const std::optional<std::vector<std::shared_ptr<CDataObj>>>& input,
        std::optional<std::vector<std::shared_ptr<CDataObj>>>* reply)>;
    int32_t sendRows(const InputList& dataObj, std::optional<OutputList>* output,
                     const RowSender& send);
};
