// The bars and marks only the user's own character shows under its health bar: mana shield, mana,
// harmony and the serene mark.
#include "client/client.h"
#include "client/world/creatureinformation.h"
#include "client/world/localplayer.h"
#include "graphics/drawpoolmanager.h"

namespace {

constexpr int kFlagHealthBar = 0x04;
constexpr int kFlagManaBar = 0x10;
constexpr int kFlagHarmony = 0x20;
constexpr uint16_t kFeatureHarmony = 130;
constexpr int kHarmonySquares = 5;
constexpr int kHarmonyStep = 6;
constexpr int kHarmonySquareWidth = 5;
constexpr int kSereneHalfWidth = 6;

const Color kManaShieldColor(128, 0, 128);
const Color kManaColor(0, 0, 255);
const Color kHarmonyLit(255, 152, 84);
const Color kHarmonyUnlit(64, 64, 64);
const Color kSereneOn(212, 55, 255);

bool isShieldVocation(uint8_t vocation) { return vocation == 3 || vocation == 4 || vocation == 13 || vocation == 14; }
bool isHarmonyVocation(uint8_t vocation) { return vocation == 5 || vocation == 15; }

// Paints a black bar under the given one, lays the coloured part over it and returns the black
// bar's rectangle, so the caller can hang the next bar from it.
Rect drawBar(const Rect& above, float ratio, const Color& color)
{
    const Rect bar = creatureinfo::barBelow(above);
    g_drawPool.addFilledRect(bar, Color::black);
    const Rect fill = creatureinfo::fill(bar, ratio);
    if (fill.isValid())
        g_drawPool.addFilledRect(fill, color);
    return bar;
}

} // namespace

void LocalPlayer::drawPlayerBars(const Rect& healthBar, int flags)
{
    // The lowest bar drawn so far. When an optional bar is left out, the next one moves up into
    // its place.
    Rect last = healthBar;
    if ((flags & kFlagHealthBar) && (flags & kFlagManaBar)) {
        // The maximum is tested first because it is the divisor; a used-up shield still gets its
        // black bar.
        if (isShieldVocation(getVocation()) && m_maxManaShield > 0)
            last = drawBar(last, static_cast<float>(m_manaShield) / static_cast<float>(m_maxManaShield), kManaShieldColor);
        // A maximum of 0 counts as full mana, which also avoids the division.
        const float mana = m_maxMana == 0 ? 1.0f : static_cast<float>(m_mana) / static_cast<float>(m_maxMana);
        last = drawBar(last, mana, kManaColor);
    }
    const GameService* game = g_client.getGame();
    if (!(flags & kFlagHarmony) || !game || !game->getFeature(kFeatureHarmony) || !isHarmonyVocation(getVocation()))
        return;
    const Rect harmony = creatureinfo::barBelow(last);
    g_drawPool.addFilledRect(harmony, Color::black);
    for (int i = 0; i < kHarmonySquares; ++i) {
        // Squares start 6 apart and cover 5 columns, leaving a black column between them: with the
        // bar's left at 100 they span 101–105, 107–111 and so on up to 125–129.
        const int left = harmony.left() + kHarmonyStep * i + 1;
        g_drawPool.addFilledRect(Rect::fromCoords(left, harmony.top() + 1, left + kHarmonySquareWidth - 1, harmony.bottom() - 1),
                                 i < m_harmony ? kHarmonyLit : kHarmonyUnlit);
    }
    const Rect below = creatureinfo::barBelow(harmony);
    // The mark is centred under the harmony bar: a black box from c − 6 to c + 6 with an inside
    // one pixel smaller on each side. It turns grey, rather than vanishing, when m_serene is
    // false.
    const int c = (harmony.left() + harmony.right()) / 2;
    g_drawPool.addFilledRect(Rect::fromCoords(c - kSereneHalfWidth, below.top(), c + kSereneHalfWidth, below.bottom()), Color::black);
    g_drawPool.addFilledRect(Rect::fromCoords(c - kSereneHalfWidth + 1, below.top() + 1, c + kSereneHalfWidth - 1, below.bottom() - 1),
                             m_serene ? kSereneOn : kHarmonyUnlit);
}
