#pragma once
// The message commands: the user's message list, the acknowledgement of messages by
// status, and the circle and notify messages that carry data rows.
//
// Each class is filled once by its constructor; write appends the request header and then
// the fields below; readOutput reads the reply header and, only when bytes remain after it,
// the reply body into the output (in the forms of ProtocolReply.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "CDataObj.h"
#include "CGUID.h"
#include "CMessageInstanceObj.h"
#include "CModelBaseObj.h"
#include "CProtocolBase.h"

// 13731, the user's messages.
// Request: GUID protocolSessionID; int32 user number.
// Reply: ObjectArray of CMessageInstanceObj (an Array of objects).
class CMessageManagerProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 13731;

    // initWithUsernumber:
    explicit CMessageManagerProtocol(int32_t usernumber);

    std::string className() const override { return "CMessageManagerProtocol"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    int32_t m_nUsernumber;
};

// 13943, the status of messages taken (one status per message id).
// Request: GUID m_sessionid; int32 user number; the ids as a GUID list (int32 count, then
// 16 bytes each, a missing id as 16 zero bytes); the statuses as an int32 list. A missing
// list is int32 0 and 0x00, an empty one int32 0 and 0x01.
// Reply: int8 flag (its byte value as an integer).
class CReplyMessageInstance : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 13943;

    // initWithSessionid:usernumber:messageid:status:
    CReplyMessageInstance(const _GUID& sessionid, int32_t usernumber,
                          std::optional<std::vector<std::shared_ptr<CGUID>>> messageid,
                          std::optional<std::vector<int32_t>> status);

    std::string className() const override { return "CReplyMessageInstance"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    _GUID m_sessionid;
    int32_t m_nUsernumber;
    std::optional<std::vector<std::shared_ptr<CGUID>>> m_arGuid;
    std::optional<std::vector<int32_t>> m_arStatus;
};

// 14089, a circle message with data rows (nothing in the client sends it).
// Request: GUID protocolSessionID; ObjectEnvelope CMessageInstanceObj; ObjectArray CDataObj.
// Reply: ObjectArray of CDataObj.
// REST form (RestForms.cpp): POST "api/sumbitcirclemessage", pretty JSON {"message": the
// message's dictionary, "inputobjs": the data objects' dictionaries}; the reply's "Values"
// list of CDataSourceMessageOutputObj.
class CSubmitCircleMessageProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 14089;

    // initWithMessageInstanceObj:DataObj:
    CSubmitCircleMessageProtocol(std::shared_ptr<CMessageInstanceObj> messageinstanceobj,
                                 std::optional<ObjectArray<CDataObj>> dataobj);

    std::string className() const override { return "CSubmitCircleMessageProtocol"; }
    // The REST form (RestForms.cpp).
    void writeHTTPSREEST(CProtocolHTTPSREST& rest) override;
    void readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) override;
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    std::shared_ptr<CMessageInstanceObj> _messageinstanceobj;
    std::optional<ObjectArray<CDataObj>> _arDataobj;
};

// 14090, a message to chosen receivers with data rows (nothing in the client sends it).
// Request: GUID protocolSessionID; the receivers' user numbers as an int32 list;
// ObjectEnvelope CMessageInstanceObj; ObjectArray CDataObj.
// Reply: ObjectArray of CDataObj.
// REST form (RestForms.cpp): POST "api/notifymessage", pretty JSON {"receivers": the list,
// "message": ..., "inputobjs": ...}; the reply's "Values" list.
class CNotifyMessageProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 14090;

    // initWithReceiver:messageInstanceObj:dataObj:
    CNotifyMessageProtocol(std::optional<std::vector<int32_t>> receiver,
                           std::shared_ptr<CMessageInstanceObj> messageinstanceobj,
                           std::optional<ObjectArray<CDataObj>> dataobj);

    std::string className() const override { return "CNotifyMessageProtocol"; }
    // The REST form (RestForms.cpp).
    void writeHTTPSREEST(CProtocolHTTPSREST& rest) override;
    void readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) override;
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    std::optional<std::vector<int32_t>> _arReceiver;
    std::shared_ptr<CMessageInstanceObj> _messageinstanceobj;
    std::optional<ObjectArray<CDataObj>> _arDataobj;
};
