// The shader manager: programs built from fragment source text and files, clear errors for bad
// shaders, registration by name and id, effect uniforms, extra textures and posting to the main
// thread.
#include <thread>

#include "gltest.h"
#include "graphics/shadermanager.h"
#include "graphics/texturemanager.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "support/pngwriter.h"

namespace {

// Paints the texture's alpha in green. Effect uniforms are added in (they are 0 until set) so that
// the compiler keeps them.
constexpr const char* kGreenShader = R"glsl(
varying mediump vec2 v_TexCoord;
uniform sampler2D u_Tex0;
uniform float u_ItemId;
void main()
{
    gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0) * texture2D(u_Tex0, v_TexCoord).a + vec4(u_ItemId, 0.0, 0.0, 0.0);
}
)glsl";

// Adds every map uniform into the colour, because a GLSL compiler may drop a uniform that does not
// affect the output, and its location would then be -1. The effect setup test needs all four
// locations; the naming test uses the text as a second source that differs from kGreenShader.
constexpr const char* kMapShader = R"glsl(
varying mediump vec2 v_TexCoord;
uniform sampler2D u_Tex0;
uniform vec2 u_MapCenterCoord;
uniform vec2 u_MapGlobalCoord;
uniform vec2 u_WalkOffset;
uniform float u_MapZoom;
void main()
{
    gl_FragColor = texture2D(u_Tex0, v_TexCoord) + vec4(u_MapCenterCoord + u_MapGlobalCoord + u_WalkOffset, u_MapZoom, 0.0);
}
)glsl";

// Adds file access, the texture cache and the global shader manager to the GL fixture. The
// managers are process-wide, so each test has to leave them empty: two tests expect the first
// program registered to get id 1.
class ShaderManagerTest : public GlTest
{
protected:
    void SetUp() override
    {
        // The GL fixture comes first, since the steps below and the tests build on it. The search
        // path needs the initialised resource manager, and the cache finds its files through that
        // path.
        GlTest::SetUp();
        g_resources.init("graphics_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_tmp.path().string()));
        g_textures.init();
    }

    void TearDown() override
    {
        // Programs go first because they can hold textures taken from the cache, which is shut
        // down next; the GL fixture goes last.
        g_shaders.clear();
        g_textures.terminate();
        // The provider set by the file test would otherwise keep steering relative paths in later
        // tests.
        g_resources.setSourcePathProvider({});
        g_resources.terminate();
        GlTest::TearDown();
    }

    // A white square texture drawn at (x, y) through the program.
    static void drawThrough(const PainterShaderProgramPtr& program, int x, int y, int size = 16)
    {
        // Made on the first call, when the fixture has its context, and shared by later calls. Its
        // alpha is 255 throughout, so kGreenShader yields full green wherever the square is drawn.
        static const TexturePtr white = createdTexture(solidImage(4, 4, {255, 255, 255, 255}));
        CoordsBuffer coords;
        coords.addRect(Rect(x, y, size, size), Rect(0, 0, 4, 4));
        g_painter->setShaderProgram(program);
        g_painter->setColor(Color::white);
        g_painter->setTexture(white);
        g_painter->drawCoords(coords);
        g_painter->setShaderProgram(nullptr);
    }

    TempDir m_tmp;
};

} // namespace

TEST_F(ShaderManagerTest, FragmentShaderFromTextCompilesLinksAndDraws)
{
    g_shaders.createFragmentShaderFromCode("green", kGreenShader, true);
    const PainterShaderProgramPtr program = g_shaders.getShader("green");
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->isLinked());
    EXPECT_EQ(program->getId(), 1);
    EXPECT_TRUE(program->isUseFramebuffer());
    EXPECT_EQ(g_shaders.getShaderById(1), program);

    drawThrough(program, 10, 10);
    // Alpha 1 times green gives (0, 1, 0, 1), and the unset u_ItemId adds 0. The square covers 10
    // to 25 on both axes, so (40, 40) stays empty.
    EXPECT_TRUE(near(readPixel(15, 15), {0, 255, 0, 255}));
    EXPECT_TRUE(near(readPixel(40, 40), {0, 0, 0, 0}));
}

