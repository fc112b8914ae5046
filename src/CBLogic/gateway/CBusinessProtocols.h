#pragma once
// The business, data-source, topic and position commands: the business directory, the
// list of forms and one form, data-source queries (the classic one and the operation that
// carries Avro rows), data-source definitions, the submission of a filled form, the
// checks of the topic package's and the forms' versions, and the batch upload of positions.
//
// Every class is built once by its constructor (the init operation of its command) and
// never changed afterwards. write() appends the request header and then the fields below;
// readOutput() reads the reply header and, only when bytes remain after it, the reply body
// into `output` in the forms of ProtocolReply.h. A reply cut short throws RangeError,
// which the gateway service answers with 30002.
//
//   class (command id)                      request body                reply body
//   CGetDirectoryArrayByNodeProtocol        GUID session; int32         ObjectArray CDirectoryObj
//     (13387)                               enterprise; String node
//   CGetBusiness (13881)                    GUID form id; GUID session; ObjectEnvelope CWorkflowObj
//                                           int32 enterprise
//   CGetBusinessList (13882)                int32 status; String node;  ObjectArray CWorkflowObj
//                                           GUID session; int32
//                                           enterprise
//   CGetDataSource (13886)                  GUID session; int32         ObjectEnvelope
//                                           enterprise; GUID form id;   CDataSourceMessageOutputObj
//                                           ObjectEnvelope              (version byte 0 only)
//                                           CDataSourceMessageInputObj
//   CGetDataSourceDefine (13982)            GUID session; int32         ObjectArray CDatasourceObj
//                                           enterprise; GUID list of
//                                           data-source ids; missing
//                                           ObjectArray
//   CSubmitBussiness (13895)                GUID session; int32         GUID (the submission's id)
//                                           enterprise; ObjectEnvelope
//                                           CWorkflowMessageObj
//   COptDataSource (14081)                  GUID protocolSessionID;     ObjectEnvelope CDataObj
//                                           int32 enterprise;
//                                           ObjectEnvelope CDataObj
//   CCheckTopicVersion (13967)              int32 enterprise; GUID      String
//                                           session; int32 user; int32
//                                           client type; int32 client
//                                           sense; int32 build; missing
//                                           ObjectArray
//   CCheckWorkflow (13968)                  int32 enterprise; GUID      GUID list
//                                           session; int32 user; GUID
//                                           list of form ids; missing
//                                           ObjectArray
//   CSendUserGISBatchProtocol (13963)       int32 enterprise; GUID      int8 flag
//                                           session; int32 user;
//                                           ObjectArray CGISDataObj;
//                                           missing ObjectArray
//
// "missing ObjectArray" is a parameter list of CDictionaryObj that nothing fills: the five
// bytes 00 00 00 00 00.
//
// REST form (RestForms.cpp): the data-source operation (COptDataSource) travels as a REST
// request once its command id is registered with transform type 1.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CDataObj.h"
#include "CDataSourceMessageInputObj.h"
#include "CDataSourceMessageOutputObj.h"
#include "CDatasourceObj.h"
#include "CDictionaryObj.h"
#include "CDirectoryObj.h"
#include "CGISDataObj.h"
#include "CGUID.h"
#include "CProtocolBase.h"
#include "CWorkflowMessageObj.h"
#include "CWorkflowObj.h"
#include "ProtocolReply.h"

class CGetDirectoryArrayByNodeProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 13387;
    // init: only the command id; the fields stay empty.
    CGetDirectoryArrayByNodeProtocol();
    // initWithSessionid:enterptisenumber:nodecode:
    CGetDirectoryArrayByNodeProtocol(const _GUID& session, int32_t enterprisenumber,
                                     std::optional<std::string> nodecode);
    std::string className() const override { return "CGetDirectoryArrayByNodeProtocol"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    _GUID m_session;
    int32_t m_nEnterprisenumber = 0;
    std::optional<std::string> m_szNodecode;
};

class CGetBusiness : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 13881;
    // initWithSessionid:enterptisenumber:extendid: the extend id is the form's id.
    CGetBusiness(const _GUID& sessionid, int32_t enterprisenumber, const _GUID& extendid);
    std::string className() const override { return "CGetBusiness"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    _GUID m_sessionid;
    int32_t m_nEnterprisenumber = 0;
    _GUID m_extendid;
};

class CGetBusinessList : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 13882;
    // initWithSessionid:enterptisenumber:status:nodecode:
    CGetBusinessList(const _GUID& sessionid, int32_t enterprisenumber, int32_t status,
                     std::optional<std::string> nodecode);
    std::string className() const override { return "CGetBusinessList"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    _GUID m_sessionid;
    int32_t m_nEnterprisenumber = 0;
    int32_t m_nStatus = 0;
    std::optional<std::string> m_szNodecode;
};

