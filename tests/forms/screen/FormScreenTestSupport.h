/*
 * Wires the test pieces into one chain. A CatalogueScreen button calls open, which fills a
 * CSwitchViewParamForRT and hands it to the container's switchViewNext. TestMainFrame answers
 * kAffairBrowserViewID by making a RecordingBrowser, and the browser's createFormScreen makes
 * RecordingFormScreen instances. One shared Log is passed down that chain by shared_ptr, so every
 * screen writes into the one record the test reads. workflowBody and makeWorkflow supply the
 * server's side of a form, using the same formGuid id and Date{100} creation date that open puts
 * into the parameter.
 */
#pragma once
// What the form screen tests share: a logged-in context whose enterprise server (a loopback
// gateway peer) serves the workflows of a test catalogue, the headless screen of 320 × 480
// on the manual clock, a main frame stand-in that opens the affair browser for 103439421 and
// records 20364654, a catalogue screen with one button per form, and form screens whose
// loaders and page events are recorded with their thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CAffairBrowserViewController.h"
#include "CBusinessProtocols.h"
#include "CCustomNavigationBar.h"
#include "CDictionaryObj.h"
#include "CMenuRTAtt.h"
#include "CModelBaseObj.h"
#include "CProtocolStream.h"
#include "CRichTextViewController.h"
#include "CUIStyleSkinManager.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "HostScript.h"
#include "KeyedArchive.h"
#include "ManagerTestSupport.h"
#include "Snapshot.h"
#include "UIAlertView.h"
#include "UIButton.h"
#include "UILabel.h"
#include "UIWindow.h"

namespace formscreen {

// The enterprise number goes both into the body workflowBody writes and into every parameter
// CatalogueScreen::open builds, so the two sides carry the same value.
inline constexpr int32_t kEnt = 12;

// Starts from one fixed GUID and overwrites only its last byte with n, so formGuid(1) and
// formGuid(2) differ in that byte alone and each n from 0 to 255 gives a distinct id.
inline _GUID formGuid(uint8_t n) {
    _GUID guid = CGUID::GUIDBytesWithGUIDString("6F9619FF-8B86-D011-B42D-00C04FC96400");
    guid.byte15 = n;
    return guid;
}
// The same id as formGuid(n), in its string form.
inline std::string formText(uint8_t n) {
    return CGUID::GUIDStringWithGUIDBytes(formGuid(n));
}

// The bytes CProtocolStream writes for a lone GUID, with no envelope around it.
inline Data guidBytes(const _GUID& guid) {
    CProtocolStream out;
    out.writeGUID(guid);
    return out.data();
}

// Builds the workflow object directly, without the wire encoding that workflowBody goes through.
inline std::shared_ptr<CWorkflowObj> makeWorkflow(const _GUID& id, const std::string& definition) {
    auto workflow = std::make_shared<CWorkflowObj>();
    workflow->setWorkflowid(id);
    workflow->setSzRtxt(definition);
    return workflow;
}

// A workflow as the server sends it, its definition under "form.rtx".
inline Data workflowBody(const _GUID& id, const std::string& definition) {
    CProtocolStream out;
    // writeEnvelopeHead returns the position that patchEnvelope completes at the end, so every
    // field has to be written before the patch.
    const uint32_t at = CModelBaseObj::writeEnvelopeHead(out);
    out.writeGUID(id);
    out.writeString("Form");
    out.writeInt(0);
    out.writeString("");
    out.writeString("K");
    out.writeInt(0);
    out.writeInt(0);
    // Date{100} is also the creation date CatalogueScreen::open sets, and kEnt below is the
    // enterprise number it sets, so body and request carry the same values.
    out.writeDateTime(Date{100});
    out.writeDateTime(Date{0});
    out.writeDateTime(Date{0});
    out.writeInt(0);
    out.writeGUID(_GUID{});
    out.writeInt(kEnt);
    out.writeString("");
    out.writeString("N1");
    CDictionaryObj::writeObjs(
        out, ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("form.rtx", definition)});
    out.writeString("");
    out.writeString("");
    CDictionaryObj::writeObjs(out, std::optional<ObjectArray<CDictionaryObj>>());
    CModelBaseObj::patchEnvelope(out, at);
    return out.data();
}

