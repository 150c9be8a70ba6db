// Script interface of every creature: other players, monsters, NPCs and the user's own character.
#include "client/bindings/clientbindings.h"

#include "client/script/valuewriters.h"
#include "client/script/worldreaders.h"
#include "client/script/worldvalues.h"
#include "client/view/uiworldwidget.h"
#include "client/world/creature.h"
#include "script/luainterface.h"

// Exposes a creature's state, looks, marks, widget and paper dolls to scripts. Most rows bind a
// native member directly, so the arguments and the result follow its signature. Lambdas stand in
// where the script's type differs from the native one, as with directions, shader names and
// widgets. The class builds on Thing, and Player, Npc and Monster build on it without rows of
// their own, so a row added or removed here changes what scripts can call on those kinds too.
void clientbindings::registerCreature()
{
    using T = Creature;
    // Thing has to be registered by now, which the call order in Client::registerLuaFunctions
    // ensures; the creature kinds follow later for the same reason.
    g_lua.registerScriptClass<T, Thing>();
    // Makes a plain Creature with its default state, not a Player, Npc or Monster. The script's
    // reference shares ownership through the shared pointer.
    g_lua.bindScriptStaticFunction<T>("create", [] { return std::make_shared<Creature>(); });
    // A bare member pointer works only while the name has a single overload. Adding a second one
    // makes the expression ambiguous and stops the build, and the row then needs a cast or a
    // lambda. Default arguments are not part of the pointer's type either, so the native defaults
    // do not apply through such a row.
    g_lua.bindScriptMethod<T>("getId", &T::getId);
    g_lua.bindScriptMethod<T>("getMasterId", &T::getMasterId);
    g_lua.bindScriptMethod<T>("getName", &T::getName);
    g_lua.bindScriptMethod<T>("getHealthPercent", &T::getHealthPercent);
    g_lua.bindScriptMethod<T>("getManaPercent", &T::getManaPercent);
    g_lua.bindScriptMethod<T>("getSpeed", &T::getSpeed);
    g_lua.bindScriptMethod<T>("getBaseSpeed", &T::getBaseSpeed);
    g_lua.bindScriptMethod<T>("getSkull", &T::getSkull);
    g_lua.bindScriptMethod<T>("getShield", &T::getShield);
    g_lua.bindScriptMethod<T>("getEmblem", &T::getEmblem);
    g_lua.bindScriptMethod<T>("getType", &T::getType);
    g_lua.bindScriptMethod<T>("getIcon", &T::getIcon);
    g_lua.bindScriptMethod<T>("getIcons", &T::getIcons);
    g_lua.bindScriptMethod<T>("setOutfit", &T::setOutfit);
    g_lua.bindScriptMethod<T>("getOutfit", &T::getOutfit);
    g_lua.bindScriptMethod<T>("getDirection", &T::getDirection);
    g_lua.bindScriptMethod<T>("getStepDuration", &T::getStepDuration);
    g_lua.bindScriptMethod<T>("getStepProgress", &T::getStepProgress);
    g_lua.bindScriptMethod<T>("getWalkTicksElapsed", &T::getWalkTicksElapsed);
    g_lua.bindScriptMethod<T>("getStepTicksLeft", &T::getStepTicksLeft);
    // Read as a direction, so a refused value names that type; the native member keeps its byte.
    g_lua.bindScriptMethod<T>("setDirection",
                              [](T* creature, Vsk::Direction direction) { creature->setDirection(direction); });
    g_lua.bindScriptMethod<T>("setSkullTexture", &T::setSkullTexture);
    g_lua.bindScriptMethod<T>("setShieldTexture", &T::setShieldTexture);
    g_lua.bindScriptMethod<T>("setEmblemTexture", &T::setEmblemTexture);
    g_lua.bindScriptMethod<T>("setTypeTexture", &T::setTypeTexture);
    g_lua.bindScriptMethod<T>("setIconTexture", &T::setIconTexture);
    g_lua.bindScriptMethod<T>("setIconsTexture", &T::setIconsTexture);
    g_lua.bindScriptMethod<T>("setStaticWalking", &T::setStaticWalking);
    g_lua.bindScriptMethod<T>("setManaPercent", &T::setManaPercent);
    g_lua.bindScriptMethod<T>("showStaticSquare", &T::showStaticSquare);
    g_lua.bindScriptMethod<T>("hideStaticSquare", &T::hideStaticSquare);
    g_lua.bindScriptMethod<T>("isWalking", &T::isWalking);
    g_lua.bindScriptMethod<T>("isInvisible", &T::isInvisible);
    g_lua.bindScriptMethod<T>("isDead", &T::isDead);
    g_lua.bindScriptMethod<T>("isRemoved", &T::isRemoved);
    g_lua.bindScriptMethod<T>("canBeSeen", &T::canBeSeen);
    g_lua.bindScriptMethod<T>("jump", &T::jump);
    // Taken as a view and copied into a string for the setter, whereas setNameShader takes a whole
    // string and moves it on.
    g_lua.bindScriptMethod<T>("setMountShader", [](T* creature, std::string_view name) { creature->setMountShader(std::string(name)); });
    // The name keeps every byte the script gave: the drawing looks the shader up by it as it is.
    g_lua.bindScriptMethod<T>("setNameShader", [](T* creature, std::string name) { creature->setNameShader(std::move(name)); });
    g_lua.bindScriptMethod<T>("getNameShader", &T::getNameShader);
    g_lua.bindScriptMethod<T>("setDrawOutfitColor", &T::setDrawOutfitColor);
    g_lua.bindScriptMethod<T>("setDisableWalkAnimation", &T::setDisableWalkAnimation);
    g_lua.bindScriptMethod<T>("isDisabledWalkAnimation", &T::isDisabledWalkAnimation);
    g_lua.bindScriptMethod<T>("isTimedSquareVisible", &T::isTimedSquareVisible);
    g_lua.bindScriptMethod<T>("getTimedSquareColor", &T::getTimedSquareColor);
    g_lua.bindScriptMethod<T>("isStaticSquareVisible", &T::isStaticSquareVisible);
    g_lua.bindScriptMethod<T>("getStaticSquareColor", &T::getStaticSquareColor);
    g_lua.bindScriptMethod<T>("setBounce", &T::setBounce);
    g_lua.bindScriptMethod<T>("setTyping", &T::setTyping);
    g_lua.bindScriptMethod<T>("getTyping", &T::getTyping);
    g_lua.bindScriptMethod<T>("sendTyping", &T::sendTyping);
    g_lua.bindScriptMethod<T>("setTypingIconTexture", &T::setTypingIconTexture);
    // The creature holds the world's form of the widget, so it is turned back into the tree widget
    // that scripts know. Binding the member directly would expose the adapter type instead.
    g_lua.bindScriptMethod<T>("getWidgetInformation", [](T* creature) { return uiWidgetOf(creature->getWidgetInformation()); });
    // The counterpart of the getter above: both conversions must stay paired, or a script would
    // not get back the kind of widget it handed over.
    g_lua.bindScriptMethod<T>("setWidgetInformation", [](T* creature, const UIWidgetPtr& widget) {
        creature->setWidgetInformation(worldWidgetOf(widget));
    });
    g_lua.bindScriptMethod<T>("isFullHealth", &T::isFullHealth);
    g_lua.bindScriptMethod<T>("isCovered", &T::isCovered);
    g_lua.bindScriptMethod<T>("getPaperdolls", &T::getPaperdolls);
    g_lua.bindScriptMethod<T>("attachPaperdoll", &T::attachPaperdoll);
    g_lua.bindScriptMethod<T>("detachPaperdollById", &T::detachPaperdollById);
    g_lua.bindScriptMethod<T>("getPaperdollById", &T::getPaperdollById);
    g_lua.bindScriptMethod<T>("clearPaperdolls", &T::clearPaperdolls);
    g_lua.bindScriptMethod<T>("setText", &T::setText);
    g_lua.bindScriptMethod<T>("getText", &T::getText);
    g_lua.bindScriptMethod<T>("clearText", &T::clearText);
    g_lua.bindScriptMethod<T>("canShoot", &T::canShoot);
    g_lua.bindScriptMethod<T>("setVocation", &T::setVocation);
    g_lua.bindScriptMethod<T>("getVocation", &T::getVocation);
}
