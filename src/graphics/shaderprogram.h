// A GL program built from attached shaders; the script-visible base of the painter's programs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/luaobject.h"
#include "graphics/shader.h"

// Built, linked and bound on the main thread (scripts reach programs through the shader manager,
// which posts that work there). Released anywhere: the GL deletion is posted to the main thread.
class ShaderProgram : public LuaObject
{
public:
    // Main thread: glCreateProgram; a GL failure is fatal.
    ShaderProgram();
    ~ShaderProgram() override;

    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    bool addShader(const ShaderPtr& shader);
    // Compiles and attaches; a compile failure is logged with the shader's info log.
    bool addShaderFromSourceCode(uint32_t shaderType, std::string_view sourceCode);
    bool addShaderFromSourceFile(uint32_t shaderType, const std::string& file);
    void removeAllShaders();

    // Links once; a failure is logged as a warning on every attempt.
    virtual bool link();
    // Makes the program current (linking it first when needed); false when it cannot be linked.
    bool bind();
    // No program in use.
    static void release();

    std::string log() const;
    int getAttributeLocation(const char* name) const;
    void bindAttributeLocation(int location, const char* name) const;
    int getUniformLocation(const char* name) const;

    bool isLinked() const { return m_linked; }
    uint32_t getProgramId() const { return m_programId; }
    // Enters the draw-state hash of the draw pools.
    uint64_t getHash() const { return m_hash; }
    const std::vector<ShaderPtr>& getShaders() const { return m_shaders; }

protected:
    bool m_linked = false;

private:
    uint32_t m_programId = 0;
    uint64_t m_hash = 0;
    std::vector<ShaderPtr> m_shaders;
};

using ShaderProgramPtr = std::shared_ptr<ShaderProgram>;
