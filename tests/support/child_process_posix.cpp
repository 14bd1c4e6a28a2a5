/*
 * Runs test programs through posix_spawn with their output on pipes. runChild puts both stdout and
 * stderr on O_CLOEXEC pipes, polls the read ends until each reaches its end or the limit passes,
 * then kills a child still writing, reaps it and reports its exit code. BackgroundChild pipes only
 * stdout, and awaitLine reads it on demand into pending_, keeping any unfinished line for the next
 * call. Its destructor asks the child to stop with SIGTERM and falls back to SIGKILL after ten
 * seconds.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace sscplan::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The pointers point into the strings of `texts`, so `texts` must stay alive and unchanged while
// they are used; the closing nullptr is the end mark posix_spawn expects.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts the program with its stdout and stderr on the write ends given (-1: inherited).
pid_t spawn(const std::string& program, const std::vector<std::string>& arguments,
            const std::vector<std::string>& extraEnvironment, int out, int err) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env;
    // The extra entries come after our own, so a name we already have appears twice.
    for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
    env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> argvPointers = pointersTo(argv);
    std::vector<char*> envPointers = pointersTo(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copy, so the child keeps its stdout and stderr while every
    // original pipe descriptor closes at exec.
    if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argvPointers.data(),
                      envPointers.data()) != 0) {
        // Resetting pid keeps -1 as the one failure value the callers test.
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Appends what is ready on `fd`; false at its end.
bool drain(int fd, std::string& into) {
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // EINTR and EAGAIN mean no data yet, so the stream stays open; any other read error ends it
    // like end of file.
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return false;
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
}

int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

ChildResult runChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& extraEnvironment, std::chrono::seconds limit) {
    ChildResult result;
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return result;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return result;
    }
    // The parent's write ends are closed right after the spawn; otherwise the read ends would
    // never reach end of file.
    const pid_t pid = spawn(program, arguments, extraEnvironment, out[1], err[1]);
    ::close(out[1]);
    ::close(err[1]);
    const auto deadline = Clock::now() + limit;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    // A failed spawn leaves no stream to read, so the loop is skipped.
    int open = pid > 0 ? 2 : 0;
    while (open > 0 && Clock::now() < deadline) {
        // The 100 ms poll timeout bounds how late the deadline is noticed; a timeout or an
        // interrupted poll just goes round again.
        if (::poll(fds, 2, 100) <= 0) continue;
        for (pollfd& fd : fds) {
            if (fd.fd < 0 || fd.revents == 0) continue;
            if (!drain(fd.fd, fd.fd == out[0] ? result.out : result.err)) {
                fd.fd = -1;
                --open;
            }
        }
    }
    ::close(out[0]);
    ::close(err[0]);
    if (pid <= 0) return result;
    // Streams still open here mean the deadline passed, so the child is killed and exitCode stays
    // -1 even if it had already exited.
    if (open > 0) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = open > 0 ? -1 : exitCodeOf(status);
    return result;
}

BackgroundChild::BackgroundChild(const std::string& program,
                                 const std::vector<std::string>& arguments) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = spawn(program, arguments, {}, out[1], -1);
    ::close(out[1]);
    out_ = out[0];
}

// The child is reaped in every branch, so it does not linger after the test.
BackgroundChild::~BackgroundChild() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (out_ >= 0) ::close(out_);
}

std::optional<std::string> BackgroundChild::awaitLine(const std::string& prefix,
                                                      std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        std::size_t end;
        // Whole lines already buffered are checked first, and lines without the prefix are
        // dropped.
        while ((end = pending_.find('\n')) != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (line.starts_with(prefix)) return line;
        }
        if (out_ < 0 || Clock::now() >= deadline) return std::nullopt;
        pollfd fd{out_, POLLIN, 0};
        // End of output ends the wait, so a last line without a newline is never returned.
        if (::poll(&fd, 1, 100) > 0 && !drain(out_, pending_)) return std::nullopt;
    }
}

}  // namespace sscplan::testing
