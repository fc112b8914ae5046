// Sheets queued by menu steps: the submission folder and its archives read back, the results
// of the upload steps, and a queued sheet delivered by the real send queue to the loopback
// servers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "CDataSourceHelper.h"
#include "CRichText.h"
#include "CRichTextFilePathHelper.h"
#include "CWorkflowObj.h"
#include "FileManager.h"
#include "HeadlessUiState.h"
#include "HostScript.h"
#include "KeyedArchive.h"
#include "MenuTestSupport.h"
#include "PropertyList.h"
#include "SendQueueTestSupport.h"
#include "UIApplication.h"

namespace {

using namespace menutest;
namespace fs = std::filesystem;

// The same id serves as the page's form id, the workflow id, and both the folder and the file name
// of the stored form file.
const char* const kSubmitFormId = "6F9619FF-8B86-D011-B42D-00C04FC96410";

// The target "up" takes name, phone and photo; "encup" is its encrypted twin.
std::string submissionPage(const std::string& steps, const std::string& controls) {
    // "none" is a target with no parameters; the empty-upload rows use it.
    return std::string("<f t=\"拜访\" i=\"") + kSubmitFormId +
           "\"><data>"
           "<ds i=\"up\" c=\"上传\" tb=\"up\" op=\"1\"><p n=\"name\"/><p n=\"phone\"/><p "
           "n=\"photo\"/></ds>"
           "<ds i=\"encup\" c=\"加密\" tb=\"enc_up\" op=\"1\" enc=\"1\"><p n=\"name\"/></ds>"
           "<ds i=\"none\" c=\"无参\" tb=\"none\" op=\"1\"></ds>"
           "</data>" +
           controls + "<menu><m c=\"提交\" i=\"1\" vi=\"1\">" + steps + "</m></menu></f>";
}

// These match up's three parameters. Only name has a value, so phone reads back empty.
const char* const kSubmitControls =
    "<e i=\"name\" k=\"name\" c=\"姓名\" vi=\"1\" v=\"张三\"/>"
    "<e i=\"phone\" k=\"phone\" c=\"电话\" vi=\"1\"/>"
    "<e i=\"photo\" k=\"photo\" c=\"照片\" vi=\"1\"/>";

// For every archived class instance of the archive, its class and its keys.
std::map<std::string, std::set<std::string>> archivedKeys(const std::string& path) {
    // The archive is read as a property list. Every entry of $objects that has a $class refers by
    // index to a class entry, whose $classname names it, and the keys of all instances of one
    // class are merged. An unreadable file or missing $objects gives an empty map. A class index
    // that is out of range files the keys under an empty name.
    std::map<std::string, std::set<std::string>> out;
    const Value root = PropertyList::parse(FileManager::readFile(path).value_or(Data{}));
    const Dictionary* top = root.dictionary();
    if (!top) return out;
    const Array* objects = (*top)["$objects"].array();
    if (!objects) return out;
    for (const Value& object : *objects) {
        const Dictionary* dict = object.dictionary();
        if (!dict || !dict->contains("$class")) continue;
        const auto classIndex = static_cast<size_t>((*dict)["$class"].longLongValue());
        std::string name;
        if (classIndex < objects->size() && (*objects)[classIndex].dictionary())
            name = (*(*objects)[classIndex].dictionary())["$classname"].stringValue();
        std::set<std::string> keys;
        for (const auto& key : dict->keys())
            if (key != "$class") keys.insert(key);
        out[name].insert(keys.begin(), keys.end());
    }
    return out;
}

std::vector<std::string> folderFiles(const std::string& folder) {
    std::vector<std::string> names;
    // With the error_code overload, a missing folder yields no names instead of throwing.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    // Sorting makes the comparisons independent of directory order.
    std::sort(names.begin(), names.end());
    return names;
}

class MenuSubmissionTest : public sqtest::SendQueueTest {
protected:
    // The workflow's id and name match the page. The form file is written under the enterprise
    // folder because queuing copies it; one test removes it so that the copy fails. tempFile
    // writes media into the temporary store.
    MenuSubmissionTest() {
        resetHeadlessUi();
        UIAlertView::resetRecord();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->makeKeyAndVisible();
        workflow = std::make_shared<CWorkflowObj>();
        workflow->setWorkflowid(CGUID::GUIDBytesWithGUIDString(kSubmitFormId));
        workflow->setSzWorkflowname("拜访");
        // The enterprise's stored form file.
        const std::string formDir = mgrtest::entFolder(sqtest::kEnt) + "/affair/" + kSubmitFormId;
        fs::create_directories(formDir);
        std::ofstream(formDir + "/" + kSubmitFormId) << "<f/>";
        fs::create_directories(CRichTextFilePathHelper::fileStoreTmpPath());
    }
    ~MenuSubmissionTest() override {
        while (!UIAlertView::visibleAlerts().empty()) UIAlertView::answerVisibleAlert(0, 0);
        RunLoop::main().runUntil([&] { return running.load() == 0; }, 5);
        view.reset();
        window.reset();
        settleAndResetHeadlessUi();
    }