// What the recording screens saw, in order, each with whether it came on the main thread.
struct Log {
    struct Entry {
        std::string what;
        std::string target;
        bool onMain = false;
    };
    // Takes the lock because loaders and GetBusiness may call it off the main thread while the
    // test reads; isMainThread runs on the calling thread, so onMain records where the event
    // happened.
    void add(std::string what, std::string target = "") {
        std::lock_guard lock(mutex);
        entries.push_back({std::move(what), std::move(target), isMainThread()});
    }
    // Returns a copy taken under the lock, so callers can walk it while other threads keep adding.
    std::vector<Entry> all() const {
        std::lock_guard lock(mutex);
        return entries;
    }
    // Joins what and target with a space, or gives what alone when target is empty; for example
    // the entry ("reload", "grid1") reads "reload grid1".
    std::vector<std::string> whats() const {
        std::vector<std::string> out;
        for (const auto& e : all())
            out.push_back(e.target.empty() ? e.what : e.what + " " + e.target);
        return out;
    }
    // Matches on what only, so entries with any target count; count("reload") does not include
    // "reloadDynamic".
    size_t count(const std::string& what) const {
        const auto list = all();
        return static_cast<size_t>(std::count_if(list.begin(), list.end(),
                                                 [&](const Entry& e) { return e.what == what; }));
    }
    void clear() {
        std::lock_guard lock(mutex);
        entries.clear();
    }
    // The menu items whose steps run now on the recording screens, by title (any thread).
    void menuRunBegan(const std::string& item) {
        std::lock_guard lock(mutex);
        runningItems.push_back(item);
    }
    // Removes only the first matching title, so two overlapping runs of the same item leave one
    // entry until the second ends; an unknown title is ignored.
    void menuRunEnded(const std::string& item) {
        std::lock_guard lock(mutex);
        const auto it = std::find(runningItems.begin(), runningItems.end(), item);
        if (it != runningItems.end()) runningItems.erase(it);
    }
    std::vector<std::string> menuRuns() const {
        std::lock_guard lock(mutex);
        return runningItems;
    }
    // Guards entries and runningItems only; screens is kept to the main thread and the two
    // switches are atomic.
    mutable std::mutex mutex;
    std::vector<Entry> entries;
    std::vector<std::string> runningItems;
    // The form screens the browsers made (main thread).
    std::vector<std::weak_ptr<CRichTextViewController>> screens;
    // Whether the recording screens build their real wait rows besides recording them.
    std::atomic<bool> realWaitRows{false};
    // Whether the recording screens also run the screen's own events, returns and loaders.
    std::atomic<bool> realScreen{false};
};

// Empty when the control, its attribute or its id is missing, so log targets stay plain strings
// for unnamed controls.
inline std::string ctrlId(const std::shared_ptr<CRichTextCtrl>& ctrl) {
    return ctrl && ctrl->m_att() ? ctrl->m_att()->m_szID().value_or("") : std::string();
}

// A form screen whose loaders answer at once and record themselves.
class RecordingFormScreen : public CRichTextViewController {
public:
    // All screens built with the same Log write into it, so a test sees the events of several
    // screens in one order.
    RecordingFormScreen(CGRect frame, ParamPtr param, std::shared_ptr<Log> log)
        : CRichTextViewController(frame, std::move(param)), log(std::move(log)) {}

    using CRichTextViewController::businessAnswered;

