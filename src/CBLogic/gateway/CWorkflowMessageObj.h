/*
 * Declares the workflow message model: two process ids, step names and ids, executor numbers,
 * status, send type, form and data-source ids, a time, the content text and three dictionary
 * lists. The static readBody and writeBody give the wire body, while the Coding overrides give the
 * keyed archive. The .cpp lists each field explicitly in both, so the declaration order here has
 * no effect on either form.
 */
#pragma once
// A submitted form instance with its process state: sent by the business submission
// request and kept by the send queue as an archive (extension "wsaffairkv").
//
// Wire body (inside an object envelope), written and read in the declared order:
//     GUID m_workflowProcessid; GUID m_workflowid; string m_szCurrentStepName;
//     int32 m_nCurrentExecutor; int32 m_nCurrentStepState; string m_szPreviewExecuteName;
//     int32 m_nPreviewExecutorid; int32 m_nEcutorid; int32 m_nStatus; GUID m_formid;
//     GUID m_dataSourceid; date-time m_currentTime; string m_szWorkflowContent;
//     ObjectArray m_arKeyValue; ObjectArray m_arFileContents; string m_szCurrentStepid;
//     string m_szPreviewCurrentStepid; string m_szWorkflowName; int32 m_nSendType;
//     ObjectArray m_arBackupfields (lists of CDictionaryObj).
// Keyed archive: "workflowprocessid", "workflowid", "currentstepname", "currentexecutor",
// "currentstepstate", "previewexecutename", "previewexecutorid", "ecutorid", "status",
// "formid", "datasourceid", "currenttime", "workflowcontent", "keyvalue", "filecontents",
// "currentstepid", "previewcurrentstepid", "workflowname", "sendtype". The back-up fields
// are not archived.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CDictionaryObj.h"
#include "CGUID.h"
#include "CModelBaseObj.h"
#include "KeyedArchive.h"
#include "Value.h"

// Derives from Coding for the keyed archive and from CModelBaseObjDelegate, parameterised on this
// class. The delegate's object-level read and write are built on readBody and writeBody.
class CWorkflowMessageObj : public Coding, public CModelBaseObjDelegate<CWorkflowMessageObj> {
public:
    // Defaulted: the integers start at 0, the texts, time and lists start unset, and the four
    // GUIDs take _GUID's default.
    CWorkflowMessageObj() = default;

    // Always builds a new message and stores it in output; it never fills the object output
    // already points to.
    static void readBody(CProtocolStream& stream, std::shared_ptr<CWorkflowMessageObj>& output);
    // Writes every field, the back-up list included, so the wire form carries more than the
    // archive does.
    static void writeBody(CProtocolStream& stream, const CWorkflowMessageObj& input);

    // encodeWithCoder and initWithCoder must use the same key set, or a queued message comes back
    // missing fields.
    void encodeWithCoder(KeyedArchiver& coder) const override;
    void initWithCoder(KeyedUnarchiver& coder) override;
    // Returns the same string the .cpp registers the class under.
    std::string className() const override { return "CWorkflowMessageObj"; }

