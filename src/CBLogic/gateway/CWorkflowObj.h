#pragma once
// A business form of the enterprise: its id, name, key, creation time, directory node and
// the texts of its files (the form definition ending in "rtx", a file ending in "qzf" and up
// to two ending in "xmp"), each received as a CDictionaryObj whose item code is the file
// name and whose item name is the file's text.
//
// Two wire layouts, and they are different formats:
// Reply (read): GUID m_workflowid; string m_szWorkflowname; skipped int32; skipped string;
//     string m_szKey; skipped int32 x2; date-time m_dtCreatetime; skipped date-time x2;
//     skipped int32; skipped GUID; int32 m_nEnterprisenumber; skipped string;
//     string m_szNodecode; ObjectArray of CDictionaryObj (the files, sorted by ending);
//     skipped string x2; ObjectArray of CDictionaryObj (back-up fields: only "hidden").
// Request (written): GUID m_workflowid; string m_szWorkflowname; string m_szKey;
//     date-time m_dtCreatetime; int32 m_nEnterprisenumber; string m_szNodecode;
//     ObjectArray of four new items (rtx, qzf, xmp1, xmp2: file name and text);
//     int8 m_bCompare.
// Keyed archive: "workflowid", "workflowname", "key", "createtime", "enterprisenumber",
// "nodecode", "rtx", "rtxt", "qzf", "qzft", "xmp1", "xmp1t", "xmp2", "xmp2t", "hidden".
// m_bCompare is not archived.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CDictionaryObj.h"
#include "CGUID.h"
#include "CModelBaseObj.h"
#include "KeyedArchive.h"
#include "Value.h"

class CWorkflowObj : public Coding, public CModelBaseObjDelegate<CWorkflowObj> {
public:
    CWorkflowObj() = default;

    // Reply layout.
    static void readBody(CProtocolStream& stream, std::shared_ptr<CWorkflowObj>& output);
    // Request layout.
    static void writeBody(CProtocolStream& stream, const CWorkflowObj& input);

    void encodeWithCoder(KeyedArchiver& coder) const override;
    void initWithCoder(KeyedUnarchiver& coder) override;
    std::string className() const override { return "CWorkflowObj"; }

    const _GUID& workflowid() const { return m_workflowid; }
    void setWorkflowid(const _GUID& value) { m_workflowid = value; }
    const std::optional<std::string>& szWorkflowname() const { return m_szWorkflowname; }
    void setSzWorkflowname(std::optional<std::string> value) {
        m_szWorkflowname = std::move(value);
    }
    const std::optional<std::string>& szKey() const { return m_szKey; }
    void setSzKey(std::optional<std::string> value) { m_szKey = std::move(value); }
    const std::optional<Date>& dtCreatetime() const { return m_dtCreatetime; }
    void setDtCreatetime(std::optional<Date> value) { m_dtCreatetime = value; }
    int32_t nEnterprisenumber() const { return m_nEnterprisenumber; }
    void setNEnterprisenumber(int32_t value) { m_nEnterprisenumber = value; }
    const std::optional<std::string>& szNodecode() const { return m_szNodecode; }
    void setSzNodecode(std::optional<std::string> value) { m_szNodecode = std::move(value); }
    const std::optional<std::string>& szRtx() const { return m_szRtx; }
    void setSzRtx(std::optional<std::string> value) { m_szRtx = std::move(value); }
    const std::optional<std::string>& szRtxt() const { return m_szRtxt; }
    void setSzRtxt(std::optional<std::string> value) { m_szRtxt = std::move(value); }
    const std::optional<std::string>& szQzf() const { return m_szQzf; }
    void setSzQzf(std::optional<std::string> value) { m_szQzf = std::move(value); }
    const std::optional<std::string>& szQzft() const { return m_szQzft; }
    void setSzQzft(std::optional<std::string> value) { m_szQzft = std::move(value); }
    const std::optional<std::string>& szXmp1() const { return m_szXmp1; }
    void setSzXmp1(std::optional<std::string> value) { m_szXmp1 = std::move(value); }
    const std::optional<std::string>& szXmp1t() const { return m_szXmp1t; }
    void setSzXmp1t(std::optional<std::string> value) { m_szXmp1t = std::move(value); }
    const std::optional<std::string>& szXmp2() const { return m_szXmp2; }
    void setSzXmp2(std::optional<std::string> value) { m_szXmp2 = std::move(value); }
    const std::optional<std::string>& szXmp2t() const { return m_szXmp2t; }
    void setSzXmp2t(std::optional<std::string> value) { m_szXmp2t = std::move(value); }
    bool bCompare() const { return m_bCompare; }
    void setBCompare(bool value) { m_bCompare = value; }
    bool bHidden() const { return m_bHidden; }
    void setBHidden(bool value) { m_bHidden = value; }

private:
    // Files of a form reply, in order: the code's ending (exact, case-sensitive) picks the
    // field pair: "rtx" -> m_szRtx/m_szRtxt, "qzf" -> m_szQzf/m_szQzft, "xmp" -> the first
    // into m_szXmp1/m_szXmp1t, every later one into m_szXmp2/m_szXmp2t. Other endings,
    // codes shorter than the ending and items without a code are ignored.
    void sortFiles(const ObjectArray<CDictionaryObj>& files);
    // The "hidden" flag from the back-up fields: the name of the first item coded exactly
    // "hidden", read as a boolean text (Y, y, T, t or 1-9 first); NO without such an item.
    void takeHidden(const ObjectArray<CDictionaryObj>& backupfields);

    _GUID m_workflowid;
    std::optional<std::string> m_szWorkflowname;
    std::optional<std::string> m_szKey;
    std::optional<Date> m_dtCreatetime;
    int32_t m_nEnterprisenumber = 0;
    std::optional<std::string> m_szNodecode;
    std::optional<std::string> m_szRtx;
    std::optional<std::string> m_szRtxt;
    std::optional<std::string> m_szQzf;
    std::optional<std::string> m_szQzft;
    std::optional<std::string> m_szXmp1;
    std::optional<std::string> m_szXmp1t;
    std::optional<std::string> m_szXmp2;
    std::optional<std::string> m_szXmp2t;
    bool m_bCompare = false;
    bool m_bHidden = false;
};
