// Runs the real veskar program as a child process on a directory a test made, and collects what it
// wrote and how it ended. Optionally sends a signal, or runs an action of the test, once a given text
// has appeared in its output; may start it with standard descriptors closed or variables changed.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

struct ProgramResult
{
    int exitCode = -1;
    bool exited = false;
    // Killed by the runner because it was still running at the bound.
    bool killedAtBound = false;
    // The most resident memory the program held at once, in kilobytes (as the kernel reports it at
    // the end; 0 when it was never started).
    long peakResidentKb = 0;
    std::string out;
    std::string err;
};

struct ProgramRun
{
    std::filesystem::path program;
    std::vector<std::string> args;
    std::filesystem::path workingDir;
    // When set: once `signalAfter` appears on either stream, `signal` is sent (once per entry, in order).
    std::vector<std::pair<std::string, int>> signalsAfter;
    // The same with an action of the test, given the child's process id (once per entry, in order).
    std::vector<std::pair<std::string, std::function<void(pid_t)>>> actionsAfter;
    // Standard descriptors (0, 1, 2) the child starts without; nothing is collected from a closed one.
    std::vector<int> closedDescriptors;
    // Standard descriptors the child gets as the write end of a pipe whose reader has already gone.
    std::vector<int> readerGoneDescriptors;
    // "NAME=value" entries added to (or replacing in) the child's environment.
    std::vector<std::string> environment;
    // Generous bound after which the child is killed, so a hanging program fails the test instead of
    // hanging it. Never a timing assertion.
    std::chrono::milliseconds bound{std::chrono::seconds(60)};

    ProgramResult run() const
    {
        ProgramResult result;
        int outPipe[2];
        int errPipe[2];
        if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
            return result;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const auto isClosed = [&](int fd) {
            return std::find(closedDescriptors.begin(), closedDescriptors.end(), fd) != closedDescriptors.end();
        };
        if (isClosed(STDIN_FILENO))
            posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
        if (isClosed(STDOUT_FILENO))
            posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
        else
            posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
        if (isClosed(STDERR_FILENO))
            posix_spawn_file_actions_addclose(&actions, STDERR_FILENO);
        else
            posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
        // Later than the collecting pipes, which these replace.
        std::vector<int> widowed;
        for (const int fd : readerGoneDescriptors) {
            int ends[2];
            if (pipe2(ends, O_CLOEXEC) != 0)
                return result;
            close(ends[0]);
            widowed.push_back(ends[1]);
            posix_spawn_file_actions_adddup2(&actions, ends[1], fd);
        }
        if (!workingDir.empty())
            posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());

        std::vector<std::string> storage;
        storage.push_back(program.string());
        storage.insert(storage.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : storage)
            argv.push_back(arg.data());
        argv.push_back(nullptr);

        std::vector<std::string> envStorage;
        for (char** entry = environ; *entry; ++entry) {
            const std::string_view text(*entry);
            const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const std::string& given) {
                return text.substr(0, text.find('=') + 1) == std::string_view(given).substr(0, given.find('=') + 1);
            });
            if (!replaced)
                envStorage.emplace_back(text);
        }
        envStorage.insert(envStorage.end(), environment.begin(), environment.end());
        std::vector<char*> envp;
        for (std::string& entry : envStorage)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        pid_t pid = 0;
        const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        for (const int end : widowed)
            close(end);
        close(outPipe[1]);
        close(errPipe[1]);
        if (rc != 0) {
            close(outPipe[0]);
            close(errPipe[0]);
            return result;
        }

        const auto until = std::chrono::steady_clock::now() + bound;
        collect(pid, outPipe[0], errPipe[0], until, result);
        close(outPipe[0]);
        close(errPipe[0]);

        // The streams may end (or be closed from the start) while the program still runs: the
        // bound holds for the wait as well.
        int status = 0;
        struct rusage usage{};
        while (wait4(pid, &status, WNOHANG, &usage) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                result.killedAtBound = true;
                kill(pid, SIGKILL);
                wait4(pid, &status, 0, &usage);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        result.peakResidentKb = usage.ru_maxrss;
        result.exited = WIFEXITED(status);
        result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
        return result;
    }

private:
    void collect(pid_t pid, int outFd, int errFd, std::chrono::steady_clock::time_point until,
                 ProgramResult& result) const
    {
        size_t nextSignal = 0;
        size_t nextAction = 0;
        pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
        int open = 2;
        char buffer[4096];
        while (open > 0) {
            if (std::chrono::steady_clock::now() > until) {
                result.killedAtBound = true;
                kill(pid, SIGKILL);
                break;
            }
            if (poll(fds, 2, 100) < 0)
                break;
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
                if (got <= 0) {
                    fds[i].fd = -1;
                    --open;
                    continue;
                }
                (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(got));
            }
            while (nextSignal < signalsAfter.size() &&
                   (result.out + result.err).find(signalsAfter[nextSignal].first) != std::string::npos) {
                kill(pid, signalsAfter[nextSignal].second);
                ++nextSignal;
            }
            while (nextAction < actionsAfter.size() &&
                   (result.out + result.err).find(actionsAfter[nextAction].first) != std::string::npos) {
                actionsAfter[nextAction].second(pid);
                ++nextAction;
            }
        }
    }
};
