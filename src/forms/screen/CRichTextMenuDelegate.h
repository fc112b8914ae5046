#pragma once
// What a menu run asks of the screen that started it. Every operation is optional: the run
// asks responds() first and, for one the delegate does not answer, uses the default stated
// here (an unanswered question about the top screen counts as YES, a query as refused, the
// form as none).

#include <memory>
#include <string>

#include "CDataSource.h"
#include "CDataSourceMessageInputObj.h"
#include "CDataSourceMessageOutputObj.h"
#include "CDictionaryObj.h"
#include "CMessageInstanceObj.h"
#include "CQueueDictionary.h"
#include "CWorkflowObj.h"
#include "NSError.h"
#include "OptionalMethods.h"
#include "Value.h"

class CRichTextMenu;
class CRichTextFrameAtt;
class CStaticTextRTAtt;

enum class CRichTextMenuDelegateOp {
    UserInteractionEnabled,
    IsTopViewController,
    CreateShowProgressViewPanel,
    EndProgressViewPanel,
    ResponseLinkClick,
    ReturnPrevView,
    ReturnPrevViewFinish,
    Refresh,
    RefreshPartial,
    LoadQueryDSByControl,
    ManualQuery,
    MapKeyValue,
    CtrlQueryIkv,
    GetWorkflowObj,
    SetLogicExpressCaleValue,
    ModiftyTabItemState,
    TabNextItem,
    CtrlQueryEnterprisenumber,
    Evaluate,
    SetStatisticsCaleValue,
    UploadData,
};

class CRichTextMenuDelegate : public OptionalMethods<CRichTextMenuDelegateOp> {
public:
    using Output = std::shared_ptr<CDataSourceMessageOutputObj>;
    using ErrorPtr = std::shared_ptr<NSError>;

    // NO before the first step, YES when the run ends, however it ends.
    virtual void RichTextMenuUserInteractionEnabled(CRichTextMenu& /*menu*/, bool /*enable*/) {}
    // Alerts and confirms are shown only while the screen is on top.
    virtual bool RichTextMenuIsTopViewController(CRichTextMenu& /*menu*/) { return true; }
    // Declared for screens that show a progress panel of their own; a run never sends it.
    virtual void RichTextMenuCreateShowProgressViewPanel(CRichTextMenu& /*menu*/,
                                                         const std::string& /*title*/) {}
    // After every step that ran.
    virtual void RichTextMenuEndProgressViewPanel(CRichTextMenu& /*menu*/) {}
    // On the main queue.
    virtual void RichTextMenuResponseLinkClick(CRichTextMenu& /*menu*/,
                                               const std::shared_ptr<CStaticTextRTAtt>& /*link*/) {}
    virtual void RichTextMenuReturnPrevView(CRichTextMenu& /*menu*/) {}
    virtual void RichTextMenuReturnPrevViewFinish(CRichTextMenu& /*menu*/) {}
    virtual void RichTextMenuRefresh(CRichTextMenu& /*menu*/) {}
    virtual void RichTextMenuRefreshPartial(CRichTextMenu& /*menu*/) {}
    // The data source's server query; 1 with the output filled.
    virtual int RichTextMenuLoadQueryDSByControl(CRichTextMenu& /*menu*/, int /*enterprisenumber*/,
                                                 const std::shared_ptr<CDataSource>& /*ds*/,
                                                 ObjectArray<CDictionaryObj>& /*ikv*/,
                                                 Output& /*output*/, ErrorPtr* /*error*/) {
        return 0;
    }
    virtual void RichTextMenuManualQuery(CRichTextMenu& /*menu*/,
                                         const std::shared_ptr<CRichTextFrameAtt>& /*page*/) {}
    virtual void RichTextMenuMapKeyValue(CRichTextMenu& /*menu*/, const Dictionary& /*keyValue*/) {}
    // A data source's query over the given input keys; 1 with the output filled.
    virtual int RichTextMenuCtrlQueryIkv(int /*enterprisenumber*/,
                                         const std::shared_ptr<CQueueDictionary>& /*ikv*/,
                                         const std::shared_ptr<CDataSource>& /*ds*/,
                                         Output& /*output*/, ErrorPtr* /*error*/) {
        return 0;
    }
    // The form being filled; none makes a submission do nothing.
    virtual std::shared_ptr<CWorkflowObj> RichTextMenuGetWorkflowObj(CRichTextMenu& /*menu*/) {
        return nullptr;
    }
    virtual void RichTextMenuSetLogicExpressCaleValue(CRichTextMenu& /*menu*/,
                                                      const std::string& /*key*/,
                                                      const std::optional<std::string>& /*value*/) {
    }
    virtual void RichtextMenuModiftyTabItemState(CRichTextMenu& /*menu*/, int /*state*/) {}
    virtual void RichtextMenuTabNextItem(CRichTextMenu& /*menu*/) {}
    // A data source of the page queried by id; 1 with the output filled.
    virtual int RichTextMenuCtrlQueryEnterprisenumber(
        CRichTextMenu& /*menu*/, int /*enterprisenumber*/,
        const std::shared_ptr<CRichTextFrameAtt>& /*page*/, const std::string& /*dsid*/,
        Output& /*output*/, ErrorPtr* /*error*/) {
        return 0;
    }
    virtual void RichTextMenuEvaluate(CRichTextMenu& /*menu*/, const Output& /*output*/) {}
    virtual void RichTextMenuSetStatisticsCaleValue(CRichTextMenu& /*menu*/,
                                                    const std::string& /*key*/,
                                                    const std::string& /*value*/) {}
    // A sheet handed over instead of queued, with the value of the step's control.
    virtual void richTextMenu(CRichTextMenu& /*menu*/,
                              const std::shared_ptr<CDataSourceMessageInputObj>& /*input*/,
                              const std::shared_ptr<CMessageInstanceObj>& /*message*/,
                              const Value& /*result*/) {}
};
