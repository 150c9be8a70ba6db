// Small helpers shared by the network tests.
#pragma once

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "core/exception.h"

namespace nettest {

// A byte string from a list of byte values.
inline std::string bytes(std::initializer_list<int> values)
{
    std::string text;
    for (int v : values)
        text.push_back(static_cast<char>(v));
    return text;
}

// Runs a call that must fail with the given message.
template<typename F>
void expectFailure(F&& call, const std::string& message)
{
    try {
        call();
        ADD_FAILURE() << "expected failure \"" << message << "\"";
    } catch (const stdext::exception& e) {
        EXPECT_EQ(e.what(), message);
    }
}

} // namespace nettest
