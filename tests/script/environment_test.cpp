// The dispatcher the logger and the script engine post to from other threads, ready for every test.
#include <gtest/gtest.h>

#include "core/eventdispatcher.h"

namespace {

class DispatcherEnvironment : public ::testing::Environment
{
public:
    static constexpr std::size_t kQueues = 2;
    void SetUp() override { g_dispatcher.init(kQueues); }
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new DispatcherEnvironment);

} // namespace
