/*
 * Wraps one OpenAL source: its settings, the buffer it plays, its gain fades and its send to a
 * reverb slot. Setters pass straight to OpenAL, and the gain is also remembered because fades are
 * computed from it. setFading only records a fade; update, called from the sound poll, moves it
 * on, and a finished fade out stops the source. Stopping also gives up the buffer.
 */
#include "sound/soundsource.h"

#include <algorithm>
#include <cmath>

#include <AL/al.h>
#include <AL/efx.h>

#include "core/logger.h"
#include "core/walltime.h"
#include "sound/alerrors.h"
#include "sound/soundeffect.h"

namespace {

bool isUsableFadeTime(float seconds) { return std::isfinite(seconds) && seconds > 0; }

} // namespace

SoundSource::SoundSource()
{
    ALuint id = 0;
    // On failure the name stays 0, which SoundManager reads as the device having no source left.
    alGenSources(1, &id);
    m_sourceId = id;
    if (m_sourceId != 0)
        alSourcef(m_sourceId, AL_REFERENCE_DISTANCE, kReferenceDistance);
}

SoundSource::~SoundSource()
{
    // Ends the send while the source still exists, so that the slot is no longer in use by it.
    if (m_effectSlot != 0)
        removeEffect();
    if (m_sourceId != 0) {
        stopSource();
        const ALuint id = m_sourceId;
        alDeleteSources(1, &id);
    }
    m_buffer.reset();
}

float SoundSource::now() { return static_cast<float>(stdext::processMillis()) * 0.001f; }

void SoundSource::play() { alSourcePlay(m_sourceId); }

void SoundSource::stop() { stopSource(); }

void SoundSource::stopSource()
{
    // The order matters: OpenAL does not let a playing source change its buffer, and a buffer
    // cannot be deleted while a source holds it. Afterwards the source has nothing to play until
    // setBuffer is called again.
    alSourceStop(m_sourceId);
    if (m_buffer) {
        alSourcei(m_sourceId, AL_BUFFER, 0);
        m_buffer.reset();
    }
}

int SoundSource::sourceState() const
{
    // OpenAL leaves the value alone when it cannot answer (no context).
    ALint state = AL_PLAYING;
    alGetSourcei(m_sourceId, AL_SOURCE_STATE, &state);
    return state;
}

// Anything but AL_STOPPED counts, so a source that is paused or has not started yet also answers
// true.
bool SoundSource::isBuffering() { return sourceState() != AL_STOPPED; }

void SoundSource::setLooping(bool looping) { alSourcei(m_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE); }

void SoundSource::setRelative(bool relative)
{
    alSourcei(m_sourceId, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
}

void SoundSource::setReferenceDistance(float distance) { alSourcef(m_sourceId, AL_REFERENCE_DISTANCE, distance); }

void SoundSource::setGain(float gain)
{
    alSourcef(m_sourceId, AL_GAIN, gain);
    m_gain = gain;
}

void SoundSource::setPitch(float pitch) { alSourcef(m_sourceId, AL_PITCH, pitch); }

void SoundSource::setPosition(const Point& pos)
{
    alSource3f(m_sourceId, AL_POSITION, static_cast<float>(pos.x), static_cast<float>(pos.y), 0);
}

void SoundSource::setVelocity(const Point& velocity)
{
    alSource3f(m_sourceId, AL_VELOCITY, static_cast<float>(velocity.x), static_cast<float>(velocity.y), 0);
}

void SoundSource::setRolloff(float rolloff) { alSourcef(m_sourceId, AL_ROLLOFF_FACTOR, rolloff); }

void SoundSource::setBuffer(const SoundBufferPtr& buffer)
{
    m_buffer = buffer;
    alSourcei(m_sourceId, AL_BUFFER, buffer ? static_cast<ALint>(buffer->getBufferId()) : 0);
}

void SoundSource::setFading(FadeState state, float fadeTime)
{
    if (state != FadeNone && state != FadeIn && state != FadeOut)
        return;
    // The start may be dated back. If a 2 s fade in is 0.5 s old, elapsed is 0.25; a 4 s fade out
    // then starts 0.75 * 4 = 3 s in the past and has 1 s left.
    float time = now();
    if (m_fadeState != FadeNone && isUsableFadeTime(fadeTime)) {
        // A fade started during another one picks up where that one is, as far as its share of the
        // new length goes.
        float elapsed = isUsableFadeTime(m_fadeTime) ? (time - m_fadeStartTime) / m_fadeTime : 1.0f;
        elapsed = std::clamp(elapsed, 0.0f, 1.0f);
        if (m_fadeState == FadeIn)
            time -= (1.0f - elapsed) * fadeTime;
        else if (m_fadeState == FadeOut)
            time -= elapsed * fadeTime;
    }
    m_fadeStartTime = time;
    // Must be read before the setGain(0) below, which overwrites m_gain.
    m_fadeGain = m_gain;
    m_fadeTime = fadeTime;
    m_fadeState = state;
    if (state == FadeIn)
        setGain(0);
}

void SoundSource::updateFade()
{
    if (m_fadeState == FadeNone)
        return;
    const float elapsed = now() - m_fadeStartTime;
    // A fade without a usable length is over at its first step: a NaN would never reach its end.
    const bool done = !isUsableFadeTime(m_fadeTime) || !(elapsed < m_fadeTime);
    if (m_fadeState == FadeIn) {
        if (done) {
            setGain(m_fadeGain);
            m_fadeState = FadeNone;
        } else {
            // A 2 s fade in to 0.8 stands at 0.5 / 2 * 0.8 = 0.2 after half a second; a fade out
            // from 0.8 stands at 0.6 by then.
            setGain(elapsed / m_fadeTime * m_fadeGain);
        }
    } else if (m_fadeState == FadeOut) {
        if (done) {
            // Puts back the gain from before the fade, so the stopped source is not left at its
            // last faint step.
            setGain(m_fadeGain);
            m_fadeState = FadeNone;
            stop();
        } else {
            setGain((m_fadeTime - elapsed) / m_fadeTime * m_fadeGain);
        }
    }
}

// Runs once per working poll, so at an interval of 100 ms a 1 s fade moves in about ten steps.
void SoundSource::update() { updateFade(); }

void SoundSource::setEffect(const SoundEffectPtr& effect)
{
    if (!effect || m_sourceId == 0)
        return;
    // Keeps the slot number and not the effect, so the source does not prolong the effect's life.
    // An effect without a slot gives 0, which connects the send to nothing.
    m_effectSlot = effect->getEffectSlot();
    al::clearError();
    alSource3i(m_sourceId, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(m_effectSlot), 0, AL_FILTER_NULL);
    if (const ALenum error = alGetError(); error != AL_NO_ERROR)
        g_logger.error("Failed to set effect on source: {}", al::errorText(error));
}

void SoundSource::removeEffect()
{
    if (m_effectSlot == 0)
        return;
    // Cleared before the OpenAL call, so a failing removal is logged once and not tried again by
    // the destructor.
    m_effectSlot = 0;
    if (m_sourceId == 0)
        return;
    al::clearError();
    alSource3i(m_sourceId, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, 0, AL_FILTER_NULL);
    if (const ALenum error = alGetError(); error != AL_NO_ERROR)
        g_logger.error("Failed to remove effect on source: {}", al::errorText(error));
}
