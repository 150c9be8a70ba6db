// Compiling GL shader objects.
#include "graphics/shader.h"

#include <GLES2/gl2.h>

#include <cassert>
#include <vector>

#include "core/exception.h"
#include "core/logger.h"
#include "graphics/graphics.h"
#include "resources/resourcemanager.h"

// Wraps one GL shader object: the constructor creates it, a compile call feeds it source behind
// the shared precision header, and log() returns what GL said about it. These steps call GL
// directly and belong on the GL thread; only the deletion is posted there.
Shader::Shader(uint32_t type) : m_shaderType(type)
{
    assert(stdext::isGlThread());
    m_shaderId = glCreateShader(type);
    if (m_shaderId == 0)
        g_logger.fatal("Unable to create GL shader");
}

Shader::~Shader()
{
    // The id is copied because this object may be gone when the posted lambda runs.
    const uint32_t id = m_shaderId;
    if (id == 0 || !g_graphics.isInitialized())
        return;
    stdext::runOnGlThread([id] { glDeleteShader(id); });
}

bool Shader::compileSourceCode(std::string_view source)
{
    const GLchar* parts[] = {kPrecisionHeader.data(), source.data()};
    // Explicit lengths let GL read string views that need not end in a null byte.
    const GLint lengths[] = {static_cast<GLint>(kPrecisionHeader.size()), static_cast<GLint>(source.size())};
    glShaderSource(m_shaderId, 2, parts, lengths);
    glCompileShader(m_shaderId);
    GLint status = GL_FALSE;
    glGetShaderiv(m_shaderId, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

bool Shader::compileSourceFile(const std::string& file)
{
    try {
        return compileSourceCode(g_resources.readFileContents(file));
    } catch (const stdext::exception& e) {
        g_logger.error("Unable to load shader source form file '{}': {}", file, e.what());
        return false;
    }
}

std::string Shader::log() const
{
    GLint length = 0;
    glGetShaderiv(m_shaderId, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminating null, so 1 means an empty log.
    if (length <= 1)
        return {};
    std::vector<GLchar> text(static_cast<std::size_t>(length));
    glGetShaderInfoLog(m_shaderId, length, nullptr, text.data());
    return std::string(text.data());
}