    std::shared_ptr<CRichTextFrameAtt> show(const std::string& definition) {
        auto page = parsePage(definition);
        view = std::make_shared<CRichText>(CGRectMake(0, 0, 320, 480));
        view->setM_attribute(page);
        view->CreateRTCtrls();
        window->addSubview(view);
        return page;
    }
    static void tempFile(const std::string& name, const std::string& bytes) {
        // fileStoreTmpFullPath gives an optional path, which is dereferenced here. The bytes are
        // written in binary mode.
        std::ofstream(*CRichTextFilePathHelper::fileStoreTmpFullPath(name), std::ios::binary)
            << bytes;
    }
    // The item runs on a global queue while the main run loop spins, because alerts and tips go
    // through the main queue. The wait allows up to 30 s, and pending work is then drained so that
    // alerts and tips are in place before the checks. When withWorkflow is false, the delegate has
    // no workflow.
    std::shared_ptr<RecordingMenuDelegate> runItem(const std::shared_ptr<CRichTextFrameAtt>& page,
                                                   bool withWorkflow = true) {
        auto delegate = std::make_shared<RecordingMenuDelegate>();
        if (withWorkflow) delegate->workflow = workflow;
        auto menu = std::make_shared<TipNotingMenu>();
        menu->setM_delegate(delegate);
        // Kept so that tests can read the tips once the run is over.
        lastMenu = menu;
        ++running;
        DispatchQueue::global()->async([this, menu, page] {
            menu->MenuResponse(page, menuItem(page));
            --running;
        });
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return running.load() == 0; }, 30));
        RunLoop::main().runPending();
        return delegate;
    }
    // Each queued submission or local table gets its own folder in the history folder. The names
    // come back sorted.
    std::vector<std::string> submissions() const {
        std::vector<std::string> out;
        for (const auto& name : folderFiles(sqtest::historyFolder())) out.push_back(name);
        return out;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<CRichText> view;
    std::shared_ptr<CWorkflowObj> workflow;
    std::shared_ptr<TipNotingMenu> lastMenu;
    std::atomic<int> running{0};
};

