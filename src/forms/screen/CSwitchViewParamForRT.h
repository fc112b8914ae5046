#pragma once
// The parameter that opens a form screen: which workflow to show (or which queued submission
// to preview), the view id to return to, the kind of form screen, the values to preset and
// what the opener hands on (its page, query rows, the workflow's creation time and
// enterprise). A new parameter asks for a new screen (m_bNew) and holds nothing else.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CDataSourceMessageOutputObj.h"
#include "CDoubleArray.h"
#include "CSwitchViewParam.h"
#include "Value.h"

class CRichText;

// The kinds of form screen (the switch parameter's vclType), tested as bits.
enum FormScreenKind : int32_t {
    kFormScreenOrdinary = 0,
    kFormScreenEmbedded = 0x2,     // an embedded tab page: no navigation bar
    kFormScreenRowFilled = 0x10,   // filled from the single row handed on
    kFormScreenQueryResult = 0x20  // a query result list
};

// The page's q flags as the form screen reads them.
enum FormPageFlags : int32_t {
    kFormPageQuery = 0x1,  // with kFormPageQueryOwnSource: query before building
    kFormPageQueryOwnSource = 0x4,
    kFormPageFullScreen = 0x10  // the page holds a full-screen control
};

// View ids of the affair browser and what it opens.
inline constexpr int32_t kAffairBrowserViewID = 103439421;
// The first form screen in the browser; each pushed screen takes the tag above its opener's.
inline constexpr int32_t kFirstFormScreenViewTag = 108342100;
inline constexpr int32_t kFormMapScreenViewID = 20364654;

class CSwitchViewParamForRT : public CSwitchViewParam {
public:
    std::string className() const override { return "CSwitchViewParamForRT"; }

    bool m_bNew() const { return m_new; }
    void setM_bNew(bool value) { m_new = value; }
    const std::shared_ptr<CRichText>& m_rt() const { return m_page; }
    void setM_rt(std::shared_ptr<CRichText> page) { m_page = std::move(page); }
    const std::shared_ptr<CDoubleArray>& m_da() const { return m_catalogue; }
    void setM_da(std::shared_ptr<CDoubleArray> value) { m_catalogue = std::move(value); }
    const std::optional<Date>& m_workflowcreatedate() const { return m_createDate; }
    void setM_workflowcreatedate(std::optional<Date> date) { m_createDate = date; }
    int32_t m_nEnterprisenumber() const { return m_enterprise; }
    void setM_nEnterprisenumber(int32_t value) { m_enterprise = value; }
    const std::shared_ptr<CDataSourceMessageOutputObj>& m_dsoutput() const { return m_rows; }
    void setM_dsoutput(std::shared_ptr<CDataSourceMessageOutputObj> rows) {
        m_rows = std::move(rows);
    }
    const std::optional<std::string>& m_previewSendMsgWorkFlowFileName() const {
        return m_previewName;
    }
    void setM_previewSendMsgWorkFlowFileName(std::optional<std::string> name) {
        m_previewName = std::move(name);
    }

private:
    bool m_new = true;
    std::shared_ptr<CRichText> m_page;
    std::shared_ptr<CDoubleArray> m_catalogue;
    std::optional<Date> m_createDate;
    int32_t m_enterprise = 0;
    std::shared_ptr<CDataSourceMessageOutputObj> m_rows;
    std::optional<std::string> m_previewName;
};
