#pragma once
// What the form-control tests share: the headless screen with a key window of 320 × 480 and
// the manual clock, definitions parsed by the real parser, page views built from them, and a
// recording form screen that owns the pages and answers their controls' events and requests.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AnimationEngine.h"
#include "CDataSourceMessageOutputObj.h"
#include "CGContext.h"
#include "CRichText.h"
#include "CRichTextEventDelegate.h"
#include "CRichTextMapViewControllerDelegate.h"
#include "CRichTextParse.h"
#include "CRowObj.h"
#include "CStaticTextRTDelegate.h"
#include "CSwitchViewParam.h"
#include "CTabRT.h"
#include "CUIStyleSkinManager.h"
#include "Clock.h"
#include "Dispatch.h"
#include "Ean13.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "HostScript.h"
#include "ImageCodec.h"
#include "RunLoop.h"
#include "UIColorExtend.h"
#include "UIViewController.h"
#include "UIWindow.h"

namespace formctrl {

inline std::shared_ptr<CRichTextFrameAtt> parse(const std::string& xml) {
    CRichTextParse parser;
    auto page = parser.Parse(xml, {});
    EXPECT_FALSE(parser.parseError()) << xml;
    return page;
}

// The form screen as the pages see it: owner, event delegate, link and tab delegate. Every
// message is logged with the thread it came on.
class RecordingScreen : public CRichTextDelegate,
                        public CRichTextEventDelegate,
                        public CStaticTextRTDelegate,
                        public CTabRTDelegate {
public:
    struct Entry {
        std::string what;
        std::string target;  // the event target's id, or the control's id
        bool onMain = false;
    };

    RecordingScreen() {
        CRichTextDelegate::setResponds(
            {CRichTextDelegateOp::DidCreateRTCtrl, CRichTextDelegateOp::WillCreateRTCtrl});
        CTabRTDelegate::setResponds({CTabRTDelegateOp::DidLoadRichTextView});
    }

    void RichTextDidCreateRTCtrl(CRichText&, const std::shared_ptr<CRichTextCtrl>& ctrl) override {
        log("created", ctrl->m_att()->m_szID().value_or(""));
        if (becomeEventDelegate) ctrl->setM_delegate(self);
    }
    void RichTextWillCreateRTCtrl(CRichText&,
                                  const std::shared_ptr<CRichTextCtrlAtt>& att) override {
        log("will", att->m_szID().value_or(""));
    }
    void OnClick(const Target& t, CRichTextCtrl&) override { log("OnClick", id(t)); }
    void OnChange(const Target& t, CRichTextCtrl&) override { log("OnChange", id(t)); }
    void OnSpecial1(const Target& t, CRichTextCtrl&) override { log("OnSpecial1", id(t)); }
    void OnF(const Target& t, CRichTextCtrl&) override { log("OnF", id(t)); }
    void OnValueChange(const Target& t, CRichTextCtrl&) override { log("OnValueChange", id(t)); }
    void OnLoad(const Target& t, CRichText&) override { log("OnLoad", id(t)); }
    void OnBack(const Target& t, CRichText&) override { log("OnBack", id(t)); }
    void LinkRTClick(CRichTextCtrl& c) override {
        log("LinkRTClick", c.m_att()->m_szID().value_or(""));
    }
    void PriviewRTClick(CRichTextCtrl& c) override {
        log("PriviewRTClick", c.m_att()->m_szID().value_or(""));
    }
    void tabRT(CTabRT&, const Page& page, unsigned index) override {
        log("didLoad",
            std::to_string(index) + (page && page->rootViewCtrl() ? " built" : " empty"));
    }
    Page m_rt() override { return mainPage.lock(); }
    std::shared_ptr<CBusinessMessageManager> m_bm() override { return manager; }
    void ListCtrlQueryDataSource(const Page&, const Ctrl& c) override {
        log("ListCtrlQueryDataSource", c->m_att()->m_szID().value_or(""));
    }
    void TableGridQueryDataSource(const Page&, const Ctrl& c) override {
        log("TableGridQueryDataSource", c->m_att()->m_szID().value_or(""));
    }
    void TableChartQueryDataSource(const Page&, const Ctrl& c) override {
        log("TableChartQueryDataSource", c->m_att()->m_szID().value_or(""));
    }
    void FillComboBoxByDataSource(const std::shared_ptr<CRichTextFrameAtt>&,
                                  const std::shared_ptr<CRichTextCtrlAtt>& a,
                                  const OutputComplete&) override {
        log("FillComboBoxByDataSource", a->m_szID().value_or(""));
    }

    // Answers a text message's data source with smsRows, as the form screen does when its
    // query finds them.
    void FillSMSRTByDataSource(const std::shared_ptr<CRichTextFrameAtt>&,
                               const std::shared_ptr<CRichTextCtrlAtt>& a,
                               const OutputComplete& complete) override {
        log("FillSMSRTByDataSource", a->m_szID().value_or(""));
        if (smsRows && complete) complete(smsRows);
    }

    std::vector<Entry> entries() const {
        std::lock_guard lock(m_mutex);
        return m_entries;
    }
    std::vector<std::string> whats(const std::string& prefix = "") const {
        std::vector<std::string> out;
        for (const auto& e : entries())
            if (e.what.rfind(prefix, 0) == 0) out.push_back(e.what + " " + e.target);
        return out;
    }
    size_t count(const std::string& what) const {
        const auto list = entries();
        return static_cast<size_t>(std::count_if(list.begin(), list.end(),
                                                 [&](const Entry& e) { return e.what == what; }));
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_entries.clear();
    }

    std::weak_ptr<RecordingScreen> self;
    std::weak_ptr<CRichText> mainPage;
    std::shared_ptr<CBusinessMessageManager> manager;
    bool becomeEventDelegate = true;
    std::shared_ptr<CDataSourceMessageOutputObj> smsRows;

private:
    static std::string id(const Target& t) {
        return t ? t->m_szTargettypeid().value_or("") : "nil";
    }
    void log(std::string what, std::string target) {
        std::lock_guard lock(m_mutex);
        m_entries.push_back({std::move(what), std::move(target), isMainThread()});
    }
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

inline std::shared_ptr<RecordingScreen> makeScreen() {
    auto screen = std::make_shared<RecordingScreen>();
    screen->self = screen;
    return screen;
}

// Moves the manual clock on by the seconds in steps of 1/32 s (exact in binary, so that timers
// due at whole seconds fire in the last step), running the main loop after each.
inline void settleClock(double seconds) {
    constexpr double kStep = 1.0 / 32;
    double left = seconds;
    while (left > 1e-12) {
        const double step = left < kStep ? left : kStep;
        Clock::advance(step);
        RunLoop::main().runPending();
        left -= step;
    }
}

// A data source's answer of rows: the first row of the table names the item codes, each further
// row is one answer row (cells past the codes are left out).
inline std::shared_ptr<CDataSourceMessageOutputObj> rowsResult(
    const std::vector<std::vector<std::string>>& table) {
    auto output = CDataSourceMessageOutputObj::initWithArray();
    if (table.empty()) return output;
    for (size_t r = 1; r < table.size(); ++r) {
        ObjectArray<CDictionaryObj> cells;
        for (size_t c = 0; c < table[0].size() && c < table[r].size(); ++c)
            cells.push_back(CDictionaryObj::InitWithItemcode(table[0][c], table[r][c]));
        output->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
    }
    return output;
}

// A camera folder of the barcode reader in the temporary folder ("obrin_<name>_<pid>"), holding
// one picture, "code.png", of the EAN-13 code of the digits. The caller removes it.
inline std::filesystem::path cameraFolderWithCode(const std::string& name,
                                                  const std::string& digits) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("obrin_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string modules = ean13Modules(digits);
    const double unit = 3, quiet = 12 * unit;
    const double width = double(modules.size()) * unit + 2 * quiet, height = 80;
    auto ctx = CGContext::createBitmap({width, height}, true, 1);
    ctx->setRGBFillColor(1, 1, 1, 1);
    ctx->fillRect({{0, 0}, {width, height}});
    ctx->setRGBFillColor(0, 0, 0, 1);
    for (size_t i = 0; i < modules.size(); ++i)
        if (modules[i] == '1') ctx->fillRect({{quiet + double(i) * unit, 10}, {unit, 60}});
    const Data png = encodePNG(*ctx->makeImage());
    std::ofstream out(dir / "code.png", std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return dir;
}

// The map screen as the controls see it (a test registers it under the class name the control
// opens): it keeps the parameter it was opened with and reports a place as a person's choice
// would. `last` is the one made last while it lives.
class FakeMapScreen : public UIViewController, public CRichTextMapScreen {
public:
    FakeMapScreen(CGRect frame, std::shared_ptr<CSwitchViewParam> param)
        : m_param(std::move(param)) {
        view()->setFrame(frame);
        view()->setBackgroundColor(UIColorExtend::colorWithHex(0xDDE8F0));
        last = this;
    }
    ~FakeMapScreen() override {
        if (last == this) last = nullptr;
    }
    void setM_delegate(std::weak_ptr<CRichTextMapViewControllerDelegate> d) override {
        m_mapDelegate = std::move(d);
    }
    std::weak_ptr<CRichTextMapViewControllerDelegate> m_delegate() const override {
        return m_mapDelegate;
    }
    // The parameter's value under the key.
    Value param(const char* key) const { return m_param->qdParam()->getValueForKey(Value(key)); }
    void save(CLLocationCoordinate2D coord, const std::string& addr) {
        if (auto d = m_mapDelegate.lock()) d->richTextMapViewController(*this, coord, addr);
    }
    static inline FakeMapScreen* last = nullptr;

private:
    std::shared_ptr<CSwitchViewParam> m_param;
    std::weak_ptr<CRichTextMapViewControllerDelegate> m_mapDelegate;
};

// A key window of 320 × 480 on the manual clock, and pages built in it.
class FormControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetHeadlessUi();
        CUIStyleSkinManager::resetForTesting();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->makeKeyAndVisible();
        screen = makeScreen();
    }
    void TearDown() override {
        HeadlessHost::cancelAllTouches();
        window->setHidden(true);
        window.reset();
        settleAndResetHeadlessUi();
        CUIStyleSkinManager::resetForTesting();
    }

    // A page view of the definition, its controls created, in the window.
    std::shared_ptr<CRichText> show(const std::string& xml,
                                    CGRect frame = CGRectMake(0, 0, 320, 480)) {
        return showModel(parse(xml), frame);
    }
    std::shared_ptr<CRichText> showModel(const std::shared_ptr<CRichTextFrameAtt>& model,
                                         CGRect frame = CGRectMake(0, 0, 320, 480)) {
        auto page = std::make_shared<CRichText>(frame);
        page->setM_rtdeleagete(screen);
        page->setM_attribute(model);
        window->addSubview(page);
        page->CreateRTCtrls();
        screen->mainPage = page;
        return page;
    }
    template <class T = CRichTextCtrl>
    std::shared_ptr<T> ctrl(CRichText& page, const std::string& id) {
        return std::dynamic_pointer_cast<T>(page.RichTextCtrlOfID(id));
    }
    // "x y" of the view's centre in the window, for host scripts.
    std::string at(UIView& view) {
        const CGRect r = view.convertRectToView(view.bounds(), window.get());
        return std::to_string(int(r.origin.x + r.size.width / 2)) + " " +
               std::to_string(int(r.origin.y + r.size.height / 2));
    }
    // Plays the host script in the window; a line that fails fails the test.
    void run(const std::string& script) {
        const auto result = HostScript::run(script, window.get());
        ASSERT_TRUE(result.ok) << result.message << "\n" << script;
    }

    ManualClockScope clock;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<RecordingScreen> screen;
};

}  // namespace formctrl