TEST_F(MenuSubmissionTest, AQueuedSheetWritesItsFolderWithExactlyTheListedKeys) {
    auto manager = start();
    // With the queue offline, the sheet stays queued and its folder can be read back.
    setOffline(true);
    tempFile("a.jpg", "AAAA");
    tempFile("b.jpg", "BBBB");
    tempFile("c.jpg", "CCCC");
    auto page = show(submissionPage("<s op=\"15\" ds2=\"up\" c=\"签到\"/>", kSubmitControls));
    // The photo value names three files, one of them followed by ",1", and each one still yields
    // its own .wsimage.
    page->SetValueFromKey("photo", "img://a.jpg|b.jpg,1|c.jpg");
    RunLoop::main().runPending();
    runItem(page);
    EXPECT_EQ(shownAlertTexts(), (std::vector<std::string>{"提示: 数据已成功保存到队列！ [确定]"}));
    const auto ids = submissions();
    ASSERT_EQ(ids.size(), 1u);
    const std::string id = ids[0];
    EXPECT_EQ(id, text::lowercaseString(id));
    const std::string folder = sqtest::historyFolder() + "/" + id;
    // Each media name gives a .wsimage with its extension swapped. Beside them sit the copy of the
    // form file, named by the id, and the .dskv, .prekv, .wfobj and .wsdskv archives.
    std::vector<std::string> expectedFiles{
        "a.wsimage",  "b.wsimage",   "c.wsimage",   id,
        id + ".dskv", id + ".prekv", id + ".wfobj", id + ".wsdskv"};
    // And the queue's copy of the row.
    EXPECT_EQ(folderFiles(folder), sqtest::withRowCopy(expectedFiles));
    // The photos moved on to the permanent store.
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        EXPECT_TRUE(fs::exists(*CRichTextFilePathHelper::fileStoreFullPath(name, 0))) << name;

    // Exact key sets per class pin the format on disk: adding or dropping a field makes these
    // checks fail.
    const auto sheetKeys = archivedKeys(folder + "/" + id + ".wsdskv");
    EXPECT_EQ(sheetKeys.at("CDataSourceMessageInputObj"),
              (std::set<std::string>{"datasourceid", "input", "backupfield"}));
    EXPECT_EQ(sheetKeys.at("CDictionaryObj"),
              (std::set<std::string>{"itemcode", "itemname", "extendcode", "backupfield"}));
    EXPECT_EQ(archivedKeys(folder + "/a.wsimage").at("CUploadFileObj"),
              (std::set<std::string>{"formid", "filetype", "filename", "fullpath"}));
    EXPECT_EQ(archivedKeys(folder + "/" + id + ".wfobj").at("CWorkflowObj"),
              (std::set<std::string>{"workflowid", "workflowname", "key", "createtime",
                                     "enterprisenumber", "nodecode", "rtx", "rtxt", "qzf", "qzft",
                                     "xmp1", "xmp1t", "xmp2", "xmp2t", "hidden"}));
    // The .dskv and .wsdskv archives are byte for byte the same.
    EXPECT_EQ(FileManager::readFile(folder + "/" + id + ".dskv"),
              FileManager::readFile(folder + "/" + id + ".wsdskv"));

    // The rows read back: the inputs, "usernumber" first, then the creation time.
    auto input = KeyedUnarchiver::unarchiveObjectWithFile(folder + "/" + id + ".wsdskv")
                     .objectAs<CDataSourceMessageInputObj>();
    ASSERT_TRUE(input);
    EXPECT_EQ(input->szDatasurceid(), "up");
    ASSERT_TRUE(input->arBackupfield());
    ASSERT_EQ(input->arBackupfield()->size(), 1u);
    std::vector<std::string> cells;
    // QZCREATETIME differs on every run, so its value is masked before the comparison.
    for (const auto& cell : *(*input->arBackupfield())[0]->arBackupfield())
        cells.push_back(
            cell->szItemcode().value_or("") + "=" +
            (cell->szItemcode() == "QZCREATETIME" ? "<time>" : cell->szItemname().value_or("")));
    EXPECT_EQ(cells, (std::vector<std::string>{"usernumber=1001", "name=张三",
                                               "phone=", "photo=img://a.jpg|b.jpg,1|c.jpg",
                                               "QZCREATETIME=<time>"}));
    auto record =
        KeyedUnarchiver::unarchiveObjectWithFile(folder + "/b.wsimage").objectAs<CUploadFileObj>();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->szFilename(), "b.jpg");
    EXPECT_EQ(record->szFullpath(), CRichTextFilePathHelper::fileStoreFullPath("b.jpg", 0));
    auto preview = KeyedUnarchiver::unarchiveObjectWithFile(folder + "/" + id + ".prekv");
    ASSERT_TRUE(preview.dictionary());
    // The preview holds the enterprise number, the folder id as sendmsgid, and control values such
    // as name.
    EXPECT_EQ((*preview.dictionary())["wfenternumber"].stringValue(), "12");
    EXPECT_EQ((*preview.dictionary())["sendmsgid"].stringValue(), id);
    EXPECT_EQ((*preview.dictionary())["name"].stringValue(), "张三");

    // The message record in the queue.
    auto row = sqtest::rowOf(id);
    ASSERT_TRUE(row);
    // The title joins the workflow name and the step's c with a hyphen. Queued sheets have message
    // type 0.
    EXPECT_EQ(row->szTitle(), "拜访-签到");
    EXPECT_EQ(row->nMessagetype(), 0);
}