    // The build/built pair brackets the base build, so whatever the build triggers is logged
    // between the two.
    void InitRTCtrl(const std::shared_ptr<CRichText>& page) override {
        log->add("build");
        CRichTextViewController::InitRTCtrl(page);
        log->add("built");
    }
    // Always runs the base query, unlike the loaders below, which call the base only when
    // realScreen is set.
    void SheetAutoQuery(const std::shared_ptr<CRichTextFrameAtt>& model) override {
        log->add("SheetAutoQuery");
        CRichTextViewController::SheetAutoQuery(model);
    }
    // With realScreen false the event is only recorded, which is how these overrides answer at
    // once.
    void OnLoad(const Target& t, CRichText& r) override {
        log->add("OnLoad");
        if (log->realScreen) CRichTextViewController::OnLoad(t, r);
    }
    void TableChartQueryDataSource(const Page& p, const Ctrl& c) override {
        log->add("TableChartQueryDataSource", ctrlId(c));
        if (log->realScreen) CRichTextViewController::TableChartQueryDataSource(p, c);
    }
    void MulFilterQueryDataSource(const Page& p, const Ctrl& c) override {
        log->add("MulFilterQueryDataSource", ctrlId(c));
        if (log->realScreen) CRichTextViewController::MulFilterQueryDataSource(p, c);
    }
    void ListCtrlQueryDataSource(const Page& p, const Ctrl& c) override {
        log->add("ListCtrlQueryDataSource", ctrlId(c));
        if (log->realScreen) CRichTextViewController::ListCtrlQueryDataSource(p, c);
    }
    void GetTableGridColDropDataSource(const Page& p,
                                       const std::shared_ptr<CComboBoxRTAtt>& a) override {
        // Records the drop-down's data source name rather than a control id, because this loader
        // receives the column attribute and no control.
        log->add("GetTableGridColDropDataSource", a->m_szDs().value_or(""));
        if (log->realScreen) CRichTextViewController::GetTableGridColDropDataSource(p, a);
    }
    void TableGridQueryDataSource(const Page& p, const Ctrl& c) override {
        log->add("TableGridQueryDataSource", ctrlId(c));
        if (log->realScreen) CRichTextViewController::TableGridQueryDataSource(p, c);
    }
    void FoldListRTCtrlQueryDataSource(const Page& p, const Ctrl& c) override {
        log->add("FoldListRTCtrlQueryDataSource", ctrlId(c));
        if (log->realScreen) CRichTextViewController::FoldListRTCtrlQueryDataSource(p, c);
    }
    void TabRTCtrlQueryDataSource(const Page& p, const Ctrl& c) override {
        log->add("TabRTCtrlQueryDataSource", ctrlId(c));
        if (log->realScreen) CRichTextViewController::TabRTCtrlQueryDataSource(p, c);
    }
    void TabRTCtrlBgStateQueryDataSource(const Page& p, const Ctrl& c) override {
        log->add("TabRTCtrlBgStateQueryDataSource", ctrlId(c));
        if (log->realScreen) CRichTextViewController::TabRTCtrlBgStateQueryDataSource(p, c);
    }
    void CascadeSelectorQueryDataSource(const std::shared_ptr<CRichTextFrameAtt>& m,
                                        const std::shared_ptr<CRichTextCtrlAtt>& a) override {
        log->add("CascadeSelectorQueryDataSource", a->m_szID().value_or(""));
        if (log->realScreen) CRichTextViewController::CascadeSelectorQueryDataSource(m, a);
    }
    void FillSMSRTByDataSource(const std::shared_ptr<CRichTextFrameAtt>& m,
                               const std::shared_ptr<CRichTextCtrlAtt>& a,
                               const OutputComplete& done) override {
        log->add("FillSMSRTByDataSource", a->m_szID().value_or(""));
        if (log->realScreen) CRichTextViewController::FillSMSRTByDataSource(m, a, done);
    }
    void FillComboBoxByDataSource(const std::shared_ptr<CRichTextFrameAtt>& m,
                                  const std::shared_ptr<CRichTextCtrlAtt>& a,
                                  const OutputComplete& done) override {
        log->add("FillComboBoxByDataSource", a->m_szID().value_or(""));
        if (log->realScreen) CRichTextViewController::FillComboBoxByDataSource(m, a, done);
    }
    void CascadeSelectorQueryDataSourceWithContainer(
        const std::shared_ptr<CRichTextCtrl>& container,
        const std::shared_ptr<CRichTextFrameAtt>& m,
        const std::shared_ptr<CRichTextCtrlAtt>& a) override {
        // The target joins the container's id and the selector's id with a space, for example
        // "tab1 city".
        log->add("CascadeSelectorQueryDataSourceWithContainer",
                 ctrlId(container) + " " + a->m_szID().value_or(""));
        if (log->realScreen)
            CRichTextViewController::CascadeSelectorQueryDataSourceWithContainer(container, m, a);
    }
    // Records the view id it would switch back to; the switch itself happens only when realScreen
    // is set.
    void switchViewPrev(int32_t vclId, const ParamPtr& param) override {
        log->add("switchViewPrev", std::to_string(vclId));
        if (log->realScreen) CRichTextViewController::switchViewPrev(vclId, param);
    }
    // Always reloads for real; the log only tells a dynamic reload from a plain one.
    void reloadLoadedCtrl(const Ctrl& ctrl, bool dynamicData) override {
        log->add(dynamicData ? "reloadDynamic" : "reload", ctrlId(ctrl));
        CRichTextViewController::reloadLoadedCtrl(ctrl, dynamicData);
    }
    void reloadFoldListContent(CFoldListRT& foldList) override {
        log->add("reloadFoldListContent");
        CRichTextViewController::reloadFoldListContent(foldList);
    }
    // Records the content text; the real row is built only when realWaitRows is set, which tests
    // switch separately from realScreen.
    void CreateDSDownloadProgressView(const std::string& content, const std::string& url) override {
        log->add("CreateDSDownloadProgressView", content);
        if (log->realWaitRows) CRichTextViewController::CreateDSDownloadProgressView(content, url);
    }
    // Every run of a menu item (chosen from the right button or started by a page event) is
    // known to the log while its steps run.
    void MenuResponse(const std::shared_ptr<CMenuItem>& item) override {
        // The title is computed once and used for both begin and end, so both name the same entry.
        const std::string title = menuItemName(item);
        log->menuRunBegan(title);
        // Ended's destructor takes the item off the running list however the base call leaves, by
        // return or by exception; it holds references to log and title, which are declared before
        // it and outlive it.
        struct Ended {
            Log& log;
            const std::string& title;
            ~Ended() { log.menuRunEnded(title); }
        } ended{*log, title};
        CRichTextViewController::MenuResponse(item);
    }
    // The load of the form (its definition fetched, its page built) runs on a thread of its
    // own; it lets go of the progress panel it showed as it ends.
    void GetBusiness() override {
        // loadEnded is set only after the base load returns, on whichever thread ran it; because
        // it is atomic, the main thread can poll it, and it stays false if the base call throws.
        CRichTextViewController::GetBusiness();
        loadEnded = true;
    }
    // A null item reads "(none)"; otherwise the result is "title (item id)", so title "Save" with
    // id "m1" reads "Save (item m1)", and a missing title or id is left empty.
    static std::string menuItemName(const std::shared_ptr<CMenuItem>& item) {
        if (!item) return "(none)";
        return item->m_szTitle().value_or("") + " (item " + item->m_szID().value_or("") + ")";
    }