// The reply's version byte says how its body is laid out. Only version 0, the plain
// envelope, has a defined layout; a body of any other version is refused with RangeError
// (the service answers 30002 and the caller gets no rows) rather than taken for an
// answer without rows.
class CGetDataSource : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 13886;
    // initWithSessionid:enterptisenumber:formid:datasourceinput:
    CGetDataSource(const _GUID& sessionid, int32_t enterprisenumber, const _GUID& formid,
                   std::shared_ptr<CDataSourceMessageInputObj> input);
    std::string className() const override { return "CGetDataSource"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    _GUID m_sessionid;
    int32_t m_nEnterprisenumber = 0;
    _GUID m_formid;
    std::shared_ptr<CDataSourceMessageInputObj> m_input;
};

class CGetDataSourceDefine : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 13982;
    // initWithSessionid:enterptisenumber:dsid: the ids of the data sources asked for (a null
    // element stands for the empty GUID); no list, what every caller passes, asks for all.
    CGetDataSourceDefine(const _GUID& session, int32_t enterprisenumber,
                         std::optional<std::vector<std::shared_ptr<CGUID>>> dsid);
    std::string className() const override { return "CGetDataSourceDefine"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    _GUID m_session;
    int32_t m_nEnterprisenumber = 0;
    std::optional<std::vector<std::shared_ptr<CGUID>>> m_arDsis;
    // Never set: always written as the missing list.
    std::optional<ObjectArray<CDictionaryObj>> m_arParas;
};

class CSubmitBussiness : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 13895;
    // initWithSessionid:enterptisenumber:workflowmessageobj:
    CSubmitBussiness(const _GUID& session, int32_t enterprisenumber,
                     std::shared_ptr<CWorkflowMessageObj> workflowMessageObj);
    std::string className() const override { return "CSubmitBussiness"; }
    void write(CProtocolStream& stream) override;
    // The id the server gave the submission, as a CGUID.
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    _GUID m_session;
    int32_t m_nEnterprisenumber = 0;
    std::shared_ptr<CWorkflowMessageObj> m_workflowMessageObj;
};

// The data-source operation with Avro rows: the CDataObj carries the schema and the rows
// (see CAVROExchange). The body carries the header session, not a session of its own.
class COptDataSource : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 14081;
    // initWithEnterptisenumber:dataObj:
    COptDataSource(int32_t enterprisenumber, std::shared_ptr<CDataObj> dataObj);
    // initWithSessionid:enterptisenumber:dataObj: the session argument is not used.
    COptDataSource(const _GUID& sessionid, int32_t enterprisenumber,
                   std::shared_ptr<CDataObj> dataObj);
    std::string className() const override { return "COptDataSource"; }
    // The REST form (RestForms.cpp).
    void writeHTTPSREEST(CProtocolHTTPSREST& rest) override;
    void readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) override;
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    int32_t _nEnterprisenumber = 0;
    std::shared_ptr<CDataObj> _dataObj;
};

class CCheckTopicVersion : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 13967;
    // initWithSessionid:usernumber:enterprisenumber:clienttypeno:clientsense:buildno:
    CCheckTopicVersion(const _GUID& sessionid, int32_t usernumber, int32_t enterprisenumber,
                       int32_t clienttypeno, int32_t clientsense, int32_t buildno);
    std::string className() const override { return "CCheckTopicVersion"; }
    void write(CProtocolStream& stream) override;
    // The reply text; a text that does not decode leaves `output` as it was.
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    _GUID m_sessionid;
    int32_t m_nUsernumber = 0;
    int32_t m_nEnterprisenumber = 0;
    int32_t m_nClienttypeno = 0;
    int32_t m_nClientsense = 0;
    int32_t m_nBuildno = 0;
};

class CCheckWorkflow : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 13968;
    // initWithSessionid:usernumber:enterprisenumber:workflowid: the forms whose versions
    // are checked (a null element stands for the empty GUID). No list and an empty list are
    // both written as the empty list.
    CCheckWorkflow(const _GUID& sessionid, int32_t usernumber, int32_t enterprisenumber,
                   std::optional<std::vector<std::shared_ptr<CGUID>>> workflowid);
    std::string className() const override { return "CCheckWorkflow"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    _GUID m_sessionid;
    int32_t m_nUsernumber = 0;
    int32_t m_nEnterprisenumber = 0;
    std::optional<std::vector<std::shared_ptr<CGUID>>> m_arWorkflowid;
};

class CSendUserGISBatchProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 13963;
    // initWithSessionid:usernumber:enterptisenumber:gisdata:
    CSendUserGISBatchProtocol(const _GUID& session, int32_t usernumber, int32_t enterprisenumber,
                              std::optional<ObjectArray<CGISDataObj>> gisdata);
    std::string className() const override { return "CSendUserGISBatchProtocol"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    _GUID m_session;
    int32_t m_nEnterprisenumber = 0;
    int32_t m_nUsernumber = 0;
    std::optional<ObjectArray<CGISDataObj>> m_arGISdata;
};
