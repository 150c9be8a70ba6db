// The only issuer of OpenGL ES 2.0 drawing calls: a cache of the GL state drawing needs, changed in GL
// only when a value really changes, and the draw of float coordinates with a built-in or user program.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>

#include "core/color.h"
#include "core/matrix.h"
#include "core/rect.h"
#include "core/size.h"
#include "graphics/coordsbuffer.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/texture.h"

// Main thread only; one instance (g_painter), made after the GL context exists.
class Painter
{
public:
    enum CompositionMode : uint32_t
    {
        CompositionMode_Normal = 0,
        CompositionMode_Multiply = 1,
        CompositionMode_Add = 2,
        CompositionMode_Replace = 3,
        CompositionMode_DestBlending = 4,
        CompositionMode_Light = 5,
    };
    enum DrawMode : uint32_t
    {
        Triangles = GL_TRIANGLES,
        TriangleStrip = GL_TRIANGLE_STRIP,
    };

    // resolution: the window size (the first viewport).
    explicit Painter(const Size& resolution);
    // The viewport size g_graphics knows.
    Painter();
    ~Painter();

    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Draws the buffer's vertices, textured when it carries texture coordinates (and then only with a
    // bound texture).
    void drawCoords(const CoordsBuffer& coords, DrawMode drawMode = Triangles);
    // A line strip of vertexCount (x, y) pairs with the line program.
    void drawLine(const float* vertices, int vertexCount, float width = 1.0f);

    // Colour white, opacity 1, composition 0, blend add, no clip, no program, no alpha writing, identity.
    void resetState();
    // Fills the whole bound target with the colour (the clip rectangle is dropped first: a clear
    // keeps to the scissor box).
    void clear(const Color& color);

    // Binds the texture's GL name when it differs from the bound one; null forgets the bound texture.
    void setTexture(const TexturePtr& texture);
    void setTexture(const Texture* texture);
    // A texture known by GL name and texture-matrix index only.
    void setTexture(uint32_t glName, uint16_t matrixIndex);
    // Resolution and viewport; the identity projection means the pixel projection of the size.
    void setResolution(const Size& resolution, const Matrix3& projection = kIdentityMatrix3);

    void setColor(const Color& color) { m_color = color; }
    void setOpacity(float opacity) { m_opacity = opacity; }
    void setCompositionMode(uint32_t mode);
    void setBlendEquation(uint32_t equation);
    void setClipRect(const Rect& clipRect);
    void setAlphaWriting(bool enable);
    void setTransformMatrix(const Matrix3& transform) { m_transformMatrix = transform; }
    void setProjectionMatrix(const Matrix3& projection) { m_projectionMatrix = projection; }
    // Null selects a built-in program at draw time.
    void setShaderProgram(PainterShaderProgram* program) { m_shaderProgram = program; }
    void setShaderProgram(const PainterShaderProgramPtr& program) { m_shaderProgram = program.get(); }

    void updateGlCompositionMode();
    void updateGlClipRect();
    void updateGlBlendEquation();
    void updateGlAlphaWriting();
    void updateGlViewport();
    void updateGlTexture();

    // A GL texture name was deleted: GL bound 0 in its place, so the cache forgets it too.
    void onTextureDeleted(uint32_t glName)
    {
        if (m_boundTexture == glName)
            m_boundTexture = 0;
    }

    const Color& getColor() const { return m_color; }
    float getOpacity() const { return m_opacity; }
    uint32_t getCompositionMode() const { return m_compositionMode; }
    uint32_t getBlendEquation() const { return m_blendEquation; }
    const Rect& getClipRect() const { return m_clipRect; }
    bool getAlphaWriting() const { return m_alphaWriting; }
    const Matrix3& getTransformMatrix() const { return m_transformMatrix; }
    const Matrix3& getProjectionMatrix() const { return m_projectionMatrix; }
    const Matrix3* getTextureMatrix() const { return m_textureMatrix; }
    const Size& getResolution() const { return m_resolution; }
    uint32_t getBoundTexture() const { return m_boundTexture; }
    PainterShaderProgram* getShaderProgram() const { return m_shaderProgram; }
    PainterShaderProgram* getCurrentProgram() const { return m_currentProgram; }

    const PainterShaderProgramPtr& getDrawTexturedProgram() const { return m_drawTexturedProgram; }
    const PainterShaderProgramPtr& getDrawSolidColorProgram() const { return m_drawSolidColorProgram; }
    const PainterShaderProgramPtr& getReplaceColorShader() const { return m_drawReplaceColorProgram; }
    const PainterShaderProgramPtr& getDrawLineProgram() const { return m_drawLineProgram; }

    // The pixel projection of a size: (2/w, 0, 0, 0, -2/h, 0, -1, 1, 1), pixel (0, 0) at the top left.
    static Matrix3 orthographicProjection(const Size& size);

private:
    void pushStateToGl();

    Matrix3 m_transformMatrix;
    Matrix3 m_projectionMatrix;
    const Matrix3* m_textureMatrix = nullptr;
    uint32_t m_blendEquation = GL_FUNC_ADD;
    bool m_alphaWriting = false;
    uint32_t m_boundTexture = 0;
    float m_opacity = 1.0f;
    PainterShaderProgram* m_shaderProgram = nullptr;
    uint32_t m_compositionMode = CompositionMode_Normal;
    Color m_color = Color::white;
    Size m_resolution{-1, -1};
    Rect m_clipRect;
    PainterShaderProgram* m_currentProgram = nullptr;

    PainterShaderProgramPtr m_drawTexturedProgram;
    PainterShaderProgramPtr m_drawSolidColorProgram;
    PainterShaderProgramPtr m_drawReplaceColorProgram;
    PainterShaderProgramPtr m_drawLineProgram;
};

extern std::unique_ptr<Painter> g_painter;
