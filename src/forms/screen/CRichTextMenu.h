#pragma once
// Runs one menu item of a form page: its steps in turn on the calling worker thread, each
// possibly skipped by its jump condition, each followed by its tip and by the outcome's
// presentation, which also decides whether the run goes on. The screen that started the run
// hears of it through a CRichTextMenuDelegate; interaction is off during the run and comes
// back on every way the run can end.
//
// A menu object lives for one run of one item: the caller makes a fresh one (make_shared:
// the tip panel keeps its menu alive until the panel is gone).

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "CDataSourceHelper.h"
#include "CMenuRTAtt.h"
#include "CProgressViewPanelHelper.h"
#include "CRichTextFrameAtt.h"
#include "CRichTextMenuDelegate.h"
#include "Value.h"

// The op codes of menu steps.
enum MenuStepOp : int {
    kMenuOpSubmitNow = 1,
    kMenuOpQueryDataSource = 2,
    kMenuOpDeleteRows = 5,
    kMenuOpUploadLocalDS = 6,
    kMenuOpRefresh = 7,
    kMenuOpLinkClick = 8,
    kMenuOpReturnPrevView = 9,
    kMenuOpReturnPrevViewFinish = 11,
    kMenuOpMapAction = 12,
    kMenuOpSetCtrlValue = 13,
    kMenuOpStatistics = 14,
    kMenuOpQueueSheet = 15,
    kMenuOpAlert = 16,
    kMenuOpConfirm = 17,
    kMenuOpUpdateRows = 18,
    kMenuOpInsertRows = 19,
    kMenuOpSaveRows = 20,
    kMenuOpExecute = 21,
    kMenuOpCtrlQueryEvaluate = 24,
    kMenuOpNothing = 41,
    kMenuOpTabItemState = 42,
    kMenuOpSendSMS = 44,
    kMenuOpAssignExpression = 45,
    kMenuOpTabNextItem = 46,
    kMenuOpUploadTitle = 48,
    kMenuOpHandSheetToDelegate = 49,
    kMenuOpManualQuery = 99,
};

class CRichTextMenu : public Object, public CProgressViewPanelDelegate {
public:
    // Seconds a self-closing tip stays.
    static constexpr double kAutoCloseTipSeconds = 3.0;
    // The tip's strip: this far above the key window's bottom, this high.
    static constexpr CGFloat kTipBottomOffset = 100;
    static constexpr CGFloat kTipHeight = 30;

    CRichTextMenu() = default;
    ~CRichTextMenu() override = default;
    std::string className() const override { return "CRichTextMenu"; }

    // Runs every step of the item against the page, synchronously on the calling thread.
    virtual void MenuResponse(const std::shared_ptr<CRichTextFrameAtt>& page,
                              const std::shared_ptr<CMenuItem>& item);
    // 1 for the upload steps (1, 6, 15), 2 for the data-source steps (2, 18, 19, 20), else 0.
    static int menuOpNotiType(int op);

    // A self-closing tip of kAutoCloseTipSeconds without activity indicator.
    void showAutoCloseTip(const std::string& text);
    virtual void showAutoCloseTip(const std::string& text, double delayTime, bool hasActivity);
    // The helper of the tip on screen; none when no tip is up.
    std::shared_ptr<CProgressViewPanelHelper> tip() const;

    const std::weak_ptr<CRichTextMenuDelegate>& m_delegate() const { return m_delegateRef; }
    void setM_delegate(std::weak_ptr<CRichTextMenuDelegate> delegate) {
        m_delegateRef = std::move(delegate);
    }

    // ---- The tip panel's delegate ----------------------------------------------------------
    void touchProgressViewPanel(CProgressViewPanel& panel) override;
    std::shared_ptr<UIView> getProgressViewPanelParent(CProgressViewPanel& panel) override;
    CGRect getProgressViewPanelCoverRect(CProgressViewPanel& panel) override;
    void progressViewPanelDidRemove(CProgressViewPanel& panel) override;

