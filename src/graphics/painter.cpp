// The painter: cached GL state and the draw of coordinate buffers.
#include "graphics/painter.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "core/logger.h"
#include "graphics/graphics.h"
#include "graphics/paintershadersources.h"

// Keeps a copy of the GL state that drawing depends on and issues the draws from it. Setters for
// blending, clipping and alpha writing compare with the copy, store the new value and then call
// the matching updateGl method; colour, opacity and matrices are merely stored and reach the
// program at the next draw. drawCoords() picks a program, hands it those values and points GL at
// the coordinates. Between draws both vertex attributes stay enabled, and each draw that turns one
// off turns it on again. GL state changed behind the painter's back makes the copy wrong, and
// later setters may then skip a needed call.
std::unique_ptr<Painter> g_painter;

namespace {

// One composition mode's blend factors; separate alpha factors only where `separate` is set.
struct BlendFactors
{
    // src and dst serve colour and alpha alike unless separate is set; then they serve colour
    // only.
    GLenum src;
    GLenum dst;
    bool separate;
    GLenum srcAlpha;
    GLenum dstAlpha;
};

// Indexed by the CompositionMode value, so the rows must keep the order of that enum. In the first
// row, with the add equation, colour is mixed by source alpha while alpha adds up: 0.5 drawn over
// 0.25 gives 0.75.
constexpr std::array<BlendFactors, 6> kCompositionModes = {{
    {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, true, GL_ONE, GL_ONE},    // normal
    {GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, false, 0, 0},             // multiply
    {GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, false, 0, 0},   // addition
    {GL_ONE, GL_ZERO, false, 0, 0},                                  // replace
    {GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA, false, 0, 0},             // destination blending
    {GL_ZERO, GL_SRC_COLOR, false, 0, 0},                            // light
}};

constexpr int kFloatsPerVertex = 2;

// Joins each main part with its body into one source text. The result of link() is not passed on;
// the draw methods find out through bind().
PainterShaderProgramPtr buildProgram(std::string_view vertexMain, std::string_view vertexBody,
                                     std::string_view fragmentMain, std::string_view fragmentBody)
{
    auto program = std::make_shared<PainterShaderProgram>();
    const std::string vertex = std::string(vertexMain).append(vertexBody);
    const std::string fragment = std::string(fragmentMain).append(fragmentBody);
    program->addShaderFromSourceCode(GL_VERTEX_SHADER, vertex);
    program->addShaderFromSourceCode(GL_FRAGMENT_SHADER, fragment);
    program->link();
    return program;
}

} // namespace

Painter::Painter() : Painter(g_graphics.getViewportSize()) {}

Painter::Painter(const Size& resolution)
{
    assert(stdext::isGlThread());
    // m_resolution starts at -1 x -1, so a real size differs from it and the projection gets
    // computed here.
    setResolution(resolution);
    m_drawTexturedProgram =
        buildProgram(shaders::kVertexTexturedMain, shaders::kVertexPosition, shaders::kFragmentMain, shaders::kFragmentTextured);
    m_drawSolidColorProgram =
        buildProgram(shaders::kVertexMain, shaders::kVertexPosition, shaders::kFragmentMain, shaders::kFragmentSolidColor);
    m_drawReplaceColorProgram = buildProgram(shaders::kVertexTexturedMain, shaders::kVertexPosition,
                                             shaders::kFragmentMain, shaders::kFragmentReplaceColor);
    m_drawLineProgram = buildProgram(shaders::kLineVertex, {}, shaders::kLineFragment, {});
    // The setters skip values equal to the cached ones, so the initial values have to be written
    // to GL once without comparing.
    pushStateToGl();
}

Painter::~Painter() = default;

// Writes the cached state unconditionally and enables both attributes, which is the condition the
// draw methods start from and restore.
void Painter::pushStateToGl()
{
    ShaderProgram::release();
    updateGlViewport();
    updateGlCompositionMode();
    updateGlBlendEquation();
    updateGlClipRect();
    updateGlTexture();
    updateGlAlphaWriting();
    glEnableVertexAttribArray(PainterShaderProgram::VertexAttr);
    glEnableVertexAttribArray(PainterShaderProgram::TexCoordAttr);
}

