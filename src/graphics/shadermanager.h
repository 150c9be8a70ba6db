// The shader manager g_shaders: script-defined fragment shaders turned into named painter programs,
// numbered so that world objects refer to a program by a one-byte id, with the locations of the
// effect uniforms of items, outfits, mounts, the map and texts, and their extra textures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "graphics/paintershaderprogram.h"

// Scripts call it on the logic thread; every step that needs GL is posted to g_renderDispatcher as
// an event named "Event" holding its own copies of the arguments, so a program becomes visible by
// name only once its event ran on the main thread. The tables are written on the main thread (and
// by clear) and read by drawing code and scripts on other threads, under one reader/writer lock.
class ShaderManager
{
public:
    // Ids are one byte wide and 0 means "not registered".
    static constexpr std::size_t kMaxPrograms = 255;

    ShaderManager() = default;
    ~ShaderManager();
    ShaderManager(const ShaderManager&) = delete;
    ShaderManager& operator=(const ShaderManager&) = delete;

    // An empty program registered under the name.
    void createShader(const std::string& name, bool useFramebuffer = false);
    // The painter's textured vertex shader with a fragment shader read from the file ("frag" added
    // when the name lacks a file type, relative to the calling script's directory).
    void createFragmentShader(const std::string& name, const std::string& file, bool useFramebuffer = false);
    // The same with the fragment shader given as source text.
    void createFragmentShaderFromCode(const std::string& name, const std::string& code, bool useFramebuffer = false);

    // Record the effect uniform locations of one kind in the named program (nothing when it does not
    // exist): item "u_ItemId"; outfit "u_OutfitId"; mount "u_MountId"; map "u_MapCenterCoord",
    // "u_MapGlobalCoord", "u_WalkOffset", "u_MapZoom"; text "u_Offset", "u_Center".
    void setupItemShader(const std::string& name);
    void setupOutfitShader(const std::string& name);
    void setupMountShader(const std::string& name);
    void setupMapShader(const std::string& name);
    void setupTextShader(const std::string& name);

    // Loads the file as an extra texture of the named program.
    void addMultiTexture(const std::string& name, const std::string& file);

    PainterShaderProgramPtr getShader(const std::string& name) const;
    // Null for 0 and for ids not registered.
    PainterShaderProgramPtr getShaderById(uint8_t id) const;
    std::size_t getShaderCount() const;

    // Main thread: stores the program under the name and gives it the next id; a name already
    // registered keeps its program (the new one is dropped). False when not registered.
    bool registerProgram(const std::string& name, const PainterShaderProgramPtr& program);

    // Empties both tables; programs stay alive while others hold them, their ids resolve to none.
    void clear();

private:
    enum class EffectKind : uint8_t
    {
        Item,
        Outfit,
        Mount,
        Map,
        Text,
    };
    struct NameHash
    {
        std::size_t operator()(std::string_view name) const;
    };

    void setupEffect(const std::string& name, EffectKind kind);
    // Main-thread steps of the posted work.
    void buildFromFile(const std::string& name, const std::string& file, bool useFramebuffer);
    void buildFromCode(const std::string& name, const std::string& code, bool useFramebuffer);

    mutable std::shared_mutex m_lock;
    absl::flat_hash_map<std::string, PainterShaderProgramPtr, NameHash> m_programs;
    std::vector<PainterShaderProgramPtr> m_programsById;
};

extern ShaderManager g_shaders;
