// A playing sound: one OpenAL source with the gain it was given, a linear fade driven by the sound
// poll, an optional reverb send and a name. This base plays one whole cached buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/luaobject.h"
#include "core/point.h"
#include "sound/soundbuffer.h"

class SoundEffect;
class SoundSource;
using SoundSourcePtr = std::shared_ptr<SoundSource>;
using SoundEffectPtr = std::shared_ptr<SoundEffect>;

// Logic thread (script calls and the sound poll) with the manager's context current; the last
// sources are destroyed on the main thread at shut-down, after the logic loop has ended.
class SoundSource : public LuaObject
{
public:
    // A fixed underlying type: scripts may pass any number, which must stay a valid value.
    enum FadeState : int
    {
        FadeNone = 0,
        FadeIn = 1,
        FadeOut = 2,
    };

    // A source stands 128 units from its listener before it fades with distance.
    static constexpr float kReferenceDistance = 128.0f;

    SoundSource();
    ~SoundSource() override;
    SoundSource(const SoundSource&) = delete;
    SoundSource& operator=(const SoundSource&) = delete;

    virtual void play();
    virtual void stop();
    // Not stopped: a source that was never started (or has no context to ask) counts as playing.
    virtual bool isBuffering();
    virtual bool isPlaying() { return isBuffering(); }
    virtual void setLooping(bool looping);
    virtual void setRelative(bool relative);
    virtual void setReferenceDistance(float distance);
    virtual void setGain(float gain);
    virtual void setPitch(float pitch);
    virtual void setPosition(const Point& pos);
    virtual void setVelocity(const Point& velocity);
    virtual void setRolloff(float rolloff);
    // A state outside FadeState changes nothing; a fade time that is not a positive finite number
    // ends the fade at the next step.
    virtual void setFading(FadeState state, float fadeTime);
    // An empty effect changes nothing; only the effect's slot is kept.
    virtual void setEffect(const SoundEffectPtr& effect);
    virtual void removeEffect();
    // One fade step.
    virtual void update();

    void setName(const std::string& name) { m_name = name; }
    const std::string& getName() const { return m_name; }
    // Holds the cached buffer and attaches it to the source.
    void setBuffer(const SoundBufferPtr& buffer);

    float getGain() const { return m_gain; }
    FadeState getFadeState() const { return m_fadeState; }
    uint32_t getSourceId() const { return m_sourceId; }
    uint32_t getEffectSlot() const { return m_effectSlot; }

protected:
    // Seconds since process start, from the settable time source.
    static float now();
    void updateFade();
    // alSourceStop and the release of a held buffer, without what a subclass adds.
    void stopSource();
    int sourceState() const;

    float m_fadeStartTime = 0;
    float m_fadeTime = 0;
    float m_fadeGain = 0;
    float m_gain = 1.0f;
    uint32_t m_effectSlot = 0;
    FadeState m_fadeState = FadeNone;
    uint32_t m_sourceId = 0;
    std::string m_name;
    SoundBufferPtr m_buffer;
};
