/*
 * Runs one lane of sound on top of g_sounds: a direct request replaces the current sound, while
 * queued files wait until update, called from the sound poll, finds the lane idle. Both ways go
 * through playEntry, which checks the switches and multiplies in the lane's gain.
 */
#include "sound/soundchannel.h"

#include <algorithm>
#include <random>

#include "resources/resourcemanager.h"
#include "sound/soundmanager.h"

bool SoundChannel::mayPlay() const { return g_sounds.isAudioEnabled() && m_enabled; }

SoundSourcePtr SoundChannel::play(const std::string& filename, float fadeTime, float gain, float pitch)
{
    return playEntry(filename, fadeTime, gain == 0 ? 1.0f : gain, pitch);
}

SoundSourcePtr SoundChannel::playEntry(const std::string& filename, float fadeTime, float gain, float pitch)
{
    if (!mayPlay())
        return nullptr;
    if (m_currentSource)
        m_currentSource->stop();
    // The product is the gain to play at: a lane turned down to 0 stays silent.
    m_currentSource = g_sounds.playAtGain(filename, fadeTime, gain * m_gain, pitch);
    return m_currentSource;
}

void SoundChannel::enqueue(const std::string& filename, float fadeTime, float gain, float pitch)
{
    m_queue.push_back({SoundManager::resolveSoundPath(filename), fadeTime, gain == 0 ? 1.0f : gain, pitch});
    std::random_device device;
    std::mt19937 generator(device());
    std::shuffle(m_queue.begin(), m_queue.end(), generator);
}

void SoundChannel::update()
{
    if (m_currentSource && !m_currentSource->isPlaying())
        m_currentSource.reset();
    if (m_currentSource || m_queue.empty() || !mayPlay())
        return;
    // Copied because pop_front destroys the front entry. It goes to the back before it plays, so
    // A, B, C becomes B, C, A, and a lone entry repeats until stop empties the list.
    const ChannelQueueEntry entry = m_queue.front();
    m_queue.pop_front();
    m_queue.push_back(entry);
    playEntry(entry.filename, entry.fadeTime, entry.gain, entry.pitch);
}

void SoundChannel::stop(float fadeTime)
{
    m_queue.clear();
    if (!m_currentSource)
        return;
    if (fadeTime > 0) {
        // The source stays current while it fades; update lets go of it once it no longer plays.
        m_currentSource->setFading(SoundSource::FadeOut, fadeTime);
    } else {
        m_currentSource->stop();
        m_currentSource.reset();
    }
}

void SoundChannel::setEnabled(bool enable)
{
    if (enable == m_enabled)
        return;
    if (enable) {
        m_enabled = true;
        // Starts the next queued entry now instead of at the next poll.
        update();
        return;
    }
    m_enabled = false;
    if (m_currentSource) {
        m_currentSource->stop();
        m_currentSource.reset();
    }
}

void SoundChannel::setGain(float gain)
{
    if (m_currentSource)
        m_currentSource->setGain(gain);
    m_gain = gain;
}
