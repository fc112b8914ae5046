// The obrin program as a person starts it: --help prints what it takes and starts nothing; a
// home folder it cannot write, or a bundle without the files the client needs, is named at
// start and ends it; a display it cannot open leaves it headless, playing the script; Ctrl-C
// (SIGINT to its process group) and SIGTERM close the window and end it, and end a headless
// run too. Each run is a child process with its own environment and a time limit.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

// What a finished run printed and how it ended.
struct ObrinRun {
    int status = -1;  // the exit status; 128 + n for a death by signal n; -1 when it hung
    std::string out;
    std::string err;
};

class ObrinProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("obrin-program-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // Starts obrin with the arguments and the environment changes (an empty value unsets) in
    // a process group of its own, under the wrapper command when one is given (found on the
    // path); its output goes to files of the test folder.
    pid_t start(const std::vector<std::string>& arguments,
                const std::map<std::string, std::string>& environment,
                const std::vector<std::string>& wrapper = {}) {
        std::vector<std::string> args = wrapper;
        args.push_back(OBRIN_PROGRAM);
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string out = (m_dir / "out.txt").string();
        const std::string err = (m_dir / "err.txt").string();
        // Nothing of an earlier run is read as this one's.
        fs::remove(out);
        fs::remove(err);
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (const auto& [name, value] : environment) {
            if (value.empty())
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str(), 1);
        }
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(o, STDOUT_FILENO);
        ::dup2(e, STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    // Waits (for real) up to the seconds for the child; kills it when it is still running.
    ObrinRun finish(pid_t pid, double seconds) {
        ObrinRun run;
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        int status = 0;
        bool ended = false;
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!ended) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        } else if (WIFEXITED(status)) {
            run.status = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            run.status = 128 + WTERMSIG(status);
        }
        run.out = read("out.txt");
        run.err = read("err.txt");
        return run;
    }
    ObrinRun run(const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment, double seconds) {
        return finish(start(arguments, environment), seconds);
    }
    std::string read(const std::string& name) const {
        std::ifstream in(m_dir / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Whether the file shows up (for real) within the seconds.
    static bool appears(const fs::path& path, double seconds) {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        while (std::chrono::steady_clock::now() < deadline) {
            if (fs::exists(path)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return fs::exists(path);
    }
    // Whether the program started last says (within a minute, for real) that its window is
    // open.
    bool windowOpens() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (read("err.txt").find("obrin: window open") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return read("err.txt").find("obrin: window open") != std::string::npos;
    }
    std::map<std::string, std::string> homeIn(const std::string& name) const {
        return {{"OBRIN_HOME", (m_dir / name).string()}, {"TZ", "Asia/Shanghai"}};
    }

    fs::path m_dir;
};

TEST_F(ObrinProgramTest, HelpPrintsOptionsEnvironmentPortsAndTheLoginAndStartsNothing) {
    auto environment = homeIn("home");
    environment["DISPLAY"] = "";
    const ObrinRun run = this->run({"--help"}, environment, 20);
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* text :
         {"--headless", "--script", "--snapshots", "OBRIN_HOME", "OBRIN_BUNDLE",
          "OBRIN_MAIN_THREAD_WATCHDOG", "DISPLAY", "17001", "5222", "13800138001", "demo1234"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text << " in:\n" << run.out;
    // Nothing was started: no home was made.
    EXPECT_FALSE(fs::exists(m_dir / "home"));
}

// Whether this machine lets a process bind a folder read-only in a mount namespace of its
// own (which works whoever runs the test, root included, where user namespaces are allowed).
bool canMountReadOnly() {
    return std::system("unshare -rm sh -c 'mount --bind -o ro /tmp /tmp' >/dev/null 2>&1") == 0;
}

TEST_F(ObrinProgramTest, AHomeThatCannotBeWrittenIsNamedAtStartWithTheRealReason) {
    // Each home is made so that it really cannot be written, whoever runs the test.
    std::ofstream(m_dir / "file") << "not a folder";
    fs::create_directories(m_dir / "docs-file");
    std::ofstream(m_dir / "docs-file" / "Documents") << "not a folder";
    fs::create_directories(m_dir / "read-only" / "Documents");
    struct Case {
        const char* name;
        fs::path home;
        std::vector<std::string> wrapper;  // the command the program runs under
        const char* reason;
    };
    const std::string readOnly = (m_dir / "read-only").string();
    const Case cases[] = {
        // No folder can be made under a plain file.
        {"under a file", m_dir / "file" / "home", {}, "Not a directory"},
        // The documents' place is taken by a file.
        {"documents a file", m_dir / "docs-file", {}, "Not a directory"},
        // The home and its documents exist, on a read-only mount.
        {"read-only",
         readOnly,
         {"unshare", "-rm", "sh", "-c", "mount --bind -o ro \"$0\" \"$0\" && exec \"$@\"",
          readOnly},
         "Read-only file system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.wrapper.empty() && !canMountReadOnly()) {
            std::printf("no read-only mount on this machine: \"%s\" not tried\n", c.name);
            continue;
        }
        const std::string home = c.home.string();
        const ObrinRun run =
            finish(start({"--headless"}, {{"OBRIN_HOME", home}, {"DISPLAY", ""}}, c.wrapper), 60);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("the home folder " + home + " cannot be written"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("No such file or directory"), std::string::npos) << run.err;
    }
}

TEST_F(ObrinProgramTest, ADisplayThatCannotBeOpenedIsNamedAndTheRunGoesHeadless) {
    std::ofstream(m_dir / "short.hostscript") << "wait 0.1\nsnapshot \"short.png\"\n";
    auto environment = homeIn("home");
    // No X server listens on this display number.
    environment["DISPLAY"] = ":239";
    const ObrinRun run = this->run({"--script", (m_dir / "short.hostscript").string(),
                                    "--snapshots", (m_dir / "shots").string()},
                                   environment, 120);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("obrin: no window: the display \":239\" (DISPLAY) cannot be opened ("),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("running headless"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(m_dir / "shots" / "short.png"));
    // The home's own temporary folder, its owner's only, whatever TMPDIR the run was given.
    struct stat tmp {};
    ASSERT_EQ(::stat((m_dir / "home" / "tmp").c_str(), &tmp), 0);
    EXPECT_TRUE(S_ISDIR(tmp.st_mode));
    EXPECT_EQ(tmp.st_mode & 0777, 0700u);
}

// A bundle that lacks a file the client needs stops the start with the files named, before
// anything is shown: the source folder resources/ (without the store templates the build
// makes), and the built bundle without one of them.
TEST_F(ObrinProgramTest, ABundleWithoutItsStoreTemplatesStopsTheStartNamingTheFiles) {
    std::ofstream(m_dir / "short.hostscript") << "wait 0.1\n";
    const char* built = std::getenv("OBRIN_BUNDLE");
    ASSERT_TRUE(built && fs::exists(fs::path(built) / "cipherds.db"))
        << "the tests run with the bundle the build makes";
    const fs::path partial = m_dir / "bundle";
    fs::copy(built, partial, fs::copy_options::recursive);
    fs::remove(partial / "cipherds.db");
    struct Case {
        std::string bundle;
        std::vector<std::string> named;
        std::vector<std::string> notNamed;
    };
    const Case cases[] = {
        {testSourcePath("resources"),
         {"\"enterpriseinfo.db\"", "\"cipherds.db\"", "\"cleards.db\""},
         {"\"syscfg.plist\""}},
        {partial.string(), {"\"cipherds.db\""}, {"\"cleards.db\"", "\"enterpriseinfo.db\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundle);
        auto environment = homeIn("home");
        environment["DISPLAY"] = "";
        environment["OBRIN_BUNDLE"] = c.bundle;
        const ObrinRun run =
            this->run({"--headless", "--script", (m_dir / "short.hostscript").string(),
                       "--snapshots", (m_dir / "shots").string()},
                      environment, 60);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("obrin: the bundle " + c.bundle + " lacks "), std::string::npos)
            << run.err;
        for (const auto& name : c.named) EXPECT_NE(run.err.find(name), std::string::npos) << name;
        for (const auto& name : c.notNamed)
            EXPECT_EQ(run.err.find(name), std::string::npos) << name;
        // Nothing was played.
        EXPECT_EQ(run.err.find("obrin: playing"), std::string::npos) << run.err;
    }
}

// A script that starts the program in the background ("obrin &" without job control) starts
// it with SIGINT ignored. A headless run still ends at once on Ctrl-C (SIGINT to its process
// group) and on SIGTERM, by the signal, in the middle of a long script.
TEST_F(ObrinProgramTest, CtrlCAndSigtermEndAHeadlessRunStartedWithInterruptsIgnored) {
    std::ofstream(m_dir / "long.hostscript") << "wait 600\n";
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        auto environment = homeIn("home");
        environment["DISPLAY"] = "";
        const pid_t pid = start({"--headless", "--script", (m_dir / "long.hostscript").string(),
                                 "--snapshots", (m_dir / "shots").string()},
                                environment, {"sh", "-c", "trap '' INT; exec \"$@\"", "sh"});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (read("err.txt").find("obrin: playing") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_NE(read("err.txt").find("obrin: playing"), std::string::npos) << read("err.txt");
        ::kill(-pid, signal);
        // Within seconds, not at the end of the script.
        const ObrinRun run = finish(pid, 10);
        EXPECT_EQ(run.status, 128 + signal) << run.err;
    }
}

// Run by the test below in a process of its own: prints the environment the tests find.
TEST(TestEnvironmentProbe, DISABLED_PrintsTheVariablesTheTestsRead) {
    for (const char* name : {"OBRIN_BUNDLE", "OBRIN_SOURCE_DIR", "OBRIN_PROGRAM"}) {
        const char* value = std::getenv(name);
        std::printf("%s=%s\n", name, value ? value : "(unset)");
    }
}

// A test binary run by hand, outside CTest, finds what it finds under CTest: the source tree,
// the built programs, and the bundle the build makes (not the source folder resources/, which
// lacks the store templates), also when OBRIN_BUNDLE is set as the test's ENVIRONMENT says. A
// bundle a person chose is kept.
TEST_F(ObrinProgramTest, ATestBinaryRunByHandFindsTheBuiltBundleAsUnderCTest) {
    const std::string built = testEnvironmentPath("OBRIN_BUNDLE");
    const std::string source = testEnvironmentPath("OBRIN_SOURCE_DIR");
    ASSERT_TRUE(fs::exists(fs::path(built) / "cipherds.db")) << built;
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string chosen = (m_dir / "chosen").string();
    struct Case {
        const char* what;
        std::string bundleGiven;  // empty: unset
        std::string bundleFound;
    };
    const Case cases[] = {
        {"no environment", "", built},
        {"the bundle the test's ENVIRONMENT names", source + "/resources", built},
        {"a bundle of the person's", chosen, chosen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string command = "env -i PATH=/usr/bin:/bin";
        if (!c.bundleGiven.empty()) command += " OBRIN_BUNDLE='" + c.bundleGiven + "'";
        command += " '" + self +
                   "' --gtest_also_run_disabled_tests "
                   "--gtest_filter=TestEnvironmentProbe.DISABLED_PrintsTheVariablesTheTestsRead "
                   "2>&1";
        std::FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_TRUE(pipe);
        std::string out;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        EXPECT_EQ(::pclose(pipe), 0) << out;
        EXPECT_NE(out.find("OBRIN_BUNDLE=" + c.bundleFound + "\n"), std::string::npos) << out;
        EXPECT_NE(out.find("OBRIN_SOURCE_DIR=" + source + "\n"), std::string::npos) << out;
        EXPECT_NE(out.find("OBRIN_PROGRAM=" + std::string(OBRIN_PROGRAM) + "\n"), std::string::npos)
            << out;
    }
}

// A private X server on a free display number, for as long as the test runs; none when Xvfb
// cannot start.
class PrivateXServer {
public:
    PrivateXServer() {
        for (int n = 140; n < 190 && m_display.empty(); ++n) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            if (fs::exists(socket) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
            const std::string name = ":" + std::to_string(n);
            m_pid = ::fork();
            if (m_pid == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGTERM);
                const int null = ::open("/dev/null", O_RDWR);
                ::dup2(null, 0);
                ::dup2(null, 1);
                ::dup2(null, 2);
                const char* argv[] = {"Xvfb",         name.c_str(), "-screen", "0",
                                      "1024x1024x24", "-nolisten",  "tcp",     nullptr};
                ::execvp("Xvfb", const_cast<char**>(argv));
                ::_exit(127);
            }
            if (m_pid < 0) return;
            if (appears(socket)) {
                m_display = name;
                return;
            }
            stop();
        }
    }
    ~PrivateXServer() { stop(); }
    const std::string& display() const { return m_display; }

private:
    bool appears(const std::string& socket) {
        for (int i = 0; i < 200; ++i) {
            if (fs::exists(socket)) return true;
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = 0;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void stop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }
    pid_t m_pid = 0;
    std::string m_display;
};

// Ctrl-C in the terminal is SIGINT to the process group; SIGTERM is a plain stop. Either
// closes the window and ends the program, reporting the signal.
TEST_F(ObrinProgramTest, CtrlCAndSigtermCloseTheWindowAndEndTheProgram) {
    PrivateXServer x;
    if (x.display().empty()) GTEST_SKIP() << "Xvfb cannot start here";
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        auto environment = homeIn("home");
        environment["DISPLAY"] = x.display();
        const pid_t pid = start({}, environment);
        // The program says when its window is open.
        ASSERT_TRUE(windowOpens()) << read("err.txt");
        ::kill(-pid, signal);
        const ObrinRun run = finish(pid, 30);
        EXPECT_EQ(run.status, 128 + signal) << run.err;
        EXPECT_NE(run.err.find("obrin: stopped by signal " + std::to_string(signal)),
                  std::string::npos)
            << run.err;
    }
}

// The X server of the open window ends (the display goes away under it): the program ends
// with its own message and status 1, as a program that cannot show itself any more, and does
// not crash on the way out.
TEST_F(ObrinProgramTest, ADisplayThatGoesAwayUnderTheWindowEndsTheProgramWithAMessage) {
    auto x = std::make_unique<PrivateXServer>();
    if (x->display().empty()) GTEST_SKIP() << "Xvfb cannot start here";
    const std::string display = x->display();
    auto environment = homeIn("home");
    environment["DISPLAY"] = display;
    const pid_t pid = start({}, environment);
    ASSERT_TRUE(windowOpens()) << read("err.txt");
    x.reset();
    const ObrinRun run = finish(pid, 30);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("obrin: the display \"" + display + "\" went away; the program ends"),
              std::string::npos)
        << run.err;
}

}  // namespace