    std::shared_ptr<Log> log;
    std::atomic<bool> loadEnded{false};
};

// A browser whose form screens all write into its Log.
class RecordingBrowser : public CAffairBrowserViewController {
public:
    RecordingBrowser(CGRect frame, ParamPtr param, std::shared_ptr<Log> log)
        : CAffairBrowserViewController(frame, std::move(param)), log(std::move(log)) {}

    std::shared_ptr<Log> log;

protected:
    // Each form screen gets the browser view's frame and the shared Log; log->screens keeps only a
    // weak pointer, so tests can reach the screens without keeping closed ones alive.
    std::shared_ptr<CRichTextViewController> createFormScreen(const ParamPtr& param) override {
        auto screen = std::make_shared<RecordingFormScreen>(view()->frame(), param, log);
        log->screens.push_back(screen);
        return screen;
    }
};

// The main frame as the browser sees it: 103439421 opens the browser (it slides in over the
// screen that asked, which the browser's closing slide brings back), 20364654 is recorded.
class TestMainFrame : public CViewBaseViewController {
public:
    TestMainFrame(CGRect frame, std::shared_ptr<Log> log)
        : CViewBaseViewController(frame), log(std::move(log)) {}

    // Ids other than the two handled here are ignored, and the base class is not called.
    void switchViewNext(int32_t vclId, const ParamPtr& param) override {
        if (vclId == kAffairBrowserViewID) {
            auto made = std::make_shared<RecordingBrowser>(view()->frame(), param, log);
            made->setM_abvclparent(self());
            made->view()->setTag(kAffairBrowserViewID);
            // Kept weakly, so this frame does not keep the browser alive.
            browser = made;
            moveSwitchViewNextParentViewController(self(), made);
        } else if (vclId == kFormMapScreenViewID) {
            // Records the id of the screen that asked, or "nil" when there is no parameter, and
            // keeps the parameter for the test to inspect.
            log->add("map", param ? std::to_string(param->prevVclID()) : "nil");
            mapParam = param;
        }
    }

