// One EFX reverb: an effect loaded with a named preset and the auxiliary slot that holds it, which
// sources send to. The EFX entry points are looked up at run time.
#pragma once

#include <cstdint>
#include <string>

#include <AL/alc.h>

#include "core/luaobject.h"

// Made and configured on the logic thread with the manager's context current; destroyed where its
// last holder lets go (the main thread when the script state closes at shut-down).
class SoundEffect : public LuaObject
{
public:
    explicit SoundEffect(ALCdevice* device);
    ~SoundEffect() override;
    SoundEffect(const SoundEffect&) = delete;
    SoundEffect& operator=(const SoundEffect&) = delete;

    // An unknown name logs "Failed to find preset: ..." and changes nothing.
    void setPreset(const std::string& presetName);

    // 0 when no slot could be made.
    uint32_t getEffectSlot() const { return m_effectSlot; }
    uint32_t getEffect() const { return m_effect; }

    // Whether the current context offers the EAX reverb: false without one.
    static bool isEaxReverbAvailable();

private:
    ALCdevice* m_device;
    uint32_t m_effectSlot = 0;
    uint32_t m_effect = 0;
};