void Painter::drawCoords(const CoordsBuffer& coords, DrawMode drawMode)
{
    assert(stdext::isGlThread());
    std::size_t vertexCount = coords.getVertexCount();
    if (vertexCount == 0)
        return;
    // One complete pair is enough to count as textured.
    const bool textured = coords.getTextureCoordArray().floatCount() >= kFloatsPerVertex;
    if (textured) {
        if (m_boundTexture == 0)
            return;
        // GL reads one texture coordinate per vertex from the array: never past its end.
        vertexCount = std::min(vertexCount, coords.getTextureCoordCount());
    }

    // A program set by the user wins for textured and plain draws alike.
    PainterShaderProgram* program = m_shaderProgram;
    if (!program)
        program = textured ? m_drawTexturedProgram.get() : m_drawSolidColorProgram.get();
    // Recorded before bind(), so getCurrentProgram() names this program even when the draw is then
    // given up.
    m_currentProgram = program;
    // A program that cannot be linked draws nothing, rather than with another program's uniforms.
    if (!program->bind())
        return;

    // The setters below bind only when a value changed, so the bind() above is what makes the
    // program current when all values are already cached.
    program->setTransformMatrix(m_transformMatrix);
    program->setProjectionMatrix(m_projectionMatrix);
    program->setOpacity(m_opacity);
    program->setColor(m_color);
    program->setResolution(m_resolution);
    program->updateTime();

    if (textured) {
        program->setTextureMatrix(m_textureMatrix);
        // Leaves unit 0 selected, where the painter's own texture is bound.
        program->bindMultiTextures();
        glVertexAttribPointer(PainterShaderProgram::TexCoordAttr, kFloatsPerVertex, GL_FLOAT, GL_FALSE, 0,
                              coords.getTextureCoordArrayData());
    } else {
        // Left enabled, the attribute would make GL read through the pointer of an earlier
        // textured draw.
        glDisableVertexAttribArray(PainterShaderProgram::TexCoordAttr);
    }

    glVertexAttribPointer(PainterShaderProgram::VertexAttr, kFloatsPerVertex, GL_FLOAT, GL_FALSE, 0,
                          coords.getVertexArrayData());
    glDrawArrays(drawMode, 0, static_cast<GLsizei>(vertexCount));

    // The textured branch relies on finding the attribute enabled and does not enable it itself.
    if (!textured)
        glEnableVertexAttribArray(PainterShaderProgram::TexCoordAttr);
}

// Always uses the line program, whatever setShaderProgram() chose. Opacity, resolution and time
// are not handed to it, so only the colour's own alpha reaches it.
void Painter::drawLine(const float* vertices, int vertexCount, float width)
{
    if (!vertices || vertexCount <= 0)
        return;
    PainterShaderProgram* program = m_drawLineProgram.get();
    m_currentProgram = program;
    if (!program->bind())
        return;
    program->setTransformMatrix(m_transformMatrix);
    program->setProjectionMatrix(m_projectionMatrix);
    program->setTextureMatrix(m_textureMatrix);
    program->setColor(m_color);

    // Line width is not part of the cached state and is set on each call.
    glLineWidth(width);
    glDisableVertexAttribArray(PainterShaderProgram::TexCoordAttr);
    glVertexAttribPointer(PainterShaderProgram::VertexAttr, kFloatsPerVertex, GL_FLOAT, GL_FALSE, 0, vertices);
    glDrawArrays(GL_LINE_STRIP, 0, vertexCount);
    glEnableVertexAttribArray(PainterShaderProgram::TexCoordAttr);
}

// Goes through the setters, so GL is touched only where a value differs. Resolution, projection
// and the bound texture stay as they are.
void Painter::resetState()
{
    setColor(Color::white);
    setOpacity(1.0f);
    setCompositionMode(CompositionMode_Normal);
    setBlendEquation(GL_FUNC_ADD);
    setClipRect(Rect());
    setShaderProgram(nullptr);
    setAlphaWriting(false);
    setTransformMatrix(kIdentityMatrix3);
}

void Painter::clear(const Color& color)
{
    // The clip rectangle is not put back afterwards. glClear also obeys the colour mask, so the
    // target's alpha changes only while alpha writing is on.
    setClipRect(Rect());
    glClearColor(color.rF(), color.gF(), color.bF(), color.aF());
    glClear(GL_COLOR_BUFFER_BIT);
}

void Painter::setTexture(const TexturePtr& texture)
{
    setTexture(texture.get());
}

