// The queue's promise across a crash: a submission answered "queued" is delivered, once,
// after the process ends at any moment and starts again on the same files. Each row runs
// the queue in a child process (this test binary again, running only the child test below)
// that is killed at one moment, then a second child that restarts the queue on the same
// documents folder and the same servers; the servers' records are the evidence.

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

#include "SendQueueTestSupport.h"
#include "TestSupport.h"

extern char** environ;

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

// OBRIN_SENDQUEUE_CHILD = "<phase> <kill point or -1> <gateway> <enterprise> <files>"; the
// phase is "add" (queue the submission, then run) or "restart" (load and run).
TEST(SendQueueCrashChild, Run) {
    const char* variable = std::getenv(kChildVariable);
    if (!variable) GTEST_SKIP() << "runs only as a child of the crash test";
    char phase[16] = {};
    int point = -1;
    Endpoints endpoints;
    ASSERT_EQ(std::sscanf(variable, "%15s %d %d %d %d", phase, &point, &endpoints.gateway,
                          &endpoints.enterprise, &endpoints.files),
              5);
    ManualClockScope clock;
    CRequestChannelPoolShell::initRequestChannelPool();
    CRequestChannelPoolShell::startRequestRunLoop();
    loginContext(endpoints);
    g_kill = point >= 0;
    g_killAt = static_cast<CSendQueuePoint>(point);
    CSendQueueManager::setDurabilityHook(killAtPoint);

    CSendQueueManager::initSendQueueManager();
    auto manager = CSendQueueManager::getSendQueueManager();
    if (std::string(phase) == "add") {
        auto mi = std::make_shared<CMessageInstanceObj>();
        mi->setExtendid(submissionGuid(kSubmission));
        mi->setSzExtendid(submissionId(kSubmission));
        mi->setNEnterprisenumber(kEnt);
        mi->setSendtime(Date{Clock::now()});
        EXPECT_TRUE(manager->addSendItem(mi));
        // Placing the item continues off the caller's thread; nothing starts before it.
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return !listOf(*manager).empty(); }));
    }
    EXPECT_TRUE(runQueue(*manager, [&] { return listOf(*manager).empty(); }));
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
    int point;              // the hook's moment, or -1 when the parent kills
    bool queued;            // the submission counts as queued
    size_t records;         // records the enterprise server received in all
    bool patched;           // the record sent last names the picture by its server name
    bool historyOnRestart;  // the restart found the row delivered and sent nothing
};

TEST(SendQueueCrash, NoQueuedSubmissionIsLostOrSentTwiceButTheRecord) {
    const Row rows[] = {
        {"folder written, before sync and row", static_cast<int>(CSendQueuePoint::FolderWritten),
         false, 0, false, false},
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
        const GatewayReply accepted = GatewayReply::ok(mgrtest::rowsReply({{"ok", "1"}}));
        enterprise.script(kRecordCommand, row.point < 0 ? GatewayReply(accepted).held() : accepted);
        const std::string ports = std::to_string(gateway.port()) + " " +
                                  std::to_string(enterprise.port()) + " " +
                                  std::to_string(files.port());

        // The producer's folder: a picture of two chunks and the record naming it.
        loginContext({gateway.port(), enterprise.port(), files.port()});
        Submission submission(kSubmission, 0);
        Data picture(70000);
        for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 7);
        submission.attach(kPicture, picture).record({{"photo", kPicture}});
        const auto written = submission.files();

        {
            Child child("add " + std::to_string(row.point) + " " + ports, temporary.str());
            if (row.point < 0) {
                ASSERT_TRUE(enterprise.waitForHeld(1));
                child.kill();
            }
            EXPECT_TRUE(killedBySignal(child.wait())) << child.output();
        }
        enterprise.clearScript();
        enterprise.script(kRecordCommand, accepted);
        const size_t queriesBeforeRestart = files.requestsFor(fstest::kQuery).size();
        const size_t recordsBeforeRestart = enterprise.requestsFor(kRecordCommand).size();
        {
            Child child("restart -1 " + ports, temporary.str());
            EXPECT_TRUE(passed(child.wait())) << child.output();
        }

        const auto records = enterprise.requestsFor(kRecordCommand);
        EXPECT_EQ(records.size(), row.records);
        for (const auto& record : records) EXPECT_EQ(record.body, records.front().body);
        // The picture's chunks went out once.
        const auto chunks = server.chunks(kPicture);
        EXPECT_EQ(files.requestsFor(fstest::kChunk).size(), row.queued ? 2u : 0u);
        EXPECT_EQ(chunks.size(), row.queued ? 2u : 0u);
        if (!records.empty()) {
            EXPECT_EQ(holds(records.back().body, "p_srv.jpg"), row.patched);
        }
        auto stored = rowOf(submission.id());
        if (!row.queued) {
            EXPECT_FALSE(stored);
            EXPECT_EQ(submission.files(), written) << "the folder is untouched";
            EXPECT_TRUE(files.requestsFor(fstest::kQuery).empty());
            continue;
        }
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->nTargettype(), 2);
        EXPECT_EQ(stored->nReadstatus(), kSendItemSent);
        EXPECT_EQ(stored->nStatus(), 9999);
        if (row.historyOnRestart) {
            EXPECT_EQ(files.requestsFor(fstest::kQuery).size(), queriesBeforeRestart);
            EXPECT_EQ(enterprise.requestsFor(kRecordCommand).size(), recordsBeforeRestart);
        } else {
            EXPECT_EQ(submission.files(), std::vector<std::string>{submission.id() + ".dskv"});
        }
        logoutContext();
    }
    FileManager::removeItem(userFolder());
}

}  // namespace
