// One compiled GL shader object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Created and compiled on the main thread; held by the programs it is attached to. Released anywhere:
// the GL deletion is posted to the main thread.
class Shader
{
public:
    // Put in front of every source, so "highp" falls back to "mediump" where fragment shaders lack
    // high precision.
    static constexpr std::string_view kPrecisionHeader =
        "#ifndef GL_FRAGMENT_PRECISION_HIGH\n#define highp mediump\n#endif\nprecision highp float;\n";

    // type: GL_VERTEX_SHADER or GL_FRAGMENT_SHADER. A GL failure to create one is fatal.
    explicit Shader(uint32_t type);
    ~Shader();

    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    bool compileSourceCode(std::string_view source);
    // Reads the whole file through the virtual file system and compiles it; a read failure is logged.
    bool compileSourceFile(const std::string& file);
    // The info log, or "" when there is none.
    std::string log() const;

    uint32_t getShaderId() const { return m_shaderId; }
    uint32_t getShaderType() const { return m_shaderType; }

private:
    uint32_t m_shaderId = 0;
    uint32_t m_shaderType = 0;
};

using ShaderPtr = std::shared_ptr<Shader>;