TEST_F(MenuSubmissionTest, UploadResultsAndTheirMessages) {
    start();
    setOffline(true);
    struct Row {
        std::string steps;
        std::string controls;
        bool workflow;
        std::string message;
        size_t folders;
    };
    // name is marked na with no value, so the upload refuses it and names the control's caption in
    // the alert.
    const std::string required = "<e i=\"name\" k=\"name\" c=\"姓名\" vi=\"1\" na=\"1\"/>";
    // The rows: an empty target, a delegate without a workflow, a required field left empty, op 1,
    // a list with no selected rows, and a recording in progress. Not one of them leaves a folder.
    const Row rows[] = {
        {"<s op=\"15\" ds2=\"none\"/>", kSubmitControls, true, "上传的数据不能为空！", 0},
        {"<s op=\"15\" ds2=\"up\"/>", kSubmitControls, false, "数据上传超时！", 0},
        {"<s op=\"15\" ds2=\"up\"/>", required, true, "请填写“姓名”！", 0},
        {"<s op=\"1\" ds2=\"up\"/>", kSubmitControls, true, "事务上传失败！", 0},
        // A list page whose list has no selected rows.
        {"<s op=\"15\" ds2=\"up\"/>", "<ls i=\"lst\" k=\"lst\" c=\"列表\" vi=\"1\" ds=\"up\"/>",
         true, "上传的数据不能为空！", 0},
        {"<s op=\"15\" ds2=\"up\"/>",
         std::string(kSubmitControls) + "<rc i=\"voice\" k=\"voice\" c=\"语音\" vi=\"1\"/>", true,
         "录音过程中不能上传！", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.steps + " " + row.message);
        UIAlertView::resetRecord();
        auto page = show(submissionPage(row.steps, row.controls));
        // The message text picks the row whose record control is set to recording before the run.
        if (row.message == "录音过程中不能上传！") {
            page->EnumRichTextCtrlAtt([](const std::shared_ptr<CRichTextCtrlAtt>& att, bool&) {
                if (auto record = std::dynamic_pointer_cast<CRecordRTAtt>(att))
                    record->setM_isRecording(true);
            });
        }
        runItem(page, row.workflow);
        EXPECT_EQ(shownAlertTexts(),
                  (std::vector<std::string>{"提示: " + row.message + " [确定]"}));
        EXPECT_EQ(submissions().size(), row.folders);
    }
}

TEST_F(MenuSubmissionTest, AFailedUploadOfAManyStepItemIsShownWhateverItsErrorMode) {
    start();
    setOffline(true);
    struct Row {
        int se;
        bool waits;  // the run waits for the user to read the failure, then goes on
        std::string alert;
    };
    // se 0 and 2 show the failure under 提示 and the run does not wait for it. se 1, 3 and 7 show it
    // under 错误, wait for the tap, and then go on to op 9. In no case is anything queued.
    const Row rows[] = {
        {0, false, "提示: 上传的数据不能为空！ [确定]"},
        {1, true, "错误: 上传的数据不能为空！ [确定]"},
        {7, true, "错误: 上传的数据不能为空！ [确定]"},
        {2, false, "提示: 上传的数据不能为空！ [确定]"},
        {3, true, "错误: 上传的数据不能为空！ [确定]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("se " + std::to_string(row.se));
        UIAlertView::resetRecord();
        auto page = show(submissionPage(
            "<s op=\"15\" ds2=\"none\" se=\"" + std::to_string(row.se) + "\"/><s op=\"9\"/>",
            kSubmitControls));
        auto delegate = std::make_shared<RecordingMenuDelegate>();
        delegate->workflow = workflow;
        auto menu = std::make_shared<TipNotingMenu>();
        menu->setM_delegate(delegate);
        ++running;
        DispatchQueue::global()->async([this, menu, page] {
            menu->MenuResponse(page, menuItem(page));
            --running;
        });
        if (row.waits) {
            // Waits for either the alert or the end of the run. Ending without an alert fails the
            // row.
            ASSERT_TRUE(RunLoop::main().runUntil(
                [&] { return !UIAlertView::visibleAlerts().empty() || running == 0; }, 30));
            ASSERT_FALSE(UIAlertView::visibleAlerts().empty());
            EXPECT_FALSE(delegate->heard("return")) << "the user has not read it yet";
            UIAlertView::answerVisibleAlert(0, 0);
        }
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return running.load() == 0; }, 30));
        RunLoop::main().runPending();
        EXPECT_EQ(shownAlertTexts(), std::vector<std::string>{row.alert});
        // "return" from op 9 is heard only in the rows that went on after the alert.
        EXPECT_EQ(delegate->heard("return"), row.waits);
        EXPECT_TRUE(submissions().empty());
    }
}

