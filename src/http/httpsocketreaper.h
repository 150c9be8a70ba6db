// Joins the threads of ended websockets, and lets go of the sockets, on a thread of its own: a socket's
// thread may still be unwinding its stream when its close or error event runs, and the logic thread
// must not wait for it.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class HttpWebSocket;

// start and stop belong to the main thread (the service's init and terminate); add to any thread.
class HttpSocketReaper
{
public:
    HttpSocketReaper() = default;
    HttpSocketReaper(const HttpSocketReaper&) = delete;
    HttpSocketReaper& operator=(const HttpSocketReaper&) = delete;
    ~HttpSocketReaper() { stop(); }

    void start();
    // Joins every socket handed over so far, then the reaper's own thread.
    void stop();
    // Hands a socket over. While the reaper is stopped it is joined at once: the service's terminate
    // has joined every socket thread by then, so that costs nothing.
    void add(std::shared_ptr<HttpWebSocket> socket);

private:
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::deque<std::shared_ptr<HttpWebSocket>> m_sockets;
    bool m_running = false;
    bool m_stopping = false;
    std::thread m_thread;
};
