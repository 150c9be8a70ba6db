// A numbered lane on which one sound plays at a time: played at once, or from a shuffled playlist
// that turns like a ring as the sound poll finds the lane idle.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "core/luaobject.h"
#include "sound/soundsource.h"

class SoundChannel;
using SoundChannelPtr = std::shared_ptr<SoundChannel>;

// One queued file; the name is already completed and resolved.
struct ChannelQueueEntry
{
    std::string filename;
    float fadeTime = 0;
    float gain = 1.0f;
    float pitch = 0;
};

// Logic thread only (script calls and the sound poll).
class SoundChannel : public LuaObject
{
public:
    explicit SoundChannel(int id) : m_id(id) {}

    // Replaces what the lane plays; empty when the lane may not play. A gain of 0 means 1.0 before the
    // lane's gain multiplies it.
    SoundSourcePtr play(const std::string& filename, float fadeTime = 0, float gain = 0, float pitch = 0);
    // Adds to the playlist and reshuffles it; the next poll starts it.
    void enqueue(const std::string& filename, float fadeTime = 0, float gain = 0, float pitch = 0);
    // Empties the playlist; the current sound fades out over fadeTime, or stops at once for 0.
    void stop(float fadeTime = 0);
    void update();

    void enable() { setEnabled(true); }
    void disable() { setEnabled(false); }
    void setEnabled(bool enable);
    bool isEnabled() const { return m_enabled; }
    void setGain(float gain);
    float getGain() const { return m_gain; }
    int getId() const { return m_id; }

    const std::deque<ChannelQueueEntry>& getQueue() const { return m_queue; }
    const SoundSourcePtr& getCurrentSource() const { return m_currentSource; }

private:
    // The manager has its device, context and switch on, and so does the lane.
    bool mayPlay() const;
    SoundSourcePtr playEntry(const std::string& filename, float fadeTime, float gain, float pitch);

    std::deque<ChannelQueueEntry> m_queue;
    SoundSourcePtr m_currentSource;
    bool m_enabled = true;
    int m_id;
    float m_gain = 1.0f;
};
