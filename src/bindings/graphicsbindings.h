// The script interface of the window, the mouse cursors and the graphics services: one function per
// owner, each holding that owner's whole list, run at its place by frameworkbindings::registerAll.
#pragma once

namespace graphicsbindings {

// g_window, after the application's own tables.
void registerWindow();
// g_mouse.
void registerMouse();
// g_graphics.
void registerGraphics();
// g_atlas.
void registerAtlas();
// g_textures, before the widget system's table.
void registerTextures();
// g_fonts, after the widget system's tables.
void registerFonts();
// g_particles.
void registerParticleManager();
// g_shaders.
void registerShaders();
// The classes ShaderProgram and PainterShaderProgram, after the widget classes.
void registerShaderPrograms();
// The class ParticleEffectType, before the particle widget's class.
void registerParticleEffectType();

} // namespace graphicsbindings
