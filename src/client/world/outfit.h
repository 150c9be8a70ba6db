// A creature's look: thing category and type, the four colour indices with the colours they give,
// addons, mount, familiar, wings, aura, effect and shader; and the outfit colour of an index.
#pragma once

#include <cstdint>
#include <string>

#include "client/things/thingattr.h"
#include "core/color.h"

// The colour of an outfit colour index (7 rows of 19: a grey, then 18 hues); indices of 133 or more
// and negative ones give white, like index 0.
Color getOutfitColor(int index);

// A plain value, any thread. The colours always follow from the indices: a setter that changes an
// index recomputes its colour.
class Outfit
{
public:
    static constexpr int kColorCount = 133;

    bool operator==(const Outfit& other) const;
    bool operator!=(const Outfit& other) const { return !(*this == other); }

    ThingCategory getCategory() const { return m_category; }
    void setCategory(ThingCategory category) { m_category = category; }
    // 1 while the outfit is a transformation applied by an attached effect; equality ignores it.
    uint8_t getTemporary() const { return m_temp; }
    void setTemporary(uint8_t temporary) { m_temp = temporary; }

    uint16_t getId() const { return m_type; }
    void setId(uint16_t type) { m_type = type; }
    uint16_t getAuxId() const { return m_auxType; }
    void setAuxId(uint16_t auxType) { m_auxType = auxType; }
    uint16_t getMount() const { return m_mount; }
    void setMount(uint16_t mount) { m_mount = mount; }
    uint16_t getFamiliar() const { return m_familiar; }
    void setFamiliar(uint16_t familiar) { m_familiar = familiar; }
    uint16_t getWing() const { return m_wings; }
    void setWing(uint16_t wings) { m_wings = wings; }
    uint16_t getAura() const { return m_aura; }
    void setAura(uint16_t aura) { m_aura = aura; }
    uint16_t getEffect() const { return m_effect; }
    void setEffect(uint16_t effect) { m_effect = effect; }
    const std::string& getShader() const { return m_shader; }
    void setShader(std::string shader) { m_shader = std::move(shader); }

    uint8_t getHead() const { return m_head; }
    uint8_t getBody() const { return m_body; }
    uint8_t getLegs() const { return m_legs; }
    uint8_t getFeet() const { return m_feet; }
    void setHead(uint8_t head) { setPart(m_head, m_headColor, head); }
    void setBody(uint8_t body) { setPart(m_body, m_bodyColor, body); }
    void setLegs(uint8_t legs) { setPart(m_legs, m_legsColor, legs); }
    void setFeet(uint8_t feet) { setPart(m_feet, m_feetColor, feet); }
    uint8_t getAddons() const { return m_addons; }
    void setAddons(uint8_t addons) { m_addons = addons; }

    const Color& getHeadColor() const { return m_headColor; }
    const Color& getBodyColor() const { return m_bodyColor; }
    const Color& getLegsColor() const { return m_legsColor; }
    const Color& getFeetColor() const { return m_feetColor; }

private:
    static void setPart(uint8_t& index, Color& color, uint8_t value)
    {
        if (index == value)
            return;
        index = value;
        color = getOutfitColor(value);
    }

    ThingCategory m_category = ThingInvalidCategory;
    uint8_t m_temp = 0;
    uint16_t m_type = 0;
    uint16_t m_auxType = 0;
    uint16_t m_mount = 0;
    uint16_t m_familiar = 0;
    uint16_t m_wings = 0;
    uint16_t m_aura = 0;
    uint16_t m_effect = 0;
    std::string m_shader;
    uint8_t m_head = 0;
    uint8_t m_body = 0;
    uint8_t m_legs = 0;
    uint8_t m_feet = 0;
    uint8_t m_addons = 0;
    Color m_headColor = Color::white;
    Color m_bodyColor = Color::white;
    Color m_legsColor = Color::white;
    Color m_feetColor = Color::white;
};
