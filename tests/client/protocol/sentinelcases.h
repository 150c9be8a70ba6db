// Message cases followed by the session-end message: it is read and raised only when the handler
// before it stopped at its own last byte, so a case that passes read exactly its message.
#pragma once

#include <vector>

#include "messagefamilytest.h"

namespace familytest {

inline std::vector<MessageCase> withSentinel(std::vector<MessageCase> cases)
{
    for (MessageCase& c : cases) {
        c.write = [write = c.write](WireWriter& w) {
            write(w);
            w.u8(0x18).u8(9);
        };
        c.events.push_back("onSessionEnd(9)");
    }
    return cases;
}

} // namespace familytest
