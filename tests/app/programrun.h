// Runs the real veskar program as a child process on a directory a test made, and collects what it
// wrote and how it ended. Optionally sends a signal once a given text has appeared in its output.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

struct ProgramResult
{
    int exitCode = -1;
    bool exited = false;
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
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
        if (!workingDir.empty())
            posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());

        std::vector<std::string> storage;
        storage.push_back(program.string());
        storage.insert(storage.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : storage)
            argv.push_back(arg.data());
        argv.push_back(nullptr);

        pid_t pid = 0;
        const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(outPipe[1]);
        close(errPipe[1]);
        if (rc != 0) {
            close(outPipe[0]);
            close(errPipe[0]);
            return result;
        }

        collect(pid, outPipe[0], errPipe[0], result);
        close(outPipe[0]);
        close(errPipe[0]);

        int status = 0;
        waitpid(pid, &status, 0);
        result.exited = WIFEXITED(status);
        result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
        return result;
    }

private:
    void collect(pid_t pid, int outFd, int errFd, ProgramResult& result) const
    {
        const auto until = std::chrono::steady_clock::now() + bound;
        size_t nextSignal = 0;
        pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
        int open = 2;
        char buffer[4096];
        while (open > 0) {
            if (std::chrono::steady_clock::now() > until) {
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
        }
    }
};
