// The painter: solid and textured draws, composition modes, clipping, opacity, lines and programs,
// checked by reading the drawn pixels back.
#include <thread>

#include "gltest.h"
#include "graphics/paintershadersources.h"

namespace {

// Draws through g_painter and reads back pixels, GL state or the current program. SetUp provides a
// cleared surface, and a test then sets state, draws and compares. A program set with
// setShaderProgram stays in use until null is set, which returns the choice to the built-in
// programs, so tests that draw again afterwards clear it first. The two colours here are the
// destination and source of the composition cases.
const Color kDestination(200, 100, 50, 255);
// The channels differ and alpha is about one half, so the blend modes give results that can be
// told apart.
const Color kSource(100, 150, 200, 128);

// Joins shared main code with the position code for the vertex stage, and with the given body for
// the fragment stage. The test bodies supply calculatePixel(). Results of compiling and linking
// are not checked here, so callers ask isLinked().
PainterShaderProgramPtr texturedProgram(std::string_view fragmentBody)
{
    auto program = std::make_shared<PainterShaderProgram>();
    program->addShaderFromSourceCode(GL_VERTEX_SHADER,
                                     std::string(shaders::kVertexTexturedMain).append(shaders::kVertexPosition));
    program->addShaderFromSourceCode(GL_FRAGMENT_SHADER, std::string(shaders::kFragmentMain).append(fragmentBody));
    program->link();
    return program;
}

} // namespace

using PainterTest = GlTest;

TEST_F(PainterTest, SolidRectangleCoversExactlyItsPixels)
{
    // Covers columns 10 to 39 and rows 20 to 59. Two opposite corners are read, and then pixels
    // one step outside the left, right and bottom edges.
    fillRect(Rect(10, 20, 30, 40), Color(255, 0, 0, 255));
    EXPECT_TRUE(near(readPixel(10, 20), {255, 0, 0, 255}));
    EXPECT_TRUE(near(readPixel(39, 59), {255, 0, 0, 255}));
    EXPECT_TRUE(near(readPixel(9, 20), {0, 0, 0, 0}));
    EXPECT_TRUE(near(readPixel(40, 59), {0, 0, 0, 0}));
    EXPECT_TRUE(near(readPixel(39, 60), {0, 0, 0, 0}));
    EXPECT_EQ(g_painter->getCurrentProgram(), g_painter->getDrawSolidColorProgram().get());
}

// Each mode's blend of one source colour over one destination colour.
struct CompositionCase
{
    uint32_t mode;
    const char* name;
    Rgba expected;
};

class CompositionModes : public GlTest, public ::testing::WithParamInterface<CompositionCase>
{};

TEST_P(CompositionModes, BlendAsTheirFactorsSay)
{
    const CompositionCase& c = GetParam();
    // Painted in the starting mode, before the mode under test is set, so the destination is
    // exactly kDestination.
    fillRect(Rect(0, 0, 16, 16), kDestination);
    g_painter->setCompositionMode(c.mode);
    fillRect(Rect(0, 0, 16, 16), kSource);
    g_painter->setCompositionMode(Painter::CompositionMode_Normal);
    EXPECT_TRUE(near(readPixel(8, 8), c.expected)) << c.name;
}

// Red channel, source 100 over destination 200, with source alpha 128. Normal: 100 * 128/255 + 200
// * 127/255 = 150. Multiply: 200 * 100/255 + 200 * 127/255 = 178. Addition: (100 + 200) * 155/255
// = 182. Light: 200 * 100/255 = 78. Replace keeps the source and destination keeps what was there.
// The case name also becomes the test's name, so it has to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Painter, CompositionModes,
    ::testing::Values(CompositionCase{Painter::CompositionMode_Normal, "normal", {150, 125, 125, 255}},
                      CompositionCase{Painter::CompositionMode_Multiply, "multiply", {178, 109, 64, 255}},
                      // Both factors are one minus the source colour (not one and one).
                      CompositionCase{Painter::CompositionMode_Add, "addition", {182, 103, 54, 191}},
                      CompositionCase{Painter::CompositionMode_Replace, "replace", {100, 150, 200, 128}},
                      CompositionCase{Painter::CompositionMode_DestBlending, "destination", {200, 100, 50, 255}},
                      CompositionCase{Painter::CompositionMode_Light, "light", {78, 59, 39, 128}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PainterTest, UnknownCompositionModeChangesNothing)
{
    // Replace is set first because its source factor, GL_ONE, differs from the normal one. A
    // fallback to normal blending would therefore be noticed.
    g_painter->setCompositionMode(Painter::CompositionMode_Replace);
    g_painter->setCompositionMode(42);
    GLint src = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    EXPECT_EQ(src, GL_ONE) << "the replace factors stay";
}

TEST_F(PainterTest, ClipRectangleLimitsDrawing)
{
    // The corners are inclusive, so columns 10 to 19 and rows 10 to 29 can be drawn.
    g_painter->setClipRect(Rect::fromCoords(10, 10, 19, 29));
    fillRect(Rect(0, 0, kSize, kSize), Color(0, 255, 0, 255));
    EXPECT_TRUE(near(readPixel(10, 10), {0, 255, 0, 255}));
    EXPECT_TRUE(near(readPixel(19, 29), {0, 255, 0, 255}));
    EXPECT_TRUE(near(readPixel(9, 15), {0, 0, 0, 0}));
    EXPECT_TRUE(near(readPixel(15, 30), {0, 0, 0, 0}));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));

    // An invalid rectangle removes the clip and turns the scissor test off, so pixel (100, 100)
    // can be reached again.
    g_painter->setClipRect(Rect());
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    fillRect(Rect(100, 100, 1, 1), Color(0, 0, 255, 255));
    EXPECT_TRUE(near(readPixel(100, 100), {0, 0, 255, 255}));
}

