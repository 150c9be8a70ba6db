// What the server's VIP, outfit-window and bestiary messages hand to the session: the VIP list kept
// in step, the outfit window's preview creatures, one monster's bestiary record passed on.
#include "client/game/game.h"

#include "client/script/gamevalues.h"
#include "client/world/attachedeffect.h"
#include "client/world/creature.h"
#include "client/world/localplayer.h"
#include "client/world/outfit.h"
#include "script/luainterface.h"
#include "client/script/sessionevents.h"
#include "client/script/othergameevents.h"
#include "client/script/chatevents.h"

namespace {

constexpr uint8_t kFeatureMounts = 12;
constexpr uint8_t kPreviewDirection = 2; // south, facing the user

} // namespace

void Game::processVipAdd(uint32_t playerId, const std::string& name, uint32_t status, const std::string& description,
                         uint32_t iconId, bool notifyLogin, const std::vector<uint8_t>& groupIds)
{
    m_vips[playerId] = VipEntry{name, status, description, iconId, notifyLogin, groupIds};
    gameevents::onAddVip(playerId, name, status, description, iconId, notifyLogin, groupIds);
}

void Game::processVipStateChange(uint32_t playerId, uint32_t status)
{
    VipEntry& entry = m_vips[playerId];
    entry.status = status;
    // A copy: the event may change the list (a script removing the VIP).
    const std::vector<uint8_t> groups = entry.groupIds;
    gameevents::onVipStateChange(playerId, status, groups);
}

void Game::processOpenOutfitWindow(const Outfit& currentOutfit, const OutfitChoiceList& outfits,
                                   const MountChoiceList& mounts, const AppearanceChoiceList& familiars,
                                   const AppearanceChoiceList& wings, const AppearanceChoiceList& auras,
                                   const AppearanceChoiceList& effects, const AppearanceChoiceList& shaders)
{
    const auto preview = std::make_shared<Creature>();
    preview->setDirection(kPreviewDirection);
    preview->setOutfit(currentOutfit);
    // Copies, so the preview animates on its own and the player's effects stay the player's.
    if (const LocalPlayerPtr player = m_localPlayer) {
        for (const AttachedEffectPtr& effect : player->getAttachedEffects())
            preview->attachEffect(effect->clone());
    }

    CreaturePtr mountPreview;
    if (getFeature(kFeatureMounts)) {
        mountPreview = std::make_shared<Creature>();
        mountPreview->setDirection(kPreviewDirection);
        Outfit mountOutfit;
        mountOutfit.setCategory(ThingCategoryCreature);
        mountOutfit.setId(currentOutfit.getMount());
        mountPreview->setOutfit(mountOutfit);
    }

    gameevents::onOpenOutfitWindow(preview, outfits, mountPreview, mounts, familiars, wings, auras, effects, shaders);
}

void Game::processUpdateBestiaryMonsterData(const BestiaryMonsterData& data)
{
    gameevents::onUpdateBestiaryMonsterData(data);
}
