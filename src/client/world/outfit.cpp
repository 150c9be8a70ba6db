// Outfit equality and the outfit colour table.
#include "client/world/outfit.h"

#include <array>

namespace {

// Turns an outfit colour index into an opaque colour and compares outfits. The index splits into a
// row, which picks saturation and intensity from kRows, and a column, which picks the row's grey
// or one of 18 hues; toByte then makes the channels bytes.
constexpr int kColumns = 19;

struct RowTone
{
    float saturation;
    float intensity;
};
constexpr std::array<RowTone, 7> kRows{{
    {0.25f, 1.0f},
    {0.25f, 0.75f},
    {0.5f, 0.75f},
    {0.667f, 0.75f},
    {1.0f, 1.0f},
    {1.0f, 0.75f},
    {1.0f, 0.5f},
}};

constexpr float kGreyStep = 1.9172933f;

// Truncates rather than rounds: 0.75 gives 191 from 191.25.
int toByte(float channel)
{
    return static_cast<int>(channel * 255.0f);
}

} // namespace

Color getOutfitColor(int index)
{
    // Keeps row within the seven entries of kRows.
    if (index < 0 || index >= Outfit::kColorCount)
        index = 0;
    const int row = index / kColumns;
    const int column = index % kColumns;
    if (column == 0) {
        // Greys darken from row to row: index 0 gives 255, 19 gives 218 and 114 gives 36.
        const int v = static_cast<int>(255.0f - static_cast<float>(index) * kGreyStep);
        return Color(v, v, v, 255);
    }
    const float s = kRows[row].saturation;
    const float i = kRows[row].intensity;
    // Columns 1 to 18 give 1/18 to 1, so the last column is pure red again: index 94 (row 4,
    // column 18) gives 255, 0, 0.
    const float h = static_cast<float>(column * (1.0 / 18.0));
    const float lo = i * (1.0f - s);
    const float d = i - lo;
    float red = 0;
    float green = 0;
    float blue = 0;
    // The hue boundaries compare in double precision, except 0.5, which compares as a float.
    const double hd = h;
    if (hd < 1.0 / 6.0) {
        red = i;
        green = lo + 6 * h * d;
        blue = lo;
    } else if (hd < 1.0 / 3.0) {
        red = i - (6 * h - 1) * d;
        green = i;
        blue = lo;
    } else if (h < 0.5f) {
        red = lo;
        green = i;
        blue = lo + (6 * h - 2) * d;
    } else if (hd < 2.0 / 3.0) {
        red = lo;
        green = i - (6 * h - 3) * d;
        blue = i;
    } else if (hd < 5.0 / 6.0) {
        red = lo + (6 * h - 4) * d;
        green = lo;
        blue = i;
    } else {
        red = i;
        green = lo;
        blue = i - (6 * h - 5) * d;
    }
    return Color(toByte(red), toByte(green), toByte(blue), 255);
}

// The four colours are not compared because they follow from the indices. A new field counts only
// once it is added here.
bool Outfit::operator==(const Outfit& o) const
{
    return m_category == o.m_category && m_type == o.m_type && m_auxType == o.m_auxType && m_head == o.m_head &&
           m_body == o.m_body && m_legs == o.m_legs && m_feet == o.m_feet && m_addons == o.m_addons &&
           m_mount == o.m_mount && m_familiar == o.m_familiar && m_wings == o.m_wings && m_aura == o.m_aura &&
           m_effect == o.m_effect && m_shader == o.m_shader;
}