TEST_F(MenuSubmissionTest, EncryptedTargetsTwoSubmissionsAndTwoQueueSteps) {
    start();
    setOffline(true);
    auto page = show(
        submissionPage("<s op=\"15\" ds2=\"encup\"/><s op=\"15\" ds2=\"up\"/>", kSubmitControls));
    runItem(page);
    // Of the two queue steps only the second tells, as a tip.
    EXPECT_TRUE(UIAlertView::shownAlerts().empty());
    // The tip carries only the text and its delay of 3, with no busy suffix.
    EXPECT_EQ(lastMenu->tips(), (std::vector<std::string>{"数据已成功保存到队列！|3"}));
    const auto ids = submissions();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], ids[1]);
    int markers = 0;
    for (const auto& id : ids) {
        // Exactly one of the two folders must hold encup.enc, and its three bytes are checked as
        // they stand.
        const std::string marker = sqtest::historyFolder() + "/" + id + "/encup.enc";
        if (!fs::exists(marker)) continue;
        ++markers;
        EXPECT_EQ(FileManager::readFile(marker),
                  (Data{uint8_t{0x65}, uint8_t{0x6e}, uint8_t{0x63}}));
    }
    EXPECT_EQ(markers, 1);
}

TEST_F(MenuSubmissionTest, HandingTheSheetOverWritesNoSheetAndQueuesNothing) {
    auto manager = start();
    setOffline(true);
    auto page = show(submissionPage("<s op=\"49\" ds2=\"up\" sr=\"name\"/>", kSubmitControls));
    // Op 49 gives the delegate the sheet together with the value of its sr control, name.
    auto delegate = runItem(page);
    EXPECT_TRUE(delegate->heard("upload data 张三"));
    const auto ids = submissions();
    ASSERT_EQ(ids.size(), 1u);
    const auto files = folderFiles(sqtest::historyFolder() + "/" + ids[0]);
    // The folder holds only the form copy, the .prekv and the .wfobj, with no sheet archives.
    EXPECT_EQ(files, (std::vector<std::string>{ids[0], ids[0] + ".prekv", ids[0] + ".wfobj"}));
    // The send queue stays empty, and the handed message carries type 3.
    EXPECT_TRUE(sqtest::listOf(*manager).empty());
    ASSERT_TRUE(delegate->handedMessage);
    EXPECT_EQ(delegate->handedMessage->nMessagetype(), 3);
}

TEST_F(MenuSubmissionTest, AFolderThatCannotBeWrittenWholeIsRemovedAndNothingQueued) {
    auto manager = start();
    setOffline(true);
    // The stored form file is missing: its copy fails.
    fs::remove_all(mgrtest::entFolder(sqtest::kEnt) + "/affair");
    auto page = show(submissionPage("<s op=\"15\" ds2=\"up\"/>", kSubmitControls));
    runItem(page);
    // The partly written folder is removed, so no folder and no queue row remain, and the alert is
    // the generic upload failure.
    EXPECT_EQ(shownAlertTexts(), (std::vector<std::string>{"提示: 事务上传失败！ [确定]"}));
    EXPECT_TRUE(submissions().empty());
    EXPECT_TRUE(sqtest::listOf(*manager).empty());
}

