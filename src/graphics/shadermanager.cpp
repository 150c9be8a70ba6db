// Named painter programs built on the main thread from script-given fragment shaders, their one-byte
// ids, effect uniform locations and extra textures.
#include "graphics/shadermanager.h"

#include <GLES2/gl2.h>

#include <array>
#include <initializer_list>
#include <mutex>
#include <utility>

#include "core/hash.h"
#include "core/logger.h"
#include "graphics/graphics.h"
#include "graphics/paintershadersources.h"
#include "graphics/shader.h"
#include "resources/resourcemanager.h"

// Turns the fragment shaders of scripts into linked painter programs and keeps them in two tables,
// one by name and one by id. The create calls copy their arguments into work for the GL thread,
// which compiles and links and then, if nothing failed, calls registerProgram. The setup calls and
// addMultiTexture look the program up by name when their own posted work runs, so they do nothing
// if it is not registered by then. Both tables change together under the exclusive lock; lookups
// take the shared one and return an owning pointer.
ShaderManager g_shaders;

namespace {

constexpr std::string_view kFragmentType = "frag";

// The effect uniforms each kind of drawing code sets, in the order of ShaderManager::EffectKind.
struct EffectUniforms
{
    std::array<EffectUniform, 4> uniforms;
    // How many leading slots of uniforms are in use; the rest are value-initialised fillers that
    // must not be set up.
    std::size_t count;
};
// setupEffect indexes this table by the numeric value of EffectKind, so the rows must keep the
// order of the enum and a new kind needs a row here. Map, for example, is 3 and picks the row with
// four uniforms.
constexpr std::array<EffectUniforms, 5> kEffectUniformsByKind = {{
    {{EffectUniform::ItemId}, 1},
    {{EffectUniform::OutfitId}, 1},
    {{EffectUniform::MountId}, 1},
    {{EffectUniform::MapCenterCoord, EffectUniform::MapGlobalCoord, EffectUniform::WalkOffset, EffectUniform::MapZoom}, 4},
    {{EffectUniform::Offset, EffectUniform::Center}, 2},
}};

// The vertex shader of the painter's textured program, which every script program shares.
bool addTexturedVertexShader(PainterShaderProgram& program)
{
    // Both parts are joined first because addShaderFromSourceCode takes one source and makes one
    // shader of it.
    std::string source;
    source.reserve(shaders::kVertexTexturedMain.size() + shaders::kVertexPosition.size());
    source += shaders::kVertexTexturedMain;
    source += shaders::kVertexPosition;
    return program.addShaderFromSourceCode(GL_VERTEX_SHADER, source);
}

// The program is not visible to other threads until registerProgram stores it, so it can be set up
// without the lock.
PainterShaderProgramPtr makeProgram(bool useFramebuffer)
{
    auto program = std::make_shared<PainterShaderProgram>();
    program->setUseFramebuffer(useFramebuffer);
    return program;
}

} // namespace

std::size_t ShaderManager::NameHash::operator()(std::string_view name) const
{
    return static_cast<std::size_t>(stdext::hashBytes(name));
}

ShaderManager::~ShaderManager() = default;

void ShaderManager::createShader(const std::string& name, bool useFramebuffer)
{
    // The program is made inside the posted work because its constructor calls GL. Nothing is
    // attached or linked here, so setupEffect on such a name returns without recording anything.
    stdext::runOnGlThread([this, name, useFramebuffer] { registerProgram(name, makeProgram(useFramebuffer)); });
}

void ShaderManager::createFragmentShader(const std::string& name, const std::string& file, bool useFramebuffer)
{
    // Relative names belong to the calling script's directory, which only this thread knows.
    std::string resolved = g_resources.resolvePath(file);
    stdext::runOnGlThread([this, name, resolved = std::move(resolved), useFramebuffer] {
        buildFromFile(name, resolved, useFramebuffer);
    });
}

void ShaderManager::createFragmentShaderFromCode(const std::string& name, const std::string& code, bool useFramebuffer)
{
    stdext::runOnGlThread([this, name, code, useFramebuffer] { buildFromCode(name, code, useFramebuffer); });
}

