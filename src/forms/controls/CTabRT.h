#pragma once
// The tab control of a form: a strip of tab titles over paged content where every page is
// another form of the enterprise, named by the tab's link ("qz-affairs://" and the form's
// id). A page is built when its tab is first shown: the form is fetched through the business
// manager and parsed with the hosting page's values on a background thread, then its page
// view is created on the main thread and its data-driven controls query their data. Until
// then the tab shows an empty placeholder page.
//
// With process control, tabs are filled in order: the tabs after the first unfinished one
// cannot be reached.
//
// The pages are kept by index and touched on the main thread only.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "CBusinessMessageManager.h"
#include "CRichText.h"
#include "CRichTextFullScreenCtrl.h"
#include "CTabRTDelegate.h"
#include "CTabViewBrowser.h"
#include "NSError.h"

class CTabRT : public CRichTextFullScreenCtrl, public CTabViewBrowserDelegate {
public:
    static constexpr const char* kAffairScheme = "qz-affairs://";
    static constexpr const char* kMissingForm = "目标表单不存在！";
    // The result code whose error carries the server's own message.
    static constexpr int32_t kServerMessageCode = 20001;
    static constexpr int32_t kFound = 1;

    using PageComplete = std::function<void(const std::shared_ptr<CRichText>& page,
                                            const std::shared_ptr<NSError>& error)>;
    // Queries a page's own data source; 1 and the rows on success. The form screen's sheet
    // query serves it.
    using SheetQuery =
        std::function<int(int32_t enterprise, const std::shared_ptr<CDataSource>& datasource,
                          const std::shared_ptr<CRichTextFrameAtt>& page,
                          const std::shared_ptr<CBusinessMessageManager>& manager,
                          std::shared_ptr<CDataSourceMessageOutputObj>& output)>;

    CTabRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
           std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    std::string className() const override { return "CTabRT"; }

    static void setSheetQuery(SheetQuery query);

    std::shared_ptr<CTabRTAtt> tabAtt() const;
    const std::shared_ptr<CTabViewBrowser>& m_tabViewBrowser() const { return m_browser; }
    unsigned lastFinishIndex() const { return m_lastFinishIndex; }

    // Builds the strip from the attribute again (the pages are kept).
    void refreshTabItems();
    void Reload() override { refreshTabItems(); }
    // Moves to the next tab; NO on the last one.
    bool SwitchNextItem();
    // Sets the current tab's background state and redraws its tab.
    void ModifyTabItemState(int state);
    unsigned currentRichTextViewIndex() const;
    std::shared_ptr<CRichText> richTextViewAtIndex(unsigned index) const;
    std::shared_ptr<CRichText> currentTextView() const;
    // Builds the tab's page again from its form with the page's current values.
    void recreatedRichTextViewIndex(unsigned index);
    void createRichTextViewAtIndex(unsigned index, PageComplete complete);
    std::shared_ptr<CRichTextFrameAtt> createFrameAttWithXMLText(
        const std::string& xml, const std::shared_ptr<CQueueDictionary>& param);
    void createRichTextViewWithFrameAtt(
        const std::shared_ptr<CRichTextFrameAtt>& page,
        const std::function<void(const std::shared_ptr<CRichText>&)>& complete);

    void KeyBoardWillShow(CGFloat height, const Notification& noti) override;
    void KeyBoardWillHide(CGFloat height, const Notification& noti) override;
    void CancelRequest() override;
    void invalidAllDelegate();
    void disableScroll();
    void enableScroll();

    std::shared_ptr<UIView> tabViewBorwserContentViewAtIndex(CTabViewBrowser& browser,
                                                             unsigned index) override;
    void tabViewBorwserContentWillMove(CTabViewBrowser& browser) override;
    void tabViewBorwserWillMoveToIndex(CTabViewBrowser& browser, unsigned index) override;
    void tabViewBorwserDidMoveToIndex(CTabViewBrowser& browser, unsigned index) override;

    // Hands out the control's weak pointer (see CRichTextCtrl::create).
    void didCreate() override;

private:
    std::shared_ptr<CTabRTDelegate> owner() const;
    // Parses a tab page's model, asking the host for the data of its drop-downs, text
    // messages and cascade selectors; any thread.
    static std::shared_ptr<CRichTextFrameAtt> parseTabPage(
        const std::string& xml, const std::shared_ptr<CQueueDictionary>& param,
        const std::shared_ptr<CTabRTDelegate>& host);
    std::shared_ptr<CTabItem> tabItemFor(const CTabItemAtt& item) const;
    void resignCurrentPage();

    std::shared_ptr<CTabViewBrowser> m_browser;
    std::map<unsigned, std::shared_ptr<CRichText>> m_dicRichTextView;
    unsigned m_lastFinishIndex = 0;
};