    std::shared_ptr<Log> log;
    std::weak_ptr<RecordingBrowser> browser;
    ParamPtr mapParam;
};

// The form catalogue: one button per form, each opening its form in the browser.
class CatalogueScreen : public CViewBaseViewController {
public:
    static constexpr int32_t kTag = 5001;
    struct Entry {
        std::string title;
        _GUID id;
        std::optional<std::string> preview;  // a queued submission's name
        int32_t kind = kFormScreenOrdinary;
    };

    CatalogueScreen(CGRect frame, std::vector<Entry> entries)
        : CViewBaseViewController(frame), entries(std::move(entries)) {}

    void viewDidLoad() override {
        CViewBaseViewController::viewDidLoad();
        createNavigationBar(Value("表单目录"), std::string(), std::string());
        // Buttons start 80 points down and stack every 50 points, each 40 high with a 10-point
        // gap, so the third button sits at y 180.
        CGFloat y = 80;
        for (const auto& entry : entries) {
            auto button = UIButton::buttonWithType(UIButtonType::RoundedRect);
            button->setFrame(CGRectMake(20, y, 280, 40));
            button->setTitle(entry.title, 0);
            // The action holds a copy of the entry and a raw pointer to the screen, so a tap opens
            // exactly the entry its button was made for.
            const Entry chosen = entry;
            CatalogueScreen* me = this;
            button->addTarget(
                this,
                UIControlAction{"open", [me, chosen](UIControl&, UIEvent*) { me->open(chosen); }},
                UIControlEventTouchUpInside);
            view()->addSubview(button);
            y += 50;
        }
    }
    void open(const Entry& entry) {
        auto param = std::make_shared<CSwitchViewParamForRT>();
        // The catalogue's view tag becomes the previous view id, which TestMainFrame records for a
        // map request.
        param->setPrevVclID(static_cast<int32_t>(view()->tag()));
        param->setVclType(entry.kind);
        param->setM_nEnterprisenumber(kEnt);
        // A preview entry names a queued submission and leaves the guid and creation date unset;
        // any other entry asks for its form by id, with the Date{100} that workflowBody writes.
        if (entry.preview) {
            param->setM_previewSendMsgWorkFlowFileName(entry.preview);
        } else {
            param->setGuid(entry.id);
            param->setM_workflowcreatedate(Date{100});
        }
        // A preset query dictionary set by the test goes into every form opened after it is set.
        if (preset) param->setQdParam(preset);
        // Without a container, nothing is opened and the tap has no effect.
        if (auto container = superViewController())
            container->switchViewNext(kAffairBrowserViewID, param);
    }

    std::vector<Entry> entries;
    std::shared_ptr<CQueueDictionary> preset;
};

}  // namespace formscreen
