// The painter's programs: fixed attributes, uniform caches and extra textures.
#include "graphics/paintershaderprogram.h"

#include <GLES2/gl2.h>

#include <atomic>

#include "core/clock.h"
#include "core/logger.h"
#include "graphics/graphics.h"

namespace {

// Mirrors a GL program's uniform values on the CPU and uploads one only when it differs from the
// mirror. link() fixes the attribute locations, links, and has setupUniforms() bring GL and the
// mirror into step; from then on the painter calls the setters before each draw. Extra textures
// are appended by addMultiTexture() and bound beside the main one by bindMultiTextures(). The
// loader pointer here is shared by all programs and is atomic, so it can be replaced while another
// thread reads it.
std::atomic<PainterShaderProgram::TextureLoader> s_textureLoader{nullptr};

TexturePtr loadTextureFile(const std::string& file)
{
    // The acquire pairs with the release store in setTextureLoader(): whatever was written before
    // installing the loader is visible here.
    if (auto loader = s_textureLoader.load(std::memory_order_acquire))
        return loader(file);
    ImagePtr image = Image::load(file);
    // An image that fails to load becomes a null texture, which addMultiTexture() turns into
    // false.
    return image ? std::make_shared<Texture>(image) : nullptr;
}

} // namespace

void PainterShaderProgram::setTextureLoader(TextureLoader loader)
{
    s_textureLoader.store(loader, std::memory_order_release);
}

PainterShaderProgram::PainterShaderProgram() : m_startTime(g_clock.seconds())
{
    // GL ignores uploads to location -1, so an unset slot does no harm.
    m_locations.fill(-1);
    m_effectLocations.fill(-1);
}

bool PainterShaderProgram::link()
{
    // Linking again restarts the time that updateTime() reports.
    m_startTime = g_clock.seconds();
    // Attribute locations take effect only at the next link, so they must be bound before it.
    bindAttributeLocation(VertexAttr, "a_Vertex");
    bindAttributeLocation(TexCoordAttr, "a_TexCoord");
    if (!ShaderProgram::link())
        return false;
    // glUniform calls act on the current program, so it must be bound while setupUniforms()
    // uploads.
    bind();
    setupUniforms();
    release();
    return true;
}

// Linking sets uniforms to 0 in GL while the mirror keeps its values. Without this upload, a
// mirrored opacity of 1 would make setOpacity(1) return early and the shader would go on reading
// 0.
void PainterShaderProgram::setupUniforms()
{
    for (std::size_t i = 0; i < m_locations.size(); ++i)
        m_locations[i] = getUniformLocation(kUniformNames[i]);

    glUniformMatrix3fv(m_locations[TransformMatrixUniform], 1, GL_FALSE, m_transformMatrix.data());
    glUniformMatrix3fv(m_locations[ProjectionMatrixUniform], 1, GL_FALSE, m_projectionMatrix.data());
    glUniformMatrix3fv(m_locations[TextureMatrixUniform], 1, GL_FALSE,
                       (m_textureMatrix ? *m_textureMatrix : kIdentityMatrix3).data());
    glUniform4f(m_locations[ColorUniform], m_color.rF(), m_color.gF(), m_color.bF(), m_color.aF());
    glUniform1f(m_locations[OpacityUniform], m_opacity);
    glUniform1f(m_locations[TimeUniform], m_time);
    glUniform2f(m_locations[ResolutionUniform], static_cast<float>(m_resolution.width()),
                static_cast<float>(m_resolution.height()));
    // Runs through units 0 to 3, the main texture plus three extra ones, and needs the Tex0 to
    // Tex3 slots to stay consecutive in UniformSlot.
    for (int unit = 0; unit <= static_cast<int>(kMaxMultiTextures); ++unit)
        glUniform1i(m_locations[Tex0Uniform + unit], unit);
}

void PainterShaderProgram::setTransformMatrix(const Matrix3& matrix)
{
    // Matrices are compared by hash, not element by element.
    if (matrix.getHash() == m_transformMatrix.getHash())
        return;
    // Needed because another program may be current; the upload would otherwise go there.
    bind();
    glUniformMatrix3fv(m_locations[TransformMatrixUniform], 1, GL_FALSE, matrix.data());
    m_transformMatrix = matrix;
}

void PainterShaderProgram::setProjectionMatrix(const Matrix3& matrix)
{
    if (matrix.getHash() == m_projectionMatrix.getHash())
        return;
    bind();
    glUniformMatrix3fv(m_locations[ProjectionMatrixUniform], 1, GL_FALSE, matrix.data());
    m_projectionMatrix = matrix;
}