TEST_F(PainterTest, ClipRectangleIsFlippedIntoGlCoordinates)
{
    g_painter->setResolution(Size(800, 600));
    g_painter->setClipRect(Rect::fromCoords(10, 20, 109, 69));
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 10);
    // GL counts the scissor box from the bottom. The last clipped row is 69, so the box starts at
    // 600 - 69 - 1 = 530. Its size is 109 - 10 + 1 = 100 by 69 - 20 + 1 = 50.
    EXPECT_EQ(box[1], 530);
    EXPECT_EQ(box[2], 100);
    EXPECT_EQ(box[3], 50);
}

TEST_F(PainterTest, ResolutionSetsViewportAndPixelProjection)
{
    g_painter->setResolution(Size(128, 64));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 128);
    EXPECT_EQ(viewport[3], 64);
    const Matrix3& p = g_painter->getProjectionMatrix();
    // The matrix maps x from 0..128 to -1..1 and y from 0..64 to 1..-1. The negative y scale puts
    // row 0 at the top, and the offsets are in elements 6 and 7.
    EXPECT_FLOAT_EQ(p[0], 2.0f / 128);
    EXPECT_FLOAT_EQ(p[4], -2.0f / 64);
    EXPECT_FLOAT_EQ(p[6], -1.0f);
    EXPECT_FLOAT_EQ(p[7], 1.0f);

    // In the small viewport pixel (0, 0) is still the top-left corner of the surface's bottom part.
    fillRect(Rect(0, 0, 2, 2), Color(255, 255, 0, 255));
    // The viewport sits at the bottom of the 256-pixel surface, so its top row is surface row 256
    // - 64 = 192.
    EXPECT_TRUE(near(readPixel(0, kSize - 64), {255, 255, 0, 255}));
}

TEST_F(PainterTest, TransformMovesGeometry)
{
    // The offset is in the last row of the matrix, elements 6 and 7. It moves the square from (0,
    // 0) to (50, 60).
    g_painter->setTransformMatrix(Matrix3(1, 0, 0, 0, 1, 0, 50, 60, 1));
    fillRect(Rect(0, 0, 4, 4), Color(255, 0, 255, 255));
    g_painter->setTransformMatrix(kIdentityMatrix3);
    EXPECT_TRUE(near(readPixel(51, 61), {255, 0, 255, 255}));
    EXPECT_TRUE(near(readPixel(1, 1), {0, 0, 0, 0}));
}

TEST_F(PainterTest, OpacityScalesAlpha)
{
    // Replace writes the source unblended, so the read shows the alpha that was produced: 255 *
    // 0.5 rounds to 128, while the colour stays 255.
    g_painter->setCompositionMode(Painter::CompositionMode_Replace);
    g_painter->setOpacity(0.5f);
    fillRect(Rect(0, 0, 4, 4), Color(255, 255, 255, 255));
    EXPECT_TRUE(near(readPixel(1, 1), {255, 255, 255, 128}));
}

TEST_F(PainterTest, AlphaWritingOffKeepsTheTargetAlpha)
{
    g_painter->setAlphaWriting(false);
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_FALSE(mask[3]);
    fillRect(Rect(0, 0, 4, 4), Color(255, 0, 0, 255));
    // The surface starts with alpha 0, and that value remains although the fill is opaque.
    EXPECT_TRUE(near(readPixel(1, 1), {255, 0, 0, 0}));
}

TEST_F(PainterTest, TexturedDrawWithoutATextureDrawsNothing)
{
    CoordsBuffer coords;
    // The texture coordinates make this a textured draw. With a null texture it is skipped instead
    // of falling back to a solid fill.
    coords.addRect(Rect(0, 0, 8, 8), Rect(0, 0, 8, 8));
    g_painter->setTexture(nullptr);
    g_painter->drawCoords(coords);
    EXPECT_TRUE(near(readPixel(2, 2), {0, 0, 0, 0}));
}

