// Building, linking and binding GL programs.
#include "graphics/shaderprogram.h"

#include <GLES2/gl2.h>

#include <cassert>
#include <vector>

#include "core/logger.h"
#include "graphics/graphics.h"
#include "graphics/texture.h"

// Collects compiled shaders in a GL program, links them on demand and makes the program current.
// Adding or removing shaders clears m_linked, and a successful link(), called directly or by
// bind(), sets it again. The name of the current program is cached in g_graphics for all programs
// together: bind() and release() skip their GL calls on its word, so code that calls glUseProgram
// must update it too. GL is called directly, on the GL thread, except for the deletion, which is
// posted.
ShaderProgram::ShaderProgram()
{
    assert(stdext::isGlThread());
    m_programId = glCreateProgram();
    if (m_programId == 0)
        g_logger.fatal("Unable to create GL shader program");
    m_hash = Texture::mixHash(m_programId);
}

ShaderProgram::~ShaderProgram()
{
    const uint32_t id = m_programId;
    if (id == 0 || !g_graphics.isInitialized())
        return;
    stdext::runOnGlThread([id] {
        // GL may hand the deleted name to a new program. Were the cache left at that name, bind()
        // of the new program would return early and never make it current.
        if (g_graphics.getProgramInUse() == id) {
            glUseProgram(0);
            g_graphics.setProgramInUse(0);
        }
        glDeleteProgram(id);
    });
}

bool ShaderProgram::addShader(const ShaderPtr& shader)
{
    glAttachShader(m_programId, shader->getShaderId());
    m_linked = false;
    m_shaders.push_back(shader);
    m_hash = Texture::mixHash(m_programId);
    return true;
}

bool ShaderProgram::addShaderFromSourceCode(uint32_t shaderType, std::string_view sourceCode)
{
    auto shader = std::make_shared<Shader>(shaderType);
    if (!shader->compileSourceCode(sourceCode)) {
        g_logger.error("Failed to compile shader: {}", shader->log());
        return false;
    }
    return addShader(shader);
}

bool ShaderProgram::addShaderFromSourceFile(uint32_t shaderType, const std::string& file)
{
    auto shader = std::make_shared<Shader>(shaderType);
    if (!shader->compileSourceFile(file)) {
        g_logger.error("Failed to compile shader: {}", shader->log());
        return false;
    }
    return addShader(shader);
}

void ShaderProgram::removeAllShaders()
{
    // Detached before the pointers are dropped, as GL keeps a deleted shader alive while it is
    // attached to a program.
    for (const ShaderPtr& shader : m_shaders)
        glDetachShader(m_programId, shader->getShaderId());
    m_shaders.clear();
    m_linked = false;
}

bool ShaderProgram::link()
{
    if (m_linked)
        return true;
    glLinkProgram(m_programId);
    GLint status = GL_FALSE;
    glGetProgramiv(m_programId, GL_LINK_STATUS, &status);
    m_linked = status == GL_TRUE;
    if (!m_linked)
        g_logger.traceWarning(log());
    return m_linked;
}

bool ShaderProgram::bind()
{
    if (g_graphics.getProgramInUse() == m_programId)
        return true;
    if (!m_linked && !link())
        return false;
    glUseProgram(m_programId);
    g_graphics.setProgramInUse(m_programId);
    return true;
}

void ShaderProgram::release()
{
    if (g_graphics.getProgramInUse() == 0)
        return;
    glUseProgram(0);
    g_graphics.setProgramInUse(0);
}

std::string ShaderProgram::log() const
{
    GLint length = 0;
    glGetProgramiv(m_programId, GL_INFO_LOG_LENGTH, &length);
    // A length of 1 is just the terminating null.
    if (length <= 1)
        return {};
    std::vector<GLchar> text(static_cast<std::size_t>(length));
    glGetProgramInfoLog(m_programId, length, nullptr, text.data());
    return std::string(text.data());
}

int ShaderProgram::getAttributeLocation(const char* name) const
{
    return glGetAttribLocation(m_programId, name);
}

// GL applies the binding at the next link, so this has to come before link() succeeds; after that
// link() returns early until the shaders change.
void ShaderProgram::bindAttributeLocation(int location, const char* name) const
{
    glBindAttribLocation(m_programId, static_cast<GLuint>(location), name);
}

int ShaderProgram::getUniformLocation(const char* name) const
{
    return glGetUniformLocation(m_programId, name);
}
