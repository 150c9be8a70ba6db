// GL objects the driver refuses to create: the process ends with the fatal message instead of going on
// with GL name 0, also on the main thread while the logic thread owns the scripts.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "core/logger.h"
#include "core/thread.h"
#include "graphics/shader.h"
#include "graphics/shaderprogram.h"

namespace {

struct RefusedGlObject
{
    const char* message;
    std::function<uint32_t()> create;
};

} // namespace

// No GL context is ever made current in the child, so the driver's entry points hand out name 0.
TEST(GlObjectDeathTest, ARefusedShaderOrProgramEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const RefusedGlObject cases[] = {
        {"Unable to create GL shader", [] { return Shader(GL_VERTEX_SHADER).getShaderId(); }},
        {"Unable to create GL shader program", [] { return ShaderProgram().getProgramId(); }},
    };
    for (const RefusedGlObject& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EXIT(
            {
                // As while the loops run: scripts on the logic thread, GL on the main thread.
                int16_t logicThread = -1;
                std::thread([&logicThread] { logicThread = stdext::getThreadId(); }).join();
                g_logger.setLuaThreadId(logicThread);
                const uint32_t id = c.create();
                std::fprintf(stderr, "went on with GL name %u\n", id);
                std::_Exit(0);
            },
            testing::ExitedWithCode(255),
            testing::AllOf(testing::HasSubstr(std::string("FATAL ERROR: ") + c.message),
                           testing::Not(testing::HasSubstr("went on"))));
    }
}
