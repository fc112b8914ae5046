#pragma once
// A step of a workflow. No request of the system carries one; the codec is kept for the
// protocol's sake.
//
// Wire body, written and read in the declared order: GUID m_id; int32 m_nSeq;
// int32 m_nSubmiter; int32 m_nHandler; int32 m_nEnterprisenumber; string m_szDescription;
// int32 m_nCreator; date-time m_createtime; GUID m_workflowid; ObjectEnvelope of
// CWorkflowObj m_workflow (written in the request layout, read in the reply layout);
// ObjectArray of CDataObj m_arBackupfileds; string m_szSubmitparameter;
// date-time m_submittime; GUID m_workid; date-time m_updatetime.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CDataObj.h"
#include "CGUID.h"
#include "CModelBaseObj.h"
#include "CWorkflowObj.h"
#include "Value.h"

class CWorkflowStepObj : public Object, public CModelBaseObjDelegate<CWorkflowStepObj> {
public:
    CWorkflowStepObj() = default;

    static void readBody(CProtocolStream& stream, std::shared_ptr<CWorkflowStepObj>& output);
    static void writeBody(CProtocolStream& stream, const CWorkflowStepObj& input);

    std::string className() const override { return "CWorkflowStepObj"; }

    const _GUID& id() const { return m_id; }
    void setId(const _GUID& value) { m_id = value; }
    int32_t nSeq() const { return m_nSeq; }
    void setNSeq(int32_t value) { m_nSeq = value; }
    int32_t nSubmiter() const { return m_nSubmiter; }
    void setNSubmiter(int32_t value) { m_nSubmiter = value; }
    int32_t nHandler() const { return m_nHandler; }
    void setNHandler(int32_t value) { m_nHandler = value; }
    int32_t nEnterprisenumber() const { return m_nEnterprisenumber; }
    void setNEnterprisenumber(int32_t value) { m_nEnterprisenumber = value; }
    const std::optional<std::string>& szDescription() const { return m_szDescription; }
    void setSzDescription(std::optional<std::string> value) { m_szDescription = std::move(value); }
    int32_t nCreator() const { return m_nCreator; }
    void setNCreator(int32_t value) { m_nCreator = value; }
    const std::optional<Date>& createtime() const { return m_createtime; }
    void setCreatetime(std::optional<Date> value) { m_createtime = value; }
    const _GUID& workflowid() const { return m_workflowid; }
    void setWorkflowid(const _GUID& value) { m_workflowid = value; }
    const std::shared_ptr<CWorkflowObj>& workflow() const { return m_workflow; }
    void setWorkflow(std::shared_ptr<CWorkflowObj> value) { m_workflow = std::move(value); }
    const std::optional<ObjectArray<CDataObj>>& arBackupfileds() const { return m_arBackupfileds; }
    std::optional<ObjectArray<CDataObj>>& arBackupfileds() { return m_arBackupfileds; }
    void setArBackupfileds(std::optional<ObjectArray<CDataObj>> value) {
        m_arBackupfileds = std::move(value);
    }
    const std::optional<std::string>& szSubmitparameter() const { return m_szSubmitparameter; }
    void setSzSubmitparameter(std::optional<std::string> value) {
        m_szSubmitparameter = std::move(value);
    }
    const std::optional<Date>& submittime() const { return m_submittime; }
    void setSubmittime(std::optional<Date> value) { m_submittime = value; }
    const _GUID& workid() const { return m_workid; }
    void setWorkid(const _GUID& value) { m_workid = value; }
    const std::optional<Date>& updatetime() const { return m_updatetime; }
    void setUpdatetime(std::optional<Date> value) { m_updatetime = value; }

private:
    _GUID m_id;
    int32_t m_nSeq = 0;
    int32_t m_nSubmiter = 0;
    int32_t m_nHandler = 0;
    int32_t m_nEnterprisenumber = 0;
    std::optional<std::string> m_szDescription;
    int32_t m_nCreator = 0;
    std::optional<Date> m_createtime;
    _GUID m_workflowid;
    std::shared_ptr<CWorkflowObj> m_workflow;
    std::optional<ObjectArray<CDataObj>> m_arBackupfileds;
    std::optional<std::string> m_szSubmitparameter;
    std::optional<Date> m_submittime;
    _GUID m_workid;
    std::optional<Date> m_updatetime;
};