// A queue whose store cannot be read (under another key) takes nothing: the person is told so
// in words of its own, not as a failed upload, and the folder goes.
// A store the queue cannot use refuses the sheet, and the alert says why: one the engine
// cannot read, or one damaged that could not be set aside.
TEST_F(MenuSubmissionTest, ASheetTheQueueCannotStoreSaysSo) {
    // The case store is the waiting-send index of the test enterprise.
    const std::string path = CCommonIndex::Path(sqtest::kEnt, CCommonIndex::kWaitingSend);
    struct Case {
        const char* what;
        bool damaged;
        const char* alert;
    };
    const Case cases[] = {
        {"another key", false,
         "提示: 发送队列的数据无法读取，本次提交未能保存！请联系管理员处理。 [确定]"},
        {"damaged, not set aside", true,
         "提示: 发送队列的数据已损坏，本次提交未能保存！请联系管理员处理。 [确定]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UIAlertView::resetRecord();
        // Releasing the shared manager lets start() build a new one over the store made for this
        // case.
        CSendQueueManager::releaseSendQueueManager();
        // An empty table is recreated for every case, so damage or a key from the previous case
        // does not carry over.
        sqtest::removeStore(path);
        CCommonIndex::CreateCommonIndexTable(sqtest::kEnt, CCommonIndex::kWaitingSend);
        std::optional<sqtest::SetAsideNameTaken> nameTaken;
        if (c.damaged) {
            // The damage fixture wants two rows on the table's page.
            for (uint8_t n = 1; n <= 2; ++n) {
                sqtest::Submission earlier(n, 2);
                earlier.record({{"n", std::to_string(n)}});
                auto mi = earlier.message();
                mi->setNReadstatus(kSendItemWaiting);
                // The two rows are given statuses 0 and 1.
                mi->setNStatus(n - 1);
                mi->setNTargettype(1);
                ASSERT_EQ(
                    CCommonIndex::AddPushMessage(sqtest::kEnt, CCommonIndex::kWaitingSend, *mi),
                    kSQLiteDone);
            }
            ASSERT_NO_FATAL_FAILURE(
                sqtest::damageTablePage(path, sqtest::PageDamage::HeaderPastRecord));
            // nameTaken is held while start() opens the damaged store, which is the case's "not
            // set aside" condition, and it is released right after.
            nameTaken.emplace(path);
        } else {
            ASSERT_NO_FATAL_FAILURE(sqtest::encryptStore(path, "another key"));
        }
        auto manager = start();
        nameTaken.reset();
        // In both cases the manager must report its store unreadable before the item is run.
        ASSERT_TRUE(manager->isStoreUnreadable());
        setOffline(true);
        auto page = show(submissionPage("<s op=\"15\" ds2=\"up\"/>", kSubmitControls));
        const size_t before = submissions().size();
        runItem(page);
        EXPECT_EQ(shownAlertTexts(), std::vector<std::string>{c.alert});
        // The count stays as it was, because the folder made for the sheet goes away again.
        EXPECT_EQ(submissions().size(), before);
        EXPECT_TRUE(sqtest::listOf(*manager).empty());
    }
}

TEST_F(MenuSubmissionTest, AQueuedSheetWithAPhotoIsDelivered) {
    // No multi-user gateway: the photo goes by packages and keeps its name.
    server.servePackages(files);
    auto manager = start();
    setOffline(true);
    // A 3000-byte photo.
    tempFile("door.jpg", std::string(3000, 'P'));
    auto page = show(submissionPage("<s op=\"15\" ds2=\"up\" c=\"签到\"/>", kSubmitControls));
    page->SetValueFromKey("photo", "img://door.jpg");
    RunLoop::main().runPending();
    runItem(page);
    ASSERT_EQ(submissions().size(), 1u);
    // Back online, sendAllFaildItem retries the queued item, and runQueue pumps until the server
    // has recorded a body.
    setOffline(false);
    manager->sendAllFaildItem();
    ASSERT_TRUE(sqtest::runQueue(*manager, [&] { return !records().empty(); }));
    const Data body = records().front();
    // The body carries the user number, its value, the creation time key, the empty phone column
    // and the photo's name.
    for (const char* text : {"usernumber", "1001", "QZCREATETIME", "phone", "door.jpg"})
        EXPECT_TRUE(sqtest::holds(body, text)) << text;
    // The server also received the photo through packages, under its own name.
    EXPECT_FALSE(server.packaged("door.jpg").empty());
}

}  // namespace