void PainterShaderProgram::setTextureMatrix(const Matrix3* matrix)
{
    const Matrix3& value = matrix ? *matrix : kIdentityMatrix3;
    // Null and an identity matrix share one hash, so switching between them uploads nothing.
    if (value.getHash() == m_textureMatrixHash)
        return;
    bind();
    glUniformMatrix3fv(m_locations[TextureMatrixUniform], 1, GL_FALSE, value.data());
    // The pointer is kept for setupUniforms(), which reads the matrix again on a later link, so it
    // must still be valid then.
    m_textureMatrix = matrix;
    m_textureMatrixHash = value.getHash();
}

void PainterShaderProgram::setColor(const Color& color)
{
    if (color.rgba() == m_color.rgba())
        return;
    bind();
    glUniform4f(m_locations[ColorUniform], color.rF(), color.gF(), color.bF(), color.aF());
    m_color = color;
}

void PainterShaderProgram::setOpacity(float opacity)
{
    // An exact comparison: the smallest difference causes an upload.
    if (opacity == m_opacity)
        return;
    bind();
    glUniform1f(m_locations[OpacityUniform], opacity);
    m_opacity = opacity;
}

void PainterShaderProgram::setTime(float time)
{
    if (time == m_time)
        return;
    bind();
    glUniform1f(m_locations[TimeUniform], time);
    m_time = time;
}

void PainterShaderProgram::setResolution(const Size& resolution)
{
    if (resolution == m_resolution)
        return;
    bind();
    glUniform2f(m_locations[ResolutionUniform], static_cast<float>(resolution.width()),
                static_cast<float>(resolution.height()));
    m_resolution = resolution;
}

void PainterShaderProgram::updateTime()
{
    // Linked at 12.5 and read at 14.0, the shader gets 1.5. Draws that see the same clock value
    // upload it once.
    setTime(g_clock.seconds() - m_startTime);
}

// Unlike the setters above, the setUniformValue() overloads neither bind nor compare, so the
// caller must have this program bound.
void PainterShaderProgram::setUniformValue(int location, int value) const
{
    glUniform1i(location, value);
}

void PainterShaderProgram::setUniformValue(int location, float value) const
{
    glUniform1f(location, value);
}

void PainterShaderProgram::setUniformValue(int location, float x, float y) const
{
    glUniform2f(location, x, y);
}

void PainterShaderProgram::setUniformValue(int location, float x, float y, float z) const
{
    glUniform3f(location, x, y, z);
}

bool PainterShaderProgram::addMultiTexture(const std::string& file)
{
    // Checked before loading, so that no file is read for a texture that would be refused; the
    // other overload checks again for direct callers.
    if (m_multiTextures.size() >= kMaxMultiTextures) {
        g_logger.error("Cannot add more multi textures to shader, the max is {}", kMaxMultiTextures);
        return false;
    }
    return addMultiTexture(loadTextureFile(file));
}

bool PainterShaderProgram::addMultiTexture(const TexturePtr& texture)
{
    if (m_multiTextures.size() >= kMaxMultiTextures) {
        g_logger.error("Cannot add more multi textures to shader, the max is {}", kMaxMultiTextures);
        return false;
    }
    if (!texture)
        return false;
    texture->setSmooth(true);
    texture->setRepeat(true);
    texture->create();
    // The position decides the unit: the first texture goes to unit 1 and is read through u_Tex1.
    m_multiTextures.push_back(texture);
    return true;
}

void PainterShaderProgram::bindMultiTextures() const
{
    if (m_multiTextures.empty())
        return;
    GLenum unit = GL_TEXTURE1;
    for (const TexturePtr& texture : m_multiTextures) {
        glActiveTexture(unit++);
        glBindTexture(GL_TEXTURE_2D, texture->getId());
    }
    // The painter binds its texture without choosing a unit, so leaving another one selected would
    // send its next bind there.
    glActiveTexture(GL_TEXTURE0);
}

// Call it after a successful link, since uniform locations exist only in a linked program, and
// again after linking anew, because link() does not refresh these.
void PainterShaderProgram::setupEffectUniform(EffectUniform uniform)
{
    const auto index = static_cast<std::size_t>(uniform);
    m_effectLocations[index] = getUniformLocation(kEffectUniformNames[index]);
}