// Each failing step logs and returns before registerProgram, so the name is not taken by a failed
// build and the half-built program goes away with its last pointer.
void ShaderManager::buildFromFile(const std::string& name, const std::string& file, bool useFramebuffer)
{
    PainterShaderProgramPtr program = makeProgram(useFramebuffer);
    const std::string fileName = ResourceManager::guessFilePath(file, kFragmentType);
    if (!addTexturedVertexShader(*program)) {
        g_logger.error("Unable to load fragment shader '{}' from source file '{}'", name, fileName);
        return;
    }
    auto shader = std::make_shared<Shader>(GL_FRAGMENT_SHADER);
    if (!shader->compileSourceFile(fileName)) {
        // The log is empty when the file could not be read, since nothing was compiled;
        // compileSourceFile has then logged the cause.
        g_logger.error("Failed to compile shader: {}", shader->log());
        g_logger.error("Unable to load fragment shader '{}' from source file '{}'", name, fileName);
        return;
    }
    if (!program->addShader(shader)) {
        g_logger.error("Unable to load fragment shader '{}' from source file '{}'", name, fileName);
        return;
    }
    if (!program->link()) {
        g_logger.error("Unable to link shader '{}' from file '{}'", name, fileName);
        return;
    }
    registerProgram(name, program);
}

void ShaderManager::buildFromCode(const std::string& name, const std::string& code, bool useFramebuffer)
{
    PainterShaderProgramPtr program = makeProgram(useFramebuffer);
    if (!addTexturedVertexShader(*program) || !program->addShaderFromSourceCode(GL_FRAGMENT_SHADER, code)) {
        g_logger.error("Unable to load fragment shader '{}'", name);
        return;
    }
    if (!program->link()) {
        g_logger.error("Unable to link shader '{}'", name);
        return;
    }
    registerProgram(name, program);
}

bool ShaderManager::registerProgram(const std::string& name, const PainterShaderProgramPtr& program)
{
    if (!program)
        return false;
    // The name check, the limit check and both insertions share one exclusive lock, so readers
    // find a program in both tables or in neither.
    std::unique_lock guard(m_lock);
    if (m_programs.contains(name))
        return false;
    if (m_programsById.size() >= kMaxPrograms) {
        g_logger.error("Unable to register shader '{}': at most {} shaders can be registered", name, kMaxPrograms);
        return false;
    }
    m_programs.emplace(name, program);
    m_programsById.push_back(program);
    // The id is the position plus one, which keeps 0 free: the first program gets 1 and the 255th
    // gets 255, the largest value a byte holds.
    program->setId(static_cast<uint8_t>(m_programsById.size()));
    return true;
}

void ShaderManager::setupItemShader(const std::string& name)
{
    setupEffect(name, EffectKind::Item);
}

void ShaderManager::setupOutfitShader(const std::string& name)
{
    setupEffect(name, EffectKind::Outfit);
}

void ShaderManager::setupMountShader(const std::string& name)
{
    setupEffect(name, EffectKind::Mount);
}

void ShaderManager::setupMapShader(const std::string& name)
{
    setupEffect(name, EffectKind::Map);
}

void ShaderManager::setupTextShader(const std::string& name)
{
    setupEffect(name, EffectKind::Text);
}

void ShaderManager::setupEffect(const std::string& name, EffectKind kind)
{
    stdext::runOnGlThread([this, name, kind] {
        const PainterShaderProgramPtr program = getShader(name);
        // Uniform locations exist only in a linked program.
        if (!program || !program->isLinked())
            return;
        const EffectUniforms& effect = kEffectUniformsByKind[static_cast<std::size_t>(kind)];
        for (std::size_t i = 0; i < effect.count; ++i)
            program->setupEffectUniform(effect.uniforms[i]);
    });
}

void ShaderManager::addMultiTexture(const std::string& name, const std::string& file)
{
    // Resolved before posting, as in createFragmentShader, because a relative name depends on the
    // script that is calling now.
    std::string resolved = g_resources.resolvePath(file);
    stdext::runOnGlThread([this, name, resolved = std::move(resolved)] {
        if (const PainterShaderProgramPtr program = getShader(name))
            program->addMultiTexture(resolved);
    });
}

PainterShaderProgramPtr ShaderManager::getShader(const std::string& name) const
{
    std::shared_lock guard(m_lock);
    const auto it = m_programs.find(name);
    return it == m_programs.end() ? nullptr : it->second;
}

PainterShaderProgramPtr ShaderManager::getShaderById(uint8_t id) const
{
    std::shared_lock guard(m_lock);
    if (id == 0 || id > m_programsById.size())
        return nullptr;
    return m_programsById[id - 1];
}

std::size_t ShaderManager::getShaderCount() const
{
    std::shared_lock guard(m_lock);
    return m_programsById.size();
}

void ShaderManager::clear()
{
    // Released after the lock: a program's release posts its GL deletion.
    decltype(m_programs) programs;
    decltype(m_programsById) programsById;
    {
        // This scope ends before the local tables are destroyed, so no program is released under
        // the lock. Numbering starts again at 1 afterwards.
        std::unique_lock guard(m_lock);
        programs.swap(m_programs);
        programsById.swap(m_programsById);
    }
}