namespace {

TEST_F(MenuSubmissionTest, AHostScriptAnswersTheConfirmOfAQueueItemByTappingIt) {
    auto manager = start();
    setOffline(true);
    auto page = show(submissionPage(
        "<s op=\"17\" v=\"确认提交$name#的拜访？|提交,返回\"/><s op=\"15\" ds2=\"up\" c=\"签到\"/>",
        kSubmitControls));
    auto delegate = std::make_shared<RecordingMenuDelegate>();
    delegate->workflow = workflow;
    auto menu = std::make_shared<TipNotingMenu>();
    menu->setM_delegate(delegate);
    // The action starts the run on a global queue and returns at once, so the script can carry on
    // while the confirm waits.
    HostScript::registerAction("submit", [&] {
        ++running;
        DispatchQueue::global()->async([this, menu, page] {
            menu->MenuResponse(page, menuItem(page));
            --running;
        });
        return true;
    });
    const HostScriptResult started = HostScript::run("perform \"submit\"\n", window.get());
    EXPECT_TRUE(started.ok) << started.message;
    // The confirm shows in the alert window above the page.
    ASSERT_TRUE(RunLoop::main().runUntil([] { return !UIAlertView::visibleAlerts().empty(); }, 5));
    UIWindow* alertWindow = nullptr;
    // The confirm sits in its own visible window at alert level, and the second script is run
    // against that window so it can find the text.
    for (UIWindow* w : UIApplication::sharedApplication()->windows())
        if (w && w->windowLevel() == UIWindowLevelAlert && !w->isHidden()) alertWindow = w;
    ASSERT_TRUE(alertWindow);
    // The question shows with $name# filled in. "提交" is the label that lets the run go on to op
    // 15.
    const HostScriptResult result = HostScript::run(
        "wait for text \"确认提交张三的拜访？\"\n"
        "snapshot \"menu_confirm.png\"\n"
        "tap text \"提交\"\n",
        alertWindow);
    EXPECT_TRUE(HostScript::run("wait 1\nsnapshot \"menu_queued.png\"\n", window.get()).ok);
    // Clears the action, whose lambda refers to this test's locals.
    HostScript::registerAction("submit", {});
    EXPECT_TRUE(result.ok) << result.line << ": " << result.message;
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return running.load() == 0; }, 10));
    EXPECT_EQ(submissions().size(), 1u);
    // The queue step tells only through its tip, once, with a delay of 3.
    EXPECT_EQ(menu->tips(), std::vector<std::string>{"数据已成功保存到队列！|3"});
    EXPECT_TRUE(delegate->heard("enable 1"));
}

}  // namespace

