// Where the network layer's script events are filled in: run once with the framework's bindings.
#pragma once

namespace frameworkbindings {

// "onConnect", "onRecv" and "onError" of a Protocol and "onAccept" of a Server, each raised on the
// object's own handler field.
void registerNetEvents();

} // namespace frameworkbindings
