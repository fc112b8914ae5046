/*
 * Implements the message operations as senders handed to the base's exchange helpers. The list and
 * status calls go through businessExchange to the gateway endpoint. The notify and circle senders
 * share sendRows, which turns the input rows into Avro payloads and sends them over the lasting
 * service. It converts the reply back into rows only on success, and only while the manager still
 * accepts requests.
 */
#include "CMessageMessageManager.h"

#include <utility>

#include "CAVROExchange.h"
#include "CContext.h"
#include "CGWService.h"

CMessageMessageManager::CMessageMessageManager() = default;

CMessageMessageManager::CMessageMessageManager(std::weak_ptr<CManagerServiceDelegate> delegate)
    : CManagerService(std::move(delegate)) {}

int32_t CMessageMessageManager::GetMessageList(int32_t /*unused*/,
                                               std::optional<MessageList>* output,
                                               ErrorPtr* protocolerror) {
    return businessExchange(
        {.offlineTest = false}, [&](CGWService& service, const CContextFields& f) {
            // The session id and user number come from the snapshot taken when the operation
            // began, not from the context at send time.
            return service.GetMessageList(f.m_sessionid, f.m_nUsernumber, output, protocolerror);
        });
}

int32_t CMessageMessageManager::ReplyMessageInstance(
    const std::vector<std::shared_ptr<CGUID>>& messageid, const std::vector<int32_t>& status,
    ErrorPtr* protocolerror) {
    return businessExchange(
        {.offlineTest = false}, [&](CGWService& service, const CContextFields& f) {
            int32_t flag = 0;
            return service.ReplyMessageInstance(f.m_sessionid, f.m_nUsernumber, messageid, status,
                                                &flag, protocolerror);
        });
}

int32_t CMessageMessageManager::sendRows(const InputList& dataObj,
                                         std::optional<OutputList>* output, const RowSender& send) {
    auto context = CContext::GetContext();
    // The offline test runs here, before any payload is built, so the exchange's own test is
    // turned off; without a context, the exchange itself answers kNotCompleted.
    if (context && context->m_bIsoffline()) return GatewayResultCode::kOffline;
    // The rows travel as Avro payloads, one per input, in order.
    std::vector<std::shared_ptr<CDataObj>> payloads;
    // One payload per input, in input order; the vector converts to an engaged optional, so an
    // empty input still sends an empty list.
    for (const auto& input : dataObj) payloads.push_back(CAVROExchange().parseOptDSInput(input));
    std::optional<std::vector<std::shared_ptr<CDataObj>>> reply;
    const int32_t result = lastingServiceExchange({.offlineTest = false},
                                                  [&](CGWService& service, const CContextFields&) {
                                                      return send(service, payloads, &reply);
                                                  });
    // The exchange's late test is off here, so this check is what leaves output unset when the
    // manager was stopped during a successful exchange.
    if (result == GatewayResultCode::kSuccess && isCanRequest() && output) {
        OutputList rows;
        // An unset reply gives an empty row list, so output is still set on success.
        for (const auto& payload : reply.value_or(std::vector<std::shared_ptr<CDataObj>>{}))
            rows.push_back(CAVROExchange().parseOptDSOutput(payload));
        *output = std::move(rows);
    }
    return result;
}

int32_t CMessageMessageManager::notifyMessage(
    const std::optional<std::vector<int32_t>>& receiver,
    const std::shared_ptr<CMessageInstanceObj>& messageInstanceObj, const InputList& dataObj,
    std::optional<OutputList>* output, ErrorPtr* protocolError) {
    // The generic lambda fits RowSender; its captures by reference stay valid because sendRows
    // calls it before returning.
    return sendRows(dataObj, output, [&](CGWService& service, const auto& input, auto* reply) {
        return service.notifyMessage(receiver, messageInstanceObj, input, reply, protocolError);
    });
}

int32_t CMessageMessageManager::submitCircleMessage(
    const std::shared_ptr<CMessageInstanceObj>& messageInstanceObj, const InputList& dataObj,
    std::optional<OutputList>* output, ErrorPtr* protocolError) {
    return sendRows(dataObj, output, [&](CGWService& service, const auto& input, auto* reply) {
        return service.submitCircleMessage(messageInstanceObj, input, reply, protocolError);
    });
}