namespace {

TEST_F(MenuSubmissionTest, ALocalTableIsQueuedWithTheUploadTitleOfTheStepBefore) {
    auto manager = start();
    setOffline(true);
    // The enterprise's local data is cleared, so the local table holds only the row written below.
    CDataSourceHelper::DestoryDataSource(sqtest::kEnt);
    tempFile("shelf.jpg", "S");
    // Op 48 takes the title from name, and the title applies to op 6 only. Op 6 queues the local
    // table toward up under 补传. Op 15 then queues the sheet.
    auto page = show(
        submissionPage("<s op=\"48\" sr=\"name\"/><s op=\"6\" ds=\"local\" ds2=\"up\" c=\"补传\"/>"
                       "<s op=\"15\" ds2=\"up\" c=\"签到\"/>",
                       std::string(kSubmitControls)));
    // The local source has the columns code and img_shelf, and it is added to the page so that op
    // 6 can find ds local.
    auto local = std::make_shared<CDataSource>();
    local->setM_szDsid("local");
    local->setM_szTable("local");
    for (const char* column : {"code", "img_shelf"}) {
        auto param = std::make_shared<CDataSourceIOParam>();
        param->setSzKey(column);
        local->m_arOparam().push_back(param);
    }
    page->m_arDs().push_back(local);
    auto rows = CDataSourceMessageOutputObj::initWithArray();
    rows->arOutput()->push_back(std::make_shared<CRowObj>(ObjectArray<CDictionaryObj>{
        CDictionaryObj::InitWithItemcode("code", "A1"),
        CDictionaryObj::InitWithItemcode("img_shelf", "img://shelf.jpg")}));
    // Writes the single row, whose image points at shelf.jpg in the temporary store.
    ASSERT_EQ(CDataSourceHelper(sqtest::kEnt, local)
                  .UpdateDataSourceFromOtherDataSource(rows, 0, nullptr, nullptr, local),
              kDSSuccess);
    runItem(page);
    const auto ids = submissions();
    ASSERT_EQ(ids.size(), 2u);
    std::map<int, std::shared_ptr<CMessageInstanceObj>> byType;
    for (const auto& id : ids) {
        auto row = sqtest::rowOf(id);
        ASSERT_TRUE(row) << id;
        // Keyed by message type: the local table is 2 and the sheet is 0.
        byType[row->nMessagetype()] = row;
    }
    ASSERT_TRUE(byType.count(2) && byType.count(0));
    // The title from op 48 goes to the next upload step only, without a space.
    EXPECT_EQ(byType[2]->szTitle(), "张三拜访-补传");
    EXPECT_EQ(byType[0]->szTitle(), "拜访-签到");
    // The local table's folder is named by the message's extend id, which is uppercase, unlike the
    // lowercase sheet ids.
    const std::string tableId = byType[2]->szExtendid().value_or("");
    EXPECT_EQ(tableId, text::uppercaseString(tableId));
    const std::string folder = sqtest::historyFolder() + "/" + tableId;
    // Only the .wsdskv and the image record are present, with no form copy, preview or workflow
    // archive.
    EXPECT_EQ(folderFiles(folder), sqtest::withRowCopy({tableId + ".wsdskv", "shelf.wsimage"}));
    auto input = KeyedUnarchiver::unarchiveObjectWithFile(folder + "/" + tableId + ".wsdskv")
                     .objectAs<CDataSourceMessageInputObj>();
    ASSERT_TRUE(input && input->arBackupfield() && input->arBackupfield()->size() == 1u);
    std::vector<std::string> cells;
    for (const auto& cell : *(*input->arBackupfield())[0]->arBackupfield())
        cells.push_back(cell->szItemcode().value_or(""));
    // usernumber comes first, then the local columns in order, with the creation time last.
    EXPECT_EQ(cells, (std::vector<std::string>{"usernumber", "code", "img_shelf", "QZCREATETIME"}));
}

TEST_F(MenuSubmissionTest, MediaNamesOutsideTheStoresOrAlreadyStoredAreHandledSafely) {
    start();
    setOffline(true);
    tempFile("new.jpg", "N");
    // Already in the permanent store: still recorded. Unsafe names and missing files: skipped.
    fs::create_directories(CRichTextFilePathHelper::fileStorePathForType(0));
    std::ofstream(*CRichTextFilePathHelper::fileStoreFullPath("kept.jpg", 0)) << "K";
    auto page = show(submissionPage("<s op=\"15\" ds2=\"up\"/>", kSubmitControls));
    // Five names: new.jpg in the temporary store, kept.jpg already stored, ".." and ".", and
    // gone.jpg, which has no file. Only the first two give records.
    page->SetValueFromKey("photo", "img://new.jpg|kept.jpg|..|.|gone.jpg");
    page->SetValueFromKey("phone", "radio://");
    RunLoop::main().runPending();
    runItem(page);
    const auto ids = submissions();
    ASSERT_EQ(ids.size(), 1u);
    const auto files = folderFiles(sqtest::historyFolder() + "/" + ids[0]);
    EXPECT_NE(std::find(files.begin(), files.end(), "new.wsimage"), files.end());
    EXPECT_NE(std::find(files.begin(), files.end(), "kept.wsimage"), files.end());
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                            [](const std::string& f) { return f.ends_with(".wsimage"); }),
              2);
    // No record named after ".." is written to the folder.
    EXPECT_FALSE(fs::exists(sqtest::historyFolder() + "/" + ids[0] + "/..wsimage"));
}

}  // namespace
