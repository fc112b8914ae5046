// The queue's promise across a crash: a submission whose folder is whole is delivered, once,
// after the process ends at any moment and starts again on the same files. Each row runs
// the queue in a child process (this test binary again, running only the child test below)
// that is killed at one moment, then a second child that restarts the queue on the same
// documents folder and the same servers; the servers' records are the evidence. The first
// table runs against loopback peers that record every request; the second against the demo
// enterprise, counting the rows it stored.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DemoEnterprise.h"
#include "SendQueueTestSupport.h"
#include "TestPaths.h"
#include "TestSupport.h"

namespace {

using namespace sqtest;

constexpr const char* kChildVariable = "OBRIN_SENDQUEUE_CHILD";
constexpr uint8_t kSubmission = 1;
constexpr const char* kPicture = "p.jpg";

// --- The child ----------------------------------------------------------------------------

CSendQueuePoint g_killAt = CSendQueuePoint::FolderWritten;
bool g_kill = false;

void killAtPoint(CSendQueuePoint point) {
    if (g_kill && point == g_killAt) ::raise(SIGKILL);
}

// Where the parent writes the submission's folder for the child to put in place, and its
// place.
std::string stagedFolder() {
    return userFolder() + "/staged";
}
std::string folderOf(int32_t enterprise) {
    return mgrtest::entFolder(enterprise) + "/historyaffair/" + submissionId(kSubmission);
}

// OBRIN_SENDQUEUE_CHILD = "<phase> <kill point or -1> <gateway> <enterprise> <files>
// <enterprise number> <multi-user gateway 0/1>"; the phase is "add" (queue the submission,
// then run) or "restart" (load and run). The run ends when no item is left to send.
TEST(SendQueueCrashChild, Run) {
    const char* variable = std::getenv(kChildVariable);
    if (!variable) GTEST_SKIP() << "runs only as a child of the crash test";
    char phase[16] = {};
    int point = -1, enterpriseNumber = kEnt, gatewayFlag = 0;
    Endpoints endpoints;
    ASSERT_EQ(std::sscanf(variable, "%15s %d %d %d %d %d %d", phase, &point, &endpoints.gateway,
                          &endpoints.enterprise, &endpoints.files, &enterpriseNumber, &gatewayFlag),
              7);
    ManualClockScope clock;
    CRequestChannelPoolShell::initRequestChannelPool();
    CRequestChannelPoolShell::startRequestRunLoop();
    loginContext(endpoints);
    CContext::GetContext()->update([&](CContextFields& f) {
        f.m_nEnterprisenumber = enterpriseNumber;
        f.m_bMultiUserGateway = gatewayFlag != 0;
    });
    g_kill = point >= 0;
    g_killAt = static_cast<CSendQueuePoint>(point);
    CSendQueueManager::setDurabilityHook(killAtPoint);

    CSendQueueManager::initSendQueueManager();
    auto manager = CSendQueueManager::getSendQueueManager();
    if (std::string(phase) == "add") {
        // The producer writes its folder while the queue runs (one there at the start would
        // be queued by the start itself): here it moves the folder the parent staged.
        ASSERT_TRUE(FileManager::moveItem(stagedFolder(), folderOf(enterpriseNumber)));
        auto mi = std::make_shared<CMessageInstanceObj>();
        mi->setExtendid(submissionGuid(kSubmission));
        mi->setSzExtendid(submissionId(kSubmission));
        mi->setNEnterprisenumber(enterpriseNumber);
        mi->setSendtime(Date{Clock::now()});
        EXPECT_TRUE(manager->addSendItem(mi));
        // Placing the item continues off the caller's thread; nothing starts before it.
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return !listOf(*manager).empty(); }));
    }
    // Done when every item left is kept for the user.
    EXPECT_TRUE(runQueue(
        *manager,
        [&] {
            for (const auto& item : listOf(*manager))
                if (item.state != kSendItemRefused) return false;
            return true;
        },
        (CSendQueueManager::kMaxFailures + 2) * 300));
    CSendQueueManager::releaseSendQueueManager();
    CSendQueueManager::setDurabilityHook(nullptr);
    CRequestChannelPoolShell::stopRequestRunLoop();
    CRequestChannelPoolShell::releaseRequestChannelPool();
    logoutContext();
}

// --- The parent -----------------------------------------------------------------------------