TEST_F(PainterTest, ShortTextureCoordinatesLimitTheDraw)
{
    TexturePtr texture = createdTexture(solidImage(2, 2, {0, 255, 0, 255}));
    CoordsBuffer coords;
    coords.addRect(Rect(0, 0, 8, 8), Rect(0, 0, 2, 2));
    // This rectangle adds positions but no texture coordinates. The vertex count follows the
    // shorter list, so the draw ends after the first rectangle.
    coords.addRect(Rect(20, 0, 8, 8));
    g_painter->setTexture(texture);
    g_painter->drawCoords(coords);
    EXPECT_TRUE(near(readPixel(2, 2), {0, 255, 0, 255}));
    EXPECT_TRUE(near(readPixel(22, 2), {0, 0, 0, 0})) << "vertices without texture coordinates are not drawn";
}

TEST_F(PainterTest, LineStripDrawsWithTheLineProgram)
{
    // y = 100.5 is the centre of pixel row 100, so a line one pixel wide falls on that row. The 2
    // passed to drawLine counts points, not floats.
    const float vertices[] = {10.0f, 100.5f, 100.0f, 100.5f};
    g_painter->setColor(Color(255, 128, 0, 255));
    g_painter->drawLine(vertices, 2, 1.0f);
    EXPECT_EQ(g_painter->getCurrentProgram(), g_painter->getDrawLineProgram().get());
    EXPECT_TRUE(near(readPixel(50, 100), {255, 128, 0, 255}));
    EXPECT_TRUE(near(readPixel(50, 110), {0, 0, 0, 0}));
    // A solid fill after the line fails if drawLine leaves the vertex attribute arrays in its own
    // layout.
    fillRect(Rect(0, 0, 2, 2), Color(0, 0, 255, 255));
    EXPECT_TRUE(near(readPixel(1, 1), {0, 0, 255, 255})) << "attribute arrays are restored";
}

TEST_F(PainterTest, ReplaceColourProgramDrawsTheSilhouette)
{
    auto image = std::make_shared<Image>(Size(2, 1));
    // Two texels of the same colour, one opaque and one with alpha 0. Stretched to 8 pixels,
    // column 1 takes the first and column 6 the second. The painter's yellow replaces the texture
    // colour, and the texture's alpha decides where it shows.
    const uint8_t px[] = {10, 20, 30, 255, 10, 20, 30, 0};
    std::copy(std::begin(px), std::end(px), image->getPixelData());
    TexturePtr texture = createdTexture(image);
    g_painter->setShaderProgram(g_painter->getReplaceColorShader());
    g_painter->setTexture(texture);
    g_painter->setColor(Color(255, 255, 0, 255));
    CoordsBuffer coords;
    coords.addRect(Rect(0, 0, 8, 4), Rect(0, 0, 2, 1));
    g_painter->drawCoords(coords);
    g_painter->setShaderProgram(nullptr);
    EXPECT_TRUE(near(readPixel(1, 1), {255, 255, 0, 255}));
    EXPECT_TRUE(near(readPixel(6, 1), {0, 0, 0, 0}));
}

TEST_F(PainterTest, UserProgramWithoutTimeUniformDraws)
{
    auto program = texturedProgram("lowp vec4 calculatePixel() { return vec4(0.0, 1.0, 0.0, 1.0); }");
    ASSERT_TRUE(program->isLinked());
    // The shader does not use the time uniform, so its location is -1, and the draw has to work
    // without it. Green instead of the texture's red shows that the custom program ran.
    EXPECT_EQ(program->getUniformSlotLocation(PainterShaderProgram::TimeUniform), -1);
    TexturePtr texture = createdTexture(solidImage(2, 2, {255, 0, 0, 255}));
    g_painter->setShaderProgram(program);
    drawTexture(texture, Rect(0, 0, 4, 4));
    g_painter->setShaderProgram(nullptr);
    EXPECT_TRUE(near(readPixel(1, 1), {0, 255, 0, 255}));
}

