// The network lists in the order of the script interface.
#include "bindings/netbindings.h"

void netbindings::registerNetwork()
{
    netbindings::registerServer();
    netbindings::registerConnection();
    netbindings::registerProtocol();
    netbindings::registerInputMessage();
    netbindings::registerOutputMessage();
}
