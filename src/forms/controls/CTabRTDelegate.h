#pragma once
// What a tab control asks of the form screen that hosts its page (its event delegate): the
// hosting page and business manager, the data-source requests of the controls of the pages
// it builds, and the notice that a tab's page was loaded. The data-source requests of the
// page's data-driven controls come on background threads, the attribute requests on the
// thread that builds the page's model.

#include <functional>
#include <memory>

#include "CBusinessMessageManager.h"
#include "CDataSourceMessageOutputObj.h"
#include "CRichTextControlAtts.h"
#include "CRichTextFrameAtt.h"
#include "OptionalMethods.h"

class CRichText;
class CRichTextCtrl;
class CTabRT;

enum class CTabRTDelegateOp { DidLoadRichTextView };

class CTabRTDelegate : public OptionalMethods<CTabRTDelegateOp> {
public:
    using Page = std::shared_ptr<CRichText>;
    using Ctrl = std::shared_ptr<CRichTextCtrl>;
    using OutputComplete = std::function<void(const std::shared_ptr<CDataSourceMessageOutputObj>&)>;

    virtual void TabRTSegmentedClick(CTabRT& /*tab*/, int /*viewId*/, int /*index*/,
                                     const std::string& /*affairId*/) {}
    virtual void CreateEmbeddedRichTextViewController(CTabRT& /*tab*/, int /*viewId*/,
                                                      const std::string& /*affairId*/) {}
    // Sent only when answered.
    virtual void tabRT(CTabRT& /*tab*/, const Page& /*page*/, unsigned /*index*/) {}

    // The form screen's main page and business manager.
    virtual Page m_rt() { return nullptr; }
    virtual std::shared_ptr<CBusinessMessageManager> m_bm() { return nullptr; }

    virtual void TableChartQueryDataSource(const Page& /*page*/, const Ctrl& /*ctrl*/) {}
    virtual void MulFilterQueryDataSource(const Page& /*page*/, const Ctrl& /*ctrl*/) {}
    virtual void ListCtrlQueryDataSource(const Page& /*page*/, const Ctrl& /*ctrl*/) {}
    virtual void GetTableGridColDropDataSource(const Page& /*page*/,
                                               const std::shared_ptr<CComboBoxRTAtt>& /*att*/) {}
    virtual void TableGridQueryDataSource(const Page& /*page*/, const Ctrl& /*ctrl*/) {}
    virtual void FoldListRTCtrlQueryDataSource(const Page& /*page*/, const Ctrl& /*ctrl*/) {}
    virtual void CascadeSelectorQueryDataSource(const std::shared_ptr<CRichTextFrameAtt>& /*page*/,
                                                const std::shared_ptr<CRichTextCtrlAtt>& /*att*/) {}
    virtual void FillSMSRTByDataSource(const std::shared_ptr<CRichTextFrameAtt>& /*page*/,
                                       const std::shared_ptr<CRichTextCtrlAtt>& /*att*/,
                                       const OutputComplete& /*complete*/) {}
    virtual void FillComboBoxByDataSource(const std::shared_ptr<CRichTextFrameAtt>& /*page*/,
                                          const std::shared_ptr<CRichTextCtrlAtt>& /*att*/,
                                          const OutputComplete& /*complete*/) {}
};
