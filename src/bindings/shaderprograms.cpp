// Script classes of the shader programs: ShaderProgram, so that pushed programs find their class
// tables, and PainterShaderProgram with its extra textures.
#include <memory>
#include <string>

#include "bindings/graphicsbindings.h"
#include "graphics/graphics.h"
#include "graphics/paintershaderprogram.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"

namespace {

// The texture is made and appended on the main thread, which binds the program's list while it draws:
// the post holds the program and its own copy of the file, resolved here against the calling script.
void addMultiTexture(PainterShaderProgram* program, const std::string& file)
{
    auto self = std::static_pointer_cast<PainterShaderProgram>(program->shared_from_this());
    stdext::runOnGlThread([self = std::move(self), resolved = g_resources.resolvePath(file)] {
        self->addMultiTexture(resolved);
    });
}

} // namespace

void graphicsbindings::registerShaderPrograms()
{
    g_lua.registerScriptClass<ShaderProgram>();
    // Natively a ShaderProgram, but scripts see it below LuaObject.
    g_lua.registerScriptClass<PainterShaderProgram>();
    g_lua.bindScriptMethod<PainterShaderProgram>("addMultiTexture", &addMultiTexture);
}
