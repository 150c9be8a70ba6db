// The script interface of the network layer: the listening Server, the Connection it hands over, the
// framed Protocol and the two message classes scripts build and read.
#pragma once

namespace netbindings {

// Server, Connection, Protocol, InputMessage and OutputMessage, in that order (the application runs
// it after the widget classes).
void registerNetwork();
void registerServer();
void registerConnection();
void registerProtocol();
void registerInputMessage();
void registerOutputMessage();

} // namespace netbindings
