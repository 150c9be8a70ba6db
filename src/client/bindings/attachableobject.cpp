// Script interface of the base of things and tiles: attached effects, particle effects and widgets.
// Scripts hand over and get back widgets of the tree; the world model holds them through adapters.
#include "client/bindings/clientbindings.h"

#include <vector>

#include "client/view/uiworldwidget.h"
#include "client/world/attachableobject.h"
#include "script/luainterface.h"

namespace {

// Carries attachments between scripts and the world model. Effect and particle rows bind native
// members directly, while widget rows convert at the border: worldWidgetOf on the way in,
// uiWidgetOf on the way out. The list built here is a fresh vector, so a change to it leaves the
// owner's own list alone.
std::vector<UIWidgetPtr> attachedWidgets(AttachableObject* owner)
{
    std::vector<UIWidgetPtr> widgets;
    for (const WorldWidgetPtr& widget : owner->getAttachedWidgets()) {
        // An adapter that yields no tree widget is skipped: three adapters with one such entry
        // give a list of two, so positions need not match the owner's list.
        if (UIWidgetPtr tree = uiWidgetOf(widget))
            widgets.push_back(std::move(tree));
    }
    return widgets;
}

} // namespace

// Runs before the registration of things and tiles, which need this class as their base.
void clientbindings::registerAttachableObject()
{
    using T = AttachableObject;
    g_lua.registerScriptClass<T, LuaObject>();
    g_lua.bindScriptMethod<T>("getAttachedEffects", &T::getAttachedEffects);
    g_lua.bindScriptMethod<T>("attachEffect", &T::attachEffect);
    g_lua.bindScriptMethod<T>("detachEffect", &T::detachEffect);
    g_lua.bindScriptMethod<T>("detachEffectById", &T::detachEffectById);
    g_lua.bindScriptMethod<T>("getAttachedEffectById", &T::getAttachedEffectById);
    g_lua.bindScriptMethod<T>("clearAttachedEffects", &T::clearAttachedEffects);
    g_lua.bindScriptMethod<T>("attachParticleEffect", &T::attachParticleEffect);
    g_lua.bindScriptMethod<T>("detachParticleEffectByName", &T::detachParticleEffectByName);
    g_lua.bindScriptMethod<T>("clearAttachedParticlesEffect", &T::clearAttachedParticlesEffect);
    g_lua.bindScriptMethod<T>("getAttachedWidgets", attachedWidgets);
    g_lua.bindScriptMethod<T>("attachWidget", [](T* owner, const UIWidgetPtr& widget) { owner->attachWidget(worldWidgetOf(widget)); });
    g_lua.bindScriptMethod<T>("detachWidget", [](T* owner, const UIWidgetPtr& widget) { return owner->detachWidget(worldWidgetOf(widget)); });
    g_lua.bindScriptMethod<T>("detachWidgetById", &T::detachWidgetById);
    // Unlike the list above, a single lookup is not filtered: whatever uiWidgetOf gives goes back
    // to the script.
    g_lua.bindScriptMethod<T>("getAttachedWidgetById", [](T* owner, const std::string& id) { return uiWidgetOf(owner->getAttachedWidgetById(id)); });
}