void Painter::setTexture(const Texture* texture)
{
    if (!texture) {
        // GL keeps its binding, but textured draws now stop early, and setting the same texture
        // again binds it afresh.
        m_boundTexture = 0;
        return;
    }
    setTexture(texture->getId(), texture->getTextureMatrixIndex());
}

void Painter::setTexture(uint32_t glName, uint16_t matrixIndex)
{
    if (glName == m_boundTexture)
        return;
    m_boundTexture = glName;
    if (glName == 0)
        return;
    // Keeps the pointer, not a copy, so the matrix must stay in place while this texture is in
    // use.
    m_textureMatrix = TextureMatrices::get(matrixIndex);
    glBindTexture(GL_TEXTURE_2D, glName);
}

Matrix3 Painter::orthographicProjection(const Size& size)
{
    // The last three values are the offsets. For 800 x 600, x = 400 gives 400 * 2/800 - 1 = 0, y =
    // 0 gives 1 (the top edge) and y = 600 gives -1.
    return {2.0f / static_cast<float>(size.width()), 0.0f, 0.0f, 0.0f, -2.0f / static_cast<float>(size.height()), 0.0f,
            -1.0f, 1.0f, 1.0f};
}

void Painter::setResolution(const Size& resolution, const Matrix3& projection)
{
    if (resolution == m_resolution)
        return;
    // Identity is recognised by its hash and replaced; to really use the identity, pass it to
    // setProjectionMatrix(), which stores what it gets.
    m_projectionMatrix = projection.getHash() == kIdentityMatrix3Hash ? orthographicProjection(resolution) : projection;
    m_resolution = resolution;
    updateGlViewport();
}

void Painter::setCompositionMode(uint32_t mode)
{
    if (mode == m_compositionMode)
        return;
    // Stored first, because the update method reads the member; the other setters keep the same
    // order.
    m_compositionMode = mode;
    updateGlCompositionMode();
}

void Painter::setBlendEquation(uint32_t equation)
{
    if (equation == m_blendEquation)
        return;
    m_blendEquation = equation;
    updateGlBlendEquation();
}

void Painter::setClipRect(const Rect& clipRect)
{
    if (clipRect == m_clipRect)
        return;
    m_clipRect = clipRect;
    updateGlClipRect();
}

void Painter::setAlphaWriting(bool enable)
{
    if (enable == m_alphaWriting)
        return;
    m_alphaWriting = enable;
    updateGlAlphaWriting();
}

void Painter::updateGlCompositionMode()
{
    // A mode without a row leaves the previous blend factors active in GL.
    if (m_compositionMode >= kCompositionModes.size())
        return;
    const BlendFactors& f = kCompositionModes[m_compositionMode];
    if (f.separate)
        glBlendFuncSeparate(f.src, f.dst, f.srcAlpha, f.dstAlpha);
    else
        glBlendFunc(f.src, f.dst);
}

void Painter::updateGlClipRect()
{
    if (!m_clipRect.isValid()) {
        // GL rejects negative scissor sizes, hence the clamp to 0.
        glScissor(0, 0, std::max(0, m_resolution.width()), std::max(0, m_resolution.height()));
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    // GL counts rows from the bottom, the rectangle from the top, with bottom() as its last row
    // inside. At height 600, a rectangle covering rows 10 to 29 starts at 600 - 29 - 1 = 570 and
    // reaches up to 590.
    glScissor(m_clipRect.left(), m_resolution.height() - m_clipRect.bottom() - 1, m_clipRect.width(),
              m_clipRect.height());
}

void Painter::updateGlBlendEquation()
{
    glBlendEquation(m_blendEquation);
}

void Painter::updateGlAlphaWriting()
{
    // Red, green and blue are written in either case.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, m_alphaWriting ? GL_TRUE : GL_FALSE);
}

void Painter::updateGlViewport()
{
    // Skips the initial -1 x -1, which GL would refuse.
    if (m_resolution.width() >= 0 && m_resolution.height() >= 0)
        glViewport(0, 0, m_resolution.width(), m_resolution.height());
}

void Painter::updateGlTexture()
{
    // 0 means that no texture is remembered, so the binding in GL is left alone.
    if (m_boundTexture != 0)
        glBindTexture(GL_TEXTURE_2D, m_boundTexture);
}