TEST_F(ShaderManagerTest, BadShaderTextLogsClearErrorsAndRegistersNothing)
{
    g_shaders.createFragmentShaderFromCode("broken", "void main() { this is not a shader }");
    EXPECT_EQ(g_shaders.getShader("broken"), nullptr);
    EXPECT_TRUE(logged(Fw::LogError, "Failed to compile shader: ")) << "the compiler's log is reported";
    EXPECT_TRUE(logged(Fw::LogError, "Unable to load fragment shader 'broken'"));

    // Compiles, but its varying does not match the vertex shader's.
    g_shaders.createFragmentShaderFromCode("mismatch", R"glsl(
varying mediump vec3 v_TexCoord;
void main() { gl_FragColor = vec4(v_TexCoord, 1.0); }
)glsl");
    EXPECT_EQ(g_shaders.getShader("mismatch"), nullptr);
    EXPECT_TRUE(logged(Fw::LogError, "Unable to link shader 'mismatch'"));
    // Covers both stages: neither the compile failure nor the link failure may leave a half-built
    // entry that takes up an id.
    EXPECT_EQ(g_shaders.getShaderCount(), 0u);
}

TEST_F(ShaderManagerTest, FragmentShaderFileWithoutTypeIsReadRelativeToTheScript)
{
    m_tmp.write("modules/fx/shaders/glow.frag", kGreenShader);
    // Stands for a script running in modules/fx: the relative name shaders/glow becomes
    // /modules/fx/shaders/glow, and the missing type is filled in as .frag.
    g_resources.setSourcePathProvider([] { return std::string("modules/fx"); });
    g_shaders.createFragmentShader("glow", "shaders/glow");
    const PainterShaderProgramPtr program = g_shaders.getShader("glow");
    ASSERT_NE(program, nullptr);
    EXPECT_FALSE(program->isUseFramebuffer());
    drawThrough(program, 0, 0);
    EXPECT_TRUE(near(readPixel(8, 8), {0, 255, 0, 255}));

    g_shaders.createFragmentShader("none", "shaders/none");
    EXPECT_EQ(g_shaders.getShader("none"), nullptr);
    // Two errors are expected, one for the unreadable file and one for the shader that needed it,
    // both with the resolved path rather than the name passed in.
    EXPECT_TRUE(logged(Fw::LogError, "Unable to load shader source form file '/modules/fx/shaders/none.frag'"));
    EXPECT_TRUE(logged(Fw::LogError,
                       "Unable to load fragment shader 'none' from source file '/modules/fx/shaders/none.frag'"));
}

