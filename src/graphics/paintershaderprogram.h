// A program the painter draws with: its uniform locations, the CPU-side cache of uniform values (so
// a value is uploaded only when it changes) and up to three extra textures.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/color.h"
#include "core/matrix.h"
#include "core/size.h"
#include "graphics/shaderprogram.h"
#include "graphics/texture.h"

// The uniforms that effect shaders of the game read; their locations are recorded by the shader
// manager per kind of effect.
enum class EffectUniform : uint8_t
{
    ItemId,
    OutfitId,
    MountId,
    MapZoom,
    WalkOffset,
    MapCenterCoord,
    MapGlobalCoord,
    Offset,
    Center,
    Count,
};

inline constexpr std::array<const char*, static_cast<std::size_t>(EffectUniform::Count)> kEffectUniformNames = {
    "u_ItemId", "u_OutfitId", "u_MountId", "u_MapZoom", "u_WalkOffset",
    "u_MapCenterCoord", "u_MapGlobalCoord", "u_Offset", "u_Center",
};

// Main thread, like every program (see ShaderProgram).
class PainterShaderProgram : public ShaderProgram
{
public:
    enum AttributeLocation : int
    {
        VertexAttr = 0,
        TexCoordAttr = 1,
    };
    enum UniformSlot : uint8_t
    {
        TransformMatrixUniform,
        ProjectionMatrixUniform,
        TextureMatrixUniform,
        ColorUniform,
        OpacityUniform,
        TimeUniform,
        Tex0Uniform,
        Tex1Uniform,
        Tex2Uniform,
        Tex3Uniform,
        ResolutionUniform,
        UniformSlots,
    };
    static constexpr std::array<const char*, UniformSlots> kUniformNames = {
        "u_TransformMatrix", "u_ProjectionMatrix", "u_TextureMatrix", "u_Color", "u_Opacity", "u_Time",
        "u_Tex0", "u_Tex1", "u_Tex2", "u_Tex3", "u_Resolution",
    };
    static constexpr std::size_t kMaxMultiTextures = 3;

    // Loads the texture of an extra texture file; installed by the texture manager. While unset the
    // file is decoded into a texture of its own.
    using TextureLoader = TexturePtr (*)(const std::string& file);
    static void setTextureLoader(TextureLoader loader);

    PainterShaderProgram();

    // Binds the fixed attribute locations, links, looks the uniforms up and uploads the cached values.
    bool link() override;
    virtual void setupUniforms();

    // Each compares with its cache and uploads only a change.
    void setTransformMatrix(const Matrix3& matrix);
    void setProjectionMatrix(const Matrix3& matrix);
    // Null uploads the identity.
    void setTextureMatrix(const Matrix3* matrix);
    void setColor(const Color& color);
    void setOpacity(float opacity);
    void setTime(float time);
    void setResolution(const Size& resolution);
    // Time since the program was linked, in clock seconds.
    void updateTime();

    // Uniforms of effect shaders (locations -1 are ignored by GL).
    void setUniformValue(int location, int value) const;
    void setUniformValue(int location, float value) const;
    void setUniformValue(int location, float x, float y) const;
    void setUniformValue(int location, float x, float y, float z) const;

    // Loads the file, switches it to smooth and repeat, creates its GL texture and appends it;
    // refused with an error once three are held.
    bool addMultiTexture(const std::string& file);
    bool addMultiTexture(const TexturePtr& texture);
    // Binds the extra textures to units 1, 2, 3, then selects unit 0 again.
    void bindMultiTextures() const;
    const std::vector<TexturePtr>& getMultiTextures() const { return m_multiTextures; }

    int getUniformSlotLocation(UniformSlot slot) const { return m_locations[slot]; }
    float getStartTime() const { return m_startTime; }

    // Shader manager bookkeeping.
    uint8_t getId() const { return m_registryId; }
    void setId(uint8_t id) { m_registryId = id; }
    bool isUseFramebuffer() const { return m_useFramebuffer; }
    void setUseFramebuffer(bool value) { m_useFramebuffer = value; }
    // Looks the effect uniform up in the linked program and records its location.
    void setupEffectUniform(EffectUniform uniform);
    int getEffectUniformLocation(EffectUniform uniform) const { return m_effectLocations[static_cast<std::size_t>(uniform)]; }

private:
    std::array<int, UniformSlots> m_locations;
    std::array<int, static_cast<std::size_t>(EffectUniform::Count)> m_effectLocations;
    float m_startTime = 0.0f;
    float m_opacity = 1.0f;
    float m_time = 0.0f;
    Color m_color = Color::white;
    Matrix3 m_transformMatrix;
    Matrix3 m_projectionMatrix;
    const Matrix3* m_textureMatrix = nullptr;
    uint64_t m_textureMatrixHash = kIdentityMatrix3Hash;
    Size m_resolution{-1, -1};
    std::vector<TexturePtr> m_multiTextures;
    uint8_t m_registryId = 0;
    bool m_useFramebuffer = false;
};

using PainterShaderProgramPtr = std::shared_ptr<PainterShaderProgram>;