    // ---- Steps that other screens use too --------------------------------------------------
    // "key=value" into the delegate's map action; "key=$ctrl#" takes that control's value.
    Dictionary mapAction(const std::shared_ptr<CRichTextFrameAtt>& page, const std::string& str);
    // "key=value" into the control of the key; "NULL" clears it, "$ctrl#" copies a control.
    void updateCtrlValue(const std::shared_ptr<CRichTextFrameAtt>& page, const std::string& str);
    // Every statistics attribute of the page evaluated in ascending priority.
    void startStatisticalCalculation(const std::shared_ptr<CRichTextFrameAtt>& page);
    // The sum of a column over the query of a data source; 0 when nothing could be read.
    float CalculateDataSource(const std::shared_ptr<CRichTextFrameAtt>& page,
                              const std::string& dsid, const std::string& colName,
                              std::string* error);
    // "qzcount": the number of rows; any other column: the sum of its numeric values.
    static float CalculateFromDataSource(const std::shared_ptr<CDataSourceMessageOutputObj>& output,
                                         const std::string& colName);
    // Copies the photos that the rows' "img_" columns name from the temporary store into the
    // permanent one.
    void CheckImgUpload(const std::shared_ptr<CDataSourceMessageOutputObj>& output);

    // ---- Submission ------------------------------------------------------------------------
    using ErrorPtr = std::shared_ptr<NSError>;
    // What an upload answers when its folder could not be written whole (and was removed).
    static constexpr int kSubmitWriteFailed = 999995;
    // What an upload answers when the send queue's store cannot be read, so the queue took
    // nothing (the folder was removed).
    static constexpr int kSubmitQueueUnreadable = 999994;
    // 1 queued (op 15) or handed to the delegate (op 49); 0 nothing to submit (the error's
    // code 60010 when there were no rows); 60010, 999997, 999998, 999999 (the error's user
    // info holds the required attribute under "999999"); kSubmitWriteFailed;
    // kSubmitQueueUnreadable.
    int UploadSheetData(const std::shared_ptr<CRichTextFrameAtt>& page,
                        const std::shared_ptr<CMenuItemStep>& step, bool rightnow,
                        const std::optional<std::string>& title, ErrorPtr* protocolerror);
    // The rows of a local table queued; 1, 60010 without rows, the table read's code,
    // kSubmitWriteFailed or kSubmitQueueUnreadable.
    int UploadLocalDS(const std::shared_ptr<CRichTextFrameAtt>& page,
                      const std::shared_ptr<CMenuItemStep>& step,
                      const std::optional<std::string>& title);
    // Sheets go through the queue only: always 0.
    int Submit(const std::shared_ptr<CRichTextFrameAtt>& page, bool rightnow,
               const std::optional<std::string>& title, ErrorPtr* protocolerror);
    // Adds "QZCREATETIME" (the server time) to every row without it.
    static void AddDatasourceCreateTime(const std::shared_ptr<CDataSourceMessageInputObj>& input);
    static bool isRecordRTCtrlRunningIn(const std::shared_ptr<CRichTextFrameAtt>& page);
    // An upload record per media file named in the text, the file copied from the temporary
    // store to the permanent one; a file in neither store is skipped. NO when a record or a
    // copy could not be written.
    static bool prepareUploadMediaFileFor(const std::shared_ptr<CRichTextFrameAtt>& page,
                                          const std::string& fileName,
                                          const std::string& uploadPath, int type);

