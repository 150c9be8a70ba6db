// The creature's icon list from the server and the images scripts draw for it, kept in a record the
// creature builds only once either arrives.
#include "client/world/creatureicons.h"

#include "app/gameconfig.h"
#include "client/world/creature.h"
#include "graphics/texturemanager.h"

namespace {

const std::vector<CreatureIcon> kNoIcons;
const std::vector<CreatureIconTexture> kNoTextures;

} // namespace

CreatureIconState::CreatureIconState()
{
    countText.setFont(g_gameConfig.getStaticTextFont());
    countText.setAlign(Fw::AlignCenter);
}

CreatureIconState& Creature::iconsRecord()
{
    if (!m_icons)
        m_icons = std::make_unique<CreatureIconState>();
    return *m_icons;
}

void Creature::setIcons(std::vector<CreatureIcon> icons)
{
    CreatureIconState& record = iconsRecord();
    record.icons = std::move(icons);
    // The images belonged to the icons before; scripts choose new ones as the events come.
    record.textures.clear();
}

const std::vector<CreatureIcon>& Creature::getIcons() const { return m_icons ? m_icons->icons : kNoIcons; }

void Creature::setIconsTexture(const std::string& file, const Rect& clip, uint16_t count)
{
    iconsRecord().textures.push_back({g_textures.getTexture(file), clip, count});
}

const std::vector<CreatureIconTexture>& Creature::getIconsTextures() const
{
    return m_icons ? m_icons->textures : kNoTextures;
}
