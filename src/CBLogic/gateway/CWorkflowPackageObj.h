#pragma once
// A package of forms. No request of the system carries one; the codec is kept for the
// protocol's sake.
//
// Wire body, written and read in this order: GUID m_packageid; int32 m_nEnterprisenumber;
// ObjectArray of CWorkflowObj m_arWorkflowsobj (written in the form's request layout, read
// in its reply layout); ObjectArray of CDictionaryObj m_arBackupfield; GUID m_workid.

#include <cstdint>
#include <memory>
#include <optional>

#include "CDictionaryObj.h"
#include "CGUID.h"
#include "CModelBaseObj.h"
#include "CWorkflowObj.h"
#include "Value.h"

class CWorkflowPackageObj : public Object, public CModelBaseObjDelegate<CWorkflowPackageObj> {
public:
    CWorkflowPackageObj() = default;

    static void readBody(CProtocolStream& stream, std::shared_ptr<CWorkflowPackageObj>& output);
    static void writeBody(CProtocolStream& stream, const CWorkflowPackageObj& input);

    std::string className() const override { return "CWorkflowPackageObj"; }

    const _GUID& packageid() const { return m_packageid; }
    void setPackageid(const _GUID& value) { m_packageid = value; }
    int32_t nEnterprisenumber() const { return m_nEnterprisenumber; }
    void setNEnterprisenumber(int32_t value) { m_nEnterprisenumber = value; }
    const std::optional<ObjectArray<CWorkflowObj>>& arWorkflowsobj() const {
        return m_arWorkflowsobj;
    }
    std::optional<ObjectArray<CWorkflowObj>>& arWorkflowsobj() { return m_arWorkflowsobj; }
    void setArWorkflowsobj(std::optional<ObjectArray<CWorkflowObj>> value) {
        m_arWorkflowsobj = std::move(value);
    }
    const std::optional<ObjectArray<CDictionaryObj>>& arBackupfield() const {
        return m_arBackupfield;
    }
    std::optional<ObjectArray<CDictionaryObj>>& arBackupfield() { return m_arBackupfield; }
    void setArBackupfield(std::optional<ObjectArray<CDictionaryObj>> value) {
        m_arBackupfield = std::move(value);
    }
    const _GUID& workid() const { return m_workid; }
    void setWorkid(const _GUID& value) { m_workid = value; }

private:
    _GUID m_packageid;
    int32_t m_nEnterprisenumber = 0;
    std::optional<ObjectArray<CWorkflowObj>> m_arWorkflowsobj;
    std::optional<ObjectArray<CDictionaryObj>> m_arBackupfield;
    _GUID m_workid;
};