TEST_F(PainterTest, ProgramThatFailsToLinkDrawsNothing)
{
    auto program = std::make_shared<PainterShaderProgram>();
    EXPECT_FALSE(program->addShaderFromSourceCode(GL_FRAGMENT_SHADER, "this is not glsl"));
    EXPECT_TRUE(logged(Fw::LogError, "Failed to compile shader: "));
    // The vertex shader is valid, so the link fails because of the fragment stage. A draw with the
    // unlinked program must leave the pixels alone and, because TearDown checks glGetError, must
    // not raise a GL error either.
    program->addShaderFromSourceCode(GL_VERTEX_SHADER,
                                     std::string(shaders::kVertexMain).append(shaders::kVertexPosition));
    EXPECT_FALSE(program->link());
    g_painter->setShaderProgram(program);
    fillRect(Rect(0, 0, 4, 4), Color(255, 0, 0, 255));
    g_painter->setShaderProgram(nullptr);
    EXPECT_TRUE(near(readPixel(1, 1), {0, 0, 0, 0}));
    fillRect(Rect(0, 0, 4, 4), Color(255, 0, 0, 255));
    EXPECT_TRUE(near(readPixel(1, 1), {255, 0, 0, 255})) << "the built-in program still works afterwards";
}

TEST_F(PainterTest, ExtraTexturesAreSampledFromTheirUnits)
{
    auto program = texturedProgram("varying mediump vec2 v_TexCoord;\nuniform sampler2D u_Tex1;\n"
                                   "lowp vec4 calculatePixel() { return texture2D(u_Tex1, v_TexCoord); }");
    ASSERT_TRUE(program->isLinked());
    // The first extra texture is the one the shader reads as u_Tex1. The base texture is red, so a
    // blue pixel shows that the sampler reads the extra one.
    ASSERT_TRUE(program->addMultiTexture(createdTexture(solidImage(2, 2, {0, 0, 255, 255}))));
    TexturePtr base = createdTexture(solidImage(2, 2, {255, 0, 0, 255}));
    g_painter->setShaderProgram(program);
    drawTexture(base, Rect(0, 0, 4, 4));
    g_painter->setShaderProgram(nullptr);
    EXPECT_TRUE(near(readPixel(1, 1), {0, 0, 255, 255}));
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    // The draw has to leave unit 0 active, otherwise a later texture bind would go to another
    // unit.
    EXPECT_EQ(active, GL_TEXTURE0);
}

TEST_F(PainterTest, FourthExtraTextureIsRefused)
{
    auto program = texturedProgram(shaders::kFragmentTextured);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(program->addMultiTexture(createdTexture(solidImage(1, 1, {1, 1, 1, 1}))));
    // The fourth call returns false, logs an error and leaves the list at three. The accepted
    // textures, created here without such settings, end up smooth and repeating.
    EXPECT_FALSE(program->addMultiTexture(createdTexture(solidImage(1, 1, {1, 1, 1, 1}))));
    EXPECT_TRUE(logged(Fw::LogError, "Cannot add more multi textures to shader, the max is 3"));
    EXPECT_EQ(program->getMultiTextures().size(), 3u);
    EXPECT_TRUE(program->getMultiTextures()[0]->isSmooth());
    EXPECT_TRUE(program->getMultiTextures()[0]->isRepeat());
}

TEST_F(PainterTest, ResetStateRestoresDefaults)
{
    // Values away from the defaults are set first, so a field that resetState misses keeps its old
    // value and fails a check below.
    g_painter->setColor(Color(1, 2, 3, 4));
    g_painter->setOpacity(0.2f);
    g_painter->setCompositionMode(Painter::CompositionMode_Light);
    g_painter->setBlendEquation(GL_FUNC_SUBTRACT);
    g_painter->setClipRect(Rect(1, 1, 5, 5));
    g_painter->setTransformMatrix(Matrix3(2, 0, 0, 0, 2, 0, 0, 0, 1));
    g_painter->resetState();
    EXPECT_EQ(g_painter->getColor(), Color::white);
    EXPECT_EQ(g_painter->getOpacity(), 1.0f);
    EXPECT_EQ(g_painter->getCompositionMode(), 0u);
    EXPECT_FALSE(g_painter->getClipRect().isValid());
    // The reset turns alpha writing off. That differs from the state a test starts in, where the
    // opacity test can read back an alpha it has written.
    EXPECT_FALSE(g_painter->getAlphaWriting());
    EXPECT_TRUE(g_painter->getTransformMatrix().isIdentity());
    GLint equation = 0;
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
    // The equation and the scissor test are asked of GL itself, which shows that the reset reaches
    // the context and not just the painter's fields.
    EXPECT_EQ(equation, GL_FUNC_ADD);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(PainterTest, ProgramReleasedOffTheMainThreadIsDeletedOnIt)
{
    auto program = texturedProgram(shaders::kFragmentTextured);
    // Read before the move leaves program empty. The worker drops the last reference, but the GL
    // program exists until poll deletes it on this thread.
    const uint32_t id = program->getProgramId();
    std::thread([p = std::move(program)]() mutable { p.reset(); }).join();
    EXPECT_TRUE(glIsProgram(id));
    g_renderDispatcher.poll();
    EXPECT_FALSE(glIsProgram(id));
}
