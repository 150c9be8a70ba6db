// The calls the network layer makes into scripts, as a thin seam: the script engine fills the callbacks
// at start-up (each raises the named handler field of the object), and an empty callback raises nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>

class Connection;
class InputMessage;
class Protocol;
class Server;

// Filled once at start-up, then read on the logic thread only (all events are raised there).
struct NetScriptEvents
{
    // "onConnect" of a Protocol, no arguments.
    std::function<void(const std::shared_ptr<Protocol>&)> protocolConnect;
    // "onRecv" of a Protocol with its input message.
    std::function<void(const std::shared_ptr<Protocol>&, const std::shared_ptr<InputMessage>&)> protocolRecv;
    // "onError" of a Protocol with the error's message text and numeric code.
    std::function<void(const std::shared_ptr<Protocol>&, const std::string&, int)> protocolError;
    // "onAccept" of a Server with the accepted connection, the error's message text and numeric code.
    std::function<void(const std::shared_ptr<Server>&, const std::shared_ptr<Connection>&, const std::string&, int)>
        serverAccept;
};

extern NetScriptEvents g_netScriptEvents;
