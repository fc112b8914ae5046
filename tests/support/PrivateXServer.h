#pragma once
// A private X server for a window test when none is given: Xvfb on a free display number,
// stopped with the test. ready() is false when none can start (the test then skips).

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

class XServer {
public:
    XServer() {
        const char* display = std::getenv("DISPLAY");
        if (display && *display) {
            m_ready = true;
            return;
        }
        for (int n = 90; n < 140 && !m_ready; ++n) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            if (std::filesystem::exists(socket) || std::filesystem::exists(lock)) continue;
            const std::string name = ":" + std::to_string(n);
            m_pid = startXvfb(name);
            if (m_pid <= 0) return;
            // The server is another process: wait (for real) for its socket, up to 10 s.
            for (int i = 0; i < 200; ++i) {
                if (std::filesystem::exists(socket)) {
                    setenv("DISPLAY", name.c_str(), 1);
                    m_ready = true;
                    m_setDisplay = true;
                    return;
                }
                int status = 0;
                if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                    m_pid = 0;
                    if (WIFEXITED(status) && WEXITSTATUS(status) == kNotStarted) return;
                    break;  // it exited: try the next number
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (m_pid > 0) stop();
        }
    }
    ~XServer() {
        if (m_setDisplay) unsetenv("DISPLAY");
        stop();
    }
    bool ready() const { return m_ready; }

private:
    static constexpr int kNotStarted = 127;

    // Starts Xvfb on display `name`. It gets none of this process's open files, so that a
    // test runner reading this process's output never waits for it, and it ends with this
    // process however this process ends. The child exits with kNotStarted when there is no
    // Xvfb to run.
    static pid_t startXvfb(const std::string& name) {
        // -noreset: by default the server starts afresh when its last client leaves, and a
        // window opened by the next test while it does is cut off a moment later.
        const char* argv[] = {"Xvfb",      name.c_str(), "-screen",  "0",    "1024x1024x24",
                              "-nolisten", "tcp",        "-noreset", nullptr};
        const pid_t pid = fork();
        if (pid != 0) return pid;
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        const long maxFd = sysconf(_SC_OPEN_MAX);
        for (long fd = 3; fd < maxFd && fd < 4096; ++fd) close(int(fd));
        execvp("Xvfb", const_cast<char**>(argv));
        _exit(kNotStarted);
    }

    void stop() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }
    pid_t m_pid = 0;
    bool m_ready = false;
    bool m_setDisplay = false;
};