TEST_F(ShaderManagerTest, NamesKeepTheirFirstProgramAndIdsFollowRegistration)
{
    g_shaders.createFragmentShaderFromCode("first", kGreenShader);
    const PainterShaderProgramPtr first = g_shaders.getShader("first");
    g_shaders.createFragmentShaderFromCode("first", kMapShader);
    g_shaders.createShader("second");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(g_shaders.getShader("first"), first) << "a second registration is ignored";
    EXPECT_EQ(first->getId(), 1);
    EXPECT_EQ(g_shaders.getShaderCount(), 2u);

    struct Case
    {
        uint8_t id;
        PainterShaderProgramPtr expected;
    };
    // Ids start at 1, and 0 stands for no shader. With two programs, 3 is the first id past the
    // end and 255 is the largest a uint8_t can hold.
    const Case cases[] = {{0, nullptr}, {1, first}, {2, g_shaders.getShader("second")}, {3, nullptr}, {255, nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(g_shaders.getShaderById(c.id), c.expected) << "id " << int(c.id);
    EXPECT_EQ(g_shaders.getShader("unknown"), nullptr);

    g_shaders.clear();
    EXPECT_EQ(g_shaders.getShaderById(1), nullptr);
    EXPECT_EQ(g_shaders.getShader("first"), nullptr);
    EXPECT_TRUE(first->isLinked()) << "a program held elsewhere stays alive";
}

TEST_F(ShaderManagerTest, EffectSetupRecordsTheKindsUniforms)
{
    g_shaders.setupItemShader("unregistered"); // nothing happens
    g_shaders.createFragmentShaderFromCode("item", kGreenShader);
    g_shaders.createFragmentShaderFromCode("map", kMapShader);
    g_shaders.setupItemShader("item");
    g_shaders.setupMapShader("map");
    const PainterShaderProgramPtr item = g_shaders.getShader("item");
    const PainterShaderProgramPtr map = g_shaders.getShader("map");
    ASSERT_NE(item, nullptr);
    ASSERT_NE(map, nullptr);
    EXPECT_GE(item->getEffectUniformLocation(EffectUniform::ItemId), 0);
    // An item effect has no outfit uniform; -1 is also what GL answers for a name it does not
    // find.
    EXPECT_EQ(item->getEffectUniformLocation(EffectUniform::OutfitId), -1);
    for (EffectUniform uniform : {EffectUniform::MapCenterCoord, EffectUniform::MapGlobalCoord,
                                  EffectUniform::WalkOffset, EffectUniform::MapZoom})
        EXPECT_GE(map->getEffectUniformLocation(uniform), 0) << kEffectUniformNames[static_cast<std::size_t>(uniform)];
    EXPECT_EQ(map->getEffectUniformLocation(EffectUniform::ItemId), -1);

    // The painter's own uniforms still work: a transform moves the draw.
    g_painter->setTransformMatrix({1, 0, 0, 0, 1, 0, 100, 50, 1});
    drawThrough(item, 0, 0);
    g_painter->setTransformMatrix(kIdentityMatrix3);
    // The matrix translates by (100, 50), so the pixel at (8, 8) of the square lands on (108, 58)
    // and its former place stays empty.
    EXPECT_TRUE(near(readPixel(108, 58), {0, 255, 0, 255}));
    EXPECT_TRUE(near(readPixel(8, 8), {0, 0, 0, 0}));
}

TEST_F(ShaderManagerTest, ExtraTexturesComeThroughTheTextureCache)
{
    m_tmp.write("noise.png", testpng::encodeRgba(2, 2, testpng::solid(2, 2, 1, 2, 3, 255)));
    g_shaders.createFragmentShaderFromCode("noisy", kGreenShader);
    g_shaders.addMultiTexture("noisy", "/noise");
    // An unknown shader name must be ignored, as no program exists to hold the texture.
    g_shaders.addMultiTexture("nobody", "/noise");
    const PainterShaderProgramPtr program = g_shaders.getShader("noisy");
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(program->getMultiTextures().size(), 1u);
    const TexturePtr& texture = program->getMultiTextures().front();
    EXPECT_EQ(g_textures.getTexture("/noise", true), texture) << "the cached texture";
    EXPECT_TRUE(texture->isRepeat());
    EXPECT_NE(texture->getId(), 0u);
}

TEST_F(ShaderManagerTest, ScriptThreadCallsTakeEffectWhenTheMainThreadPolls)
{
    // Joining before the checks makes the order certain: both calls have returned, yet the build
    // waits in the dispatcher until this thread polls. The setup can find the program because it
    // is posted after the creation.
    std::thread([] {
        g_shaders.createFragmentShaderFromCode("late", kGreenShader);
        g_shaders.setupItemShader("late");
    }).join();
    EXPECT_EQ(g_shaders.getShader("late"), nullptr) << "nothing is built off the main thread";
    g_renderDispatcher.poll();
    const PainterShaderProgramPtr program = g_shaders.getShader("late");
    ASSERT_NE(program, nullptr);
    EXPECT_GE(program->getEffectUniformLocation(EffectUniform::ItemId), 0) << "posted work runs in order";
}