    // Rows a step works on, with their data source and key lists.
    struct CollectedRows {
        std::shared_ptr<CDataSource> datasource;
        DSKeyValueList ikv;
        DSKeyValueList okv;
        std::shared_ptr<CDataSourceMessageOutputObj> output;
    };
    // The page's one record for the data source: its input pairs, then the output pairs whose
    // keys are not among them.
    static CollectedRows BuildUpSingleDataToDataSourceMessageOutput(
        const std::shared_ptr<CRichTextFrameAtt>& page, const std::string& dsid,
        bool withOutputKeys);
    // 1, 999997 (a fold list has unfinished sections) or 999999 (a required value is empty,
    // the message then names the field).
    static int checkRequiredFields(const std::shared_ptr<CRichTextFrameAtt>& page,
                                   const std::shared_ptr<CDataSourceMessageOutputObj>& output,
                                   std::string& message);

protected:
    // The outcome of one step.
    struct StepResult {
        bool failed = false;
        std::optional<std::string> message;
        // The step ended the run itself.
        bool endsRun = false;
    };
    // The state of one run.
    struct RunState {
        std::shared_ptr<CRichTextFrameAtt> page;
        std::shared_ptr<CMenuItemStep> step;
        std::function<void()> tipAction;
        std::optional<std::string> uploadTitle;
        int uploadStepsToCome = 0;
    };

    StepResult runStep(RunState& run);
    void runTipAction(const RunState& run) const;
    bool skipStep(const RunState& run) const;

    template <typename Send>
    bool sendToDelegate(CRichTextMenuDelegateOp op, Send&& send) {
        return sendOptional(m_delegateRef, op, std::forward<Send>(send));
    }
    void enableInteraction(bool enable);
    void endProgress();

    // Steps.
    StepResult stepAlert(RunState& run);
    StepResult stepConfirm(RunState& run);
    StepResult stepLinkClick(RunState& run);
    StepResult stepUploadTitle(RunState& run);
    StepResult stepAssignExpression(RunState& run);
    // The data and submission steps, and the ops nobody knows.
    StepResult runDataStep(RunState& run);
    StepResult stepTableOperation(RunState& run);
    StepResult stepQueryDataSource(RunState& run);
    StepResult stepCtrlQueryEvaluate(RunState& run);
    StepResult stepSendSMS(RunState& run);
    StepResult stepUpload(RunState& run);
    // {user path}/ent/{enterprise}/historyaffair/{extend id}.
    static std::string submissionFolder(const std::string& extendId);
    static std::string submissionFile(const std::string& folder, const std::string& base,
                                      const std::string& extension);
    // A control the user can reach: shown, live and taking touches.
    static bool isAttributeLive(const CRichTextCtrlAtt& attribute);
    static void appendPageValues(const std::shared_ptr<CRichTextFrameAtt>& page,
                                 const std::shared_ptr<CDataSourceMessageOutputObj>& output);
    CollectedRows collectStepRows(const RunState& run);
    // One photo of the temporary store copied to the permanent image folder.
    static void copyPhotoToStore(const std::string& name);

private:
    std::weak_ptr<CRichTextMenu> weakMenu();

    std::weak_ptr<CRichTextMenuDelegate> m_delegateRef;
    mutable std::mutex m_tipLock;
    std::shared_ptr<CProgressViewPanelHelper> m_tip;
    std::weak_ptr<CProgressViewPanel> m_tipPanel;
};

// Runs a menu item without a form screen: the only operation answered is the link click,
// handed to the block with the operation's name and its arguments.
class CRichTextMenuBlockResponse : public CRichTextMenu, public CRichTextMenuDelegate {
public:
    using Response =
        std::function<void(CRichTextMenuBlockResponse& sender, const std::string& operation,
                           const std::shared_ptr<CQueueDictionary>& arguments)>;
    static constexpr const char* kLinkClickOperation =
        "RichTextMenuResponseLinkClick:StaticTextRTAtt:";
    static constexpr const char* kLinkClickArgument = "StaticTextRTAtt";

    explicit CRichTextMenuBlockResponse(Response response);
    static std::shared_ptr<CRichTextMenuBlockResponse> initWithResponseBlock(Response response);
    std::string className() const override { return "CRichTextMenuBlockResponse"; }

    // Runs the item on a fresh menu whose delegate is this object.
    void MenuResponse(const std::shared_ptr<CRichTextFrameAtt>& page,
                      const std::shared_ptr<CMenuItem>& item) override;
    void RichTextMenuResponseLinkClick(CRichTextMenu& menu,
                                       const std::shared_ptr<CStaticTextRTAtt>& link) override;

private:
    Response m_response;
};
