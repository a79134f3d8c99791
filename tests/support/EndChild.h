#pragma once
// Ending a child process a test started (an X server, a TLS server, a stand-in
// program): asked first with SIGTERM, then, if it has not gone within the
// grace period, ended with SIGKILL, so that a child that ignores SIGTERM (one
// stuck inside a library, say) can never hold the test past its limit.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>

namespace velmora::test {

// Ends `pid` and reaps it; returns its wait status (-1 when it was not ours).
inline int EndChild(pid_t pid, std::chrono::milliseconds grace = std::chrono::seconds(5)) {
    if (pid <= 0) return -1;
    int status = 0;
    kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (r < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return status;
}

}   // namespace velmora::test
