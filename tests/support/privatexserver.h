// An X server of a test's own (Xvfb on a display number it picks itself): for tests that read what a
// window shows, which on a display shared with other tests' windows may be theirs, and for tests that
// take the server away under a program.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace x11test {

class PrivateXServer
{
public:
    // Started with one screen of the given size; display() stays empty when it could not be started.
    explicit PrivateXServer(const std::string& screen = "1280x1024x24");
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // ":N", once the server accepts connections.
    const std::optional<std::string>& display() const { return m_display; }
    void stop();

private:
    pid_t m_pid = 0;
    std::optional<std::string> m_display;
};

} // namespace x11test
