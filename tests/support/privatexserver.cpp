// The private X server: Xvfb started with -displayfd, which writes the display number it took once it
// accepts connections.
#include "support/privatexserver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace x11test {

namespace {

constexpr const char* kServer = "/usr/bin/Xvfb";
// Well above what a server takes to start on a busy machine.
constexpr int kStartTimeoutMs = 20'000;

} // namespace

PrivateXServer::PrivateXServer(const std::string& screen)
{
    int pipeFds[2];
    if (access(kServer, X_OK) != 0 || pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
    std::vector<std::string> storage = {kServer, "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& arg : storage)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const bool started = posix_spawn(&m_pid, kServer, &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (!started) {
        m_pid = 0;
        close(pipeFds[0]);
        return;
    }
    std::string number;
    pollfd fd{pipeFds[0], POLLIN, 0};
    char c = 0;
    while (poll(&fd, 1, kStartTimeoutMs) > 0 && read(pipeFds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(pipeFds[0]);
    if (!number.empty())
        m_display = ":" + number;
}

PrivateXServer::~PrivateXServer() { stop(); }

void PrivateXServer::stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = 0;
}

} // namespace x11test