    const _GUID& workflowProcessid() const { return m_workflowProcessid; }
    void setWorkflowProcessid(const _GUID& value) { m_workflowProcessid = value; }
    const _GUID& workflowid() const { return m_workflowid; }
    void setWorkflowid(const _GUID& value) { m_workflowid = value; }
    const std::optional<std::string>& szCurrentStepName() const { return m_szCurrentStepName; }
    void setSzCurrentStepName(std::optional<std::string> value) {
        m_szCurrentStepName = std::move(value);
    }
    int32_t nCurrentExecutor() const { return m_nCurrentExecutor; }
    void setNCurrentExecutor(int32_t value) { m_nCurrentExecutor = value; }
    int32_t nCurrentStepState() const { return m_nCurrentStepState; }
    void setNCurrentStepState(int32_t value) { m_nCurrentStepState = value; }
    const std::optional<std::string>& szPreviewExecuteName() const {
        return m_szPreviewExecuteName;
    }
    void setSzPreviewExecuteName(std::optional<std::string> value) {
        m_szPreviewExecuteName = std::move(value);
    }
    int32_t nPreviewExecutorid() const { return m_nPreviewExecutorid; }
    void setNPreviewExecutorid(int32_t value) { m_nPreviewExecutorid = value; }
    int32_t nEcutorid() const { return m_nEcutorid; }
    void setNEcutorid(int32_t value) { m_nEcutorid = value; }
    int32_t nStatus() const { return m_nStatus; }
    void setNStatus(int32_t value) { m_nStatus = value; }
    const _GUID& formid() const { return m_formid; }
    void setFormid(const _GUID& value) { m_formid = value; }
    const _GUID& dataSourceid() const { return m_dataSourceid; }
    void setDataSourceid(const _GUID& value) { m_dataSourceid = value; }
    const std::optional<Date>& currentTime() const { return m_currentTime; }
    // Copies the optional Date, whereas the text and list setters move their argument.
    void setCurrentTime(std::optional<Date> value) { m_currentTime = value; }
    const std::optional<std::string>& szWorkflowContent() const { return m_szWorkflowContent; }
    void setSzWorkflowContent(std::optional<std::string> value) {
        m_szWorkflowContent = std::move(value);
    }
    const std::optional<ObjectArray<CDictionaryObj>>& arKeyValue() const { return m_arKeyValue; }
    // The non-const list accessors return the stored optional itself, so callers can edit a list
    // in place without going through a setter.
    std::optional<ObjectArray<CDictionaryObj>>& arKeyValue() { return m_arKeyValue; }
    void setArKeyValue(std::optional<ObjectArray<CDictionaryObj>> value) {
        m_arKeyValue = std::move(value);
    }
    const std::optional<ObjectArray<CDictionaryObj>>& arFileContents() const {
        return m_arFileContents;
    }
    std::optional<ObjectArray<CDictionaryObj>>& arFileContents() { return m_arFileContents; }
    void setArFileContents(std::optional<ObjectArray<CDictionaryObj>> value) {
        m_arFileContents = std::move(value);
    }
    const std::optional<std::string>& szCurrentStepid() const { return m_szCurrentStepid; }
    void setSzCurrentStepid(std::optional<std::string> value) {
        m_szCurrentStepid = std::move(value);
    }
    const std::optional<std::string>& szPreviewCurrentStepid() const {
        return m_szPreviewCurrentStepid;
    }
    void setSzPreviewCurrentStepid(std::optional<std::string> value) {
        m_szPreviewCurrentStepid = std::move(value);
    }
    const std::optional<std::string>& szWorkflowName() const { return m_szWorkflowName; }
    void setSzWorkflowName(std::optional<std::string> value) {
        m_szWorkflowName = std::move(value);
    }
    int32_t nSendType() const { return m_nSendType; }
    void setNSendType(int32_t value) { m_nSendType = value; }
    const std::optional<ObjectArray<CDictionaryObj>>& arBackupfields() const {
        return m_arBackupfields;
    }
    // Changes made through this reference reach writeBody, but not encodeWithCoder, which never
    // writes the back-up list.
    std::optional<ObjectArray<CDictionaryObj>>& arBackupfields() { return m_arBackupfields; }
    void setArBackupfields(std::optional<ObjectArray<CDictionaryObj>> value) {
        m_arBackupfields = std::move(value);
    }

private:
    // Identifies the running process instance; it is the first value on the wire and in the
    // archive.
    _GUID m_workflowProcessid;
    _GUID m_workflowid;
    std::optional<std::string> m_szCurrentStepName;
    int32_t m_nCurrentExecutor = 0;
    int32_t m_nCurrentStepState = 0;
    std::optional<std::string> m_szPreviewExecuteName;
    int32_t m_nPreviewExecutorid = 0;
    // Written, read and archived under the name as spelled, key "ecutorid".
    int32_t m_nEcutorid = 0;
    int32_t m_nStatus = 0;
    _GUID m_formid;
    _GUID m_dataSourceid;
    // Stays unset until a setter or a decode assigns it.
    std::optional<Date> m_currentTime;
    std::optional<std::string> m_szWorkflowContent;
    // Key-value dictionaries, archived under "keyvalue" and written as the first list on the wire.
    std::optional<ObjectArray<CDictionaryObj>> m_arKeyValue;
    // The second dictionary list on the wire, archived under "filecontents".
    std::optional<ObjectArray<CDictionaryObj>> m_arFileContents;
    std::optional<std::string> m_szCurrentStepid;
    std::optional<std::string> m_szPreviewCurrentStepid;
    std::optional<std::string> m_szWorkflowName;
    // The last scalar on the wire; only the back-up list follows it.
    int32_t m_nSendType = 0;
    // The only field the keyed archive leaves out, so it survives only the wire path.
    std::optional<ObjectArray<CDictionaryObj>> m_arBackupfields;
};