// This binary running the child test with the variable; its temporary folders go under
// `temporary`. Waits (for real, at most two minutes) until it ends, or kills it once `killWhen`
// holds. Answers the wait status.
class Child {
public:
    Child(const std::string& variable, const std::string& temporary) {
        m_args = {"/proc/self/exe", "--gtest_filter=SendQueueCrashChild.Run"};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "TMPDIR=", 7) != 0) m_env.emplace_back(*e);
        m_env.push_back(std::string(kChildVariable) + "=" + variable);
        m_env.push_back("TMPDIR=" + temporary);
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        // The child's report goes to a file, shown when the child did not end as expected.
        m_outputPath = temporary + "/child.out";
        const int output =
            ::open(m_outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        std::vector<char*> argv, envp;
        for (auto& a : m_args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : m_env) envp.push_back(e.data());
        envp.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only what exec allows: the pipe's write end stays open in the child, so that
            // the parent sees its end.
            ::dup2(fds[1], 100);
            ::dup2(output, 1);
            ::dup2(output, 2);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        ::close(output);
        m_ended = fds[0];
    }
    ~Child() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_ended);
    }

    void kill() { ::kill(m_pid, SIGKILL); }
    // The wait status once the child ended; -1 when it did not end in time (it is killed).
    int wait() {
        pollfd p{m_ended, POLLIN, 0};
        const int ready = ::poll(&p, 1, 120000);
        if (ready <= 0) kill();
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return ready > 0 ? status : -1;
    }

    // What the child wrote.
    std::string output() const {
        auto bytes = FileManager::readFile(m_outputPath).value_or(Data{});
        return std::string(bytes.begin(), bytes.end());
    }

private:
    std::string m_outputPath;
    std::vector<std::string> m_args, m_env;
    pid_t m_pid = -1;
    int m_ended = -1;
};

bool killedBySignal(int status) {
    return status >= 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
bool passed(int status) {
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Row {
    const char* name;
    int point;               // the hook's moment; -1 when the parent kills; -2 no kill
    bool queued;             // the submission is delivered in the end
    size_t records;          // records the enterprise server received in all
    bool patched;            // the record sent last names the picture by its server name
    bool historyOnRestart;   // the restart found the row delivered and sent nothing
    bool lostMedia = false;  // the picture's contents are gone before the restart
    bool cutOff = false;     // the answer to every record is cut off
};

// A multi-user gateway deployment: the picture goes the file-server way, the record by the
// gateway's record command.
TEST(SendQueueCrash, NoQueuedSubmissionIsLostOrSentTwiceButTheRecord) {
    const Row rows[] = {
        // The folder is whole: the restart queues it again.
        {"folder written, before sync and row", static_cast<int>(CSendQueuePoint::FolderWritten),
         true, 1, true, false},
        {"row committed, before the add returned", static_cast<int>(CSendQueuePoint::RowCommitted),
         true, 1, true, false},
        {"attempt started", static_cast<int>(CSendQueuePoint::AttemptStarted), true, 1, true,
         false},
        {"attachment acknowledged, archive still there",
         static_cast<int>(CSendQueuePoint::AttachmentAcknowledged), true, 1, true, false},
        {"record sent, before its reply", -1, true, 2, true, false},
        {"record accepted, before the delivered row",
         static_cast<int>(CSendQueuePoint::RecordAccepted), true, 2, true, false},
        {"delivered row committed, record file still there",
         static_cast<int>(CSendQueuePoint::DeliveredCommitted), true, 1, true, true},
        // The picture's contents did not survive: kept for the user, nothing sent.
        {"row committed, the picture's contents lost",
         static_cast<int>(CSendQueuePoint::RowCommitted), false, 0, false, false, true},
        // Every answer to the record is lost: the bound stops the copies.
        {"every answer to the record cut off", -2, false, CSendQueueManager::kMaxFailures, true,
         false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir temporary;
        FileManager::removeItem(userFolder());
        GatewayPeer gateway, enterprise, files;
        fstest::FileServer server(files, kEnt);
        server.setAddressOf([](const std::string& name) {
            return "http://fs.example/files/" + text::stringByDeletingPathExtension(name) +
                   "_srv." + text::pathExtension(name);
        });
        const GatewayReply accepted = gatewayRecordAccepted();
        enterprise.script(kGatewayRecordCommand, row.cutOff        ? GatewayReply::closeConnection()
                                                 : row.point == -1 ? GatewayReply(accepted).held()
                                                                   : accepted);
        const std::string ports = std::to_string(gateway.port()) + " " +
                                  std::to_string(enterprise.port()) + " " +
                                  std::to_string(files.port()) + " " + std::to_string(kEnt) + " 1";

        // The producer's folder: a picture of two chunks and the record naming it.
        loginContext({gateway.port(), enterprise.port(), files.port()});
        Submission submission(kSubmission, 0);
        Data picture(70000);
        for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 7);
        submission.attach(kPicture, picture).record({{"photo", kPicture}});
        const auto written = submission.files();
        ASSERT_TRUE(FileManager::moveItem(submission.folder(), stagedFolder()));

        {
            Child child("add " + std::to_string(row.point) + " " + ports, temporary.str());
            if (row.point == -1) {
                ASSERT_TRUE(enterprise.waitForHeld(1));
                child.kill();
            }
            const int status = child.wait();
            if (row.point == -2) {
                EXPECT_TRUE(passed(status)) << child.output();
            } else {
                EXPECT_TRUE(killedBySignal(status)) << child.output();
            }
        }
        if (row.lostMedia) {
            ASSERT_TRUE(
                FileManager::writeFile(Data{}, Submission::mediaFolder() + "/" + kPicture, true));
        }
        if (!row.cutOff) {
            enterprise.clearScript();
            enterprise.script(kGatewayRecordCommand, accepted);
        }
        const size_t queriesBeforeRestart = files.requestsFor(fstest::kQuery).size();
        const size_t recordsBeforeRestart = enterprise.requestsFor(kGatewayRecordCommand).size();
        {
            Child child("restart -1 " + ports, temporary.str());
            EXPECT_TRUE(passed(child.wait())) << child.output();
        }

        const auto records = enterprise.requestsFor(kGatewayRecordCommand);
        EXPECT_EQ(records.size(), row.records);
        for (const auto& record : records) EXPECT_EQ(record.body, records.front().body);
        // The picture's chunks went out once.
        const bool uploaded = !row.lostMedia;
        const auto chunks = server.chunks(kPicture);
        EXPECT_EQ(files.requestsFor(fstest::kChunk).size(), uploaded ? 2u : 0u);
        EXPECT_EQ(chunks.size(), uploaded ? 2u : 0u);
        if (!records.empty()) {
            EXPECT_EQ(holds(records.back().body, "p_srv.jpg"), row.patched);
        }
        auto stored = rowOf(submission.id());
        ASSERT_TRUE(stored);
        if (!row.queued) {
            // Kept for the user, who may resend it.
            EXPECT_EQ(stored->nTargettype(), 1);
            EXPECT_EQ(stored->nReadstatus(), kSendItemRefused);
            if (row.lostMedia) {
                EXPECT_EQ(submission.files(), withRowCopy(written)) << "the folder is untouched";
            }
            logoutContext();
            continue;
        }
        EXPECT_EQ(stored->nTargettype(), 2);
        EXPECT_EQ(stored->nReadstatus(), kSendItemSent);
        EXPECT_EQ(stored->nStatus(), 9999);
        if (row.historyOnRestart) {
            EXPECT_EQ(files.requestsFor(fstest::kQuery).size(), queriesBeforeRestart);
            EXPECT_EQ(enterprise.requestsFor(kGatewayRecordCommand).size(), recordsBeforeRestart);
        } else {
            EXPECT_EQ(submission.files(), std::vector<std::string>{submission.id() + ".dskv"});
        }
        logoutContext();
    }
    FileManager::removeItem(userFolder());
}

// Against the demo enterprise (no multi-user gateway: pictures by packages, records by the
// data-source command): a kill at each of the queue's moments, then a restart; the demo
// enterprise stores the submission exactly once.
TEST(SendQueueCrash, TheDemoEnterpriseStoresEachSubmissionOnce) {
    constexpr int32_t kDemoEnterprise = 1007607;
    constexpr const char* kVisits = "d0000001-0000-4000-8000-000000000005";
    const CSendQueuePoint points[] = {
        CSendQueuePoint::FolderWritten,  CSendQueuePoint::RowCommitted,
        CSendQueuePoint::AttemptStarted, CSendQueuePoint::AttachmentAcknowledged,
        CSendQueuePoint::RecordAccepted, CSendQueuePoint::DeliveredCommitted,
        CSendQueuePoint::ListLoading,
    };
    size_t kills = 0, lost = 0, duplicated = 0;
    {
        for (CSendQueuePoint point : points) {
            const std::string name = "kill at " + std::to_string(static_cast<int>(point));
            SCOPED_TRACE(name);
            TempDir temporary;
            FileManager::removeItem(userFolder());
            demo::Options options;
            options.dataDir = OBRIN_DEMO_DATA;
            options.syscfgPath = OBRIN_DEMO_SYSCFG;
            options.portBase = 0;
            demo::Server demoServer(options);
            const std::string ports = std::to_string(demoServer.gatewayPort()) + " " +
                                      std::to_string(demoServer.enterprisePort()) + " " +
                                      std::to_string(demoServer.filePort()) + " " +
                                      std::to_string(kDemoEnterprise) + " 0";

            // A visit with a photo, as the sheet's queue step writes it.
            loginContext(
                {demoServer.gatewayPort(), demoServer.enterprisePort(), demoServer.filePort()});
            CContext::GetContext()->setM_nEnterprisenumber(kDemoEnterprise);
            const std::string folder =
                mgrtest::entFolder(kDemoEnterprise) + "/historyaffair/" + submissionId(kSubmission);
            const std::string media = mgrtest::entFolder(kDemoEnterprise) + "/media";
            ASSERT_TRUE(FileManager::createDirectory(folder, true));
            ASSERT_TRUE(FileManager::createDirectory(media, true));
            Data photo(120000);
            for (size_t i = 0; i < photo.size(); ++i) photo[i] = static_cast<uint8_t>(i * 5);
            const std::string photoName = "door.jpg";
            ASSERT_TRUE(FileManager::writeFile(photo, media + "/" + photoName, true));
            auto file = std::make_shared<CUploadFileObj>();
            file->setSzFilename(photoName);
            file->setNFiletype(1);
            file->setFormid(submissionGuid(kSubmission));
            file->setSzFullpath(media + "/" + photoName);
            ASSERT_TRUE(KeyedArchiver::archiveRootObject(
                Value(file),
                folder + "/" + text::stringByDeletingPathExtension(photoName) + ".wsimage"));
            auto record = std::make_shared<CDataSourceMessageInputObj>();
            record->setSzDatasurceid(kVisits);
            auto entry = CDictionaryObj::InitWithItemcode("row", std::nullopt);
            entry->setArBackupfield(
                ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("storeid", "S020"),
                                            CDictionaryObj::InitWithItemcode("notes", name),
                                            CDictionaryObj::InitWithItemcode("photo", photoName)});
            record->setArBackupfield(ObjectArray<CDictionaryObj>{entry});
            ASSERT_TRUE(KeyedArchiver::archiveRootObject(
                Value(record), folder + "/" + submissionId(kSubmission) + ".wsdskv"));
            ASSERT_TRUE(KeyedArchiver::archiveRootObject(
                Value(record), folder + "/" + submissionId(kSubmission) + ".dskv"));
            ASSERT_TRUE(FileManager::moveItem(folder, stagedFolder()));
            const std::string& childPorts = ports;

            // ListLoading is reached by the restart: the first child queues and delivers
            // nothing before it dies in the second load.
            const bool killOnLoad = point == CSendQueuePoint::ListLoading;
            {
                Child child(std::string(killOnLoad ? "add -1 " : "add ") +
                                (killOnLoad ? "" : std::to_string(static_cast<int>(point)) + " ") +
                                childPorts,
                            temporary.str());
                const int status = child.wait();
                if (!killOnLoad) {
                    EXPECT_TRUE(killedBySignal(status)) << child.output();
                    ++kills;
                }
            }
            if (killOnLoad) {
                // Queued and delivered already; the restart is killed while it loads.
                Child child("restart " + std::to_string(static_cast<int>(point)) + " " + childPorts,
                            temporary.str());
                EXPECT_TRUE(killedBySignal(child.wait())) << child.output();
                ++kills;
            }
            {
                Child child("restart -1 " + childPorts, temporary.str());
                EXPECT_TRUE(passed(child.wait())) << child.output();
            }
            size_t stored = 0;
            for (const auto& visit : demoServer.rows("visits")) {
                auto notes = visit.find("notes");
                if (notes != visit.end() && notes->second == name) ++stored;
            }
            EXPECT_EQ(stored, 1u);
            if (stored == 0) ++lost;
            if (stored > 1) duplicated += stored - 1;
            logoutContext();
        }
    }
    std::printf("demo enterprise kill table: %zu kills, %zu lost, %zu duplicated\n", kills, lost,
                duplicated);
    EXPECT_EQ(lost, 0u);
    EXPECT_EQ(duplicated, 0u);
    FileManager::removeItem(userFolder());
}

}  // namespace
