/*
 * Owns the OpenAL device and context and takes a sound from its file name to a playing source that
 * is dropped when it ends. A play request resolves the name, then uses either a cached buffer or a
 * stream whose file a pool worker opens. The poll hands opened files to their streams, advances
 * and removes sources, and then lets the channels start their next sound. Playing, stopping,
 * preloading and polling first make the manager's context current, and nothing plays until init
 * has produced both a device and a context.
 */
#include "sound/soundmanager.h"

#include <chrono>
#include <exception>
#include <limits>

#include <AL/al.h>

#include "core/clock.h"
#include "core/logger.h"
#include "core/threadpool.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "sound/alerrors.h"
#include "sound/oggsoundfile.h"

SoundManager g_sounds;

namespace {

std::string deviceErrorText(ALCdevice* device)
{
    // Reading the error also clears it, so one failure can be asked about once.
    const ALCchar* text = alcGetString(device, alcGetError(device));
    return text ? text : "";
}

} // namespace

std::string SoundManager::resolveSoundPath(const std::string& filename)
{
    return g_resources.resolvePath(ResourceManager::guessFilePath(filename, "ogg"));
}

void SoundManager::init()
{
    init([] { return DeviceOpening{alcOpenDevice(nullptr), {}}; });
}

void SoundManager::init(const DeviceOpener& opener)
{
    DeviceOpening opening = opener();
    m_device = opening.device;
    if (!m_device) {
        g_logger.error("Unable to open audio device");
        return;
    }
    if (!opening.contextAttributes.empty() && opening.contextAttributes.back() != 0)
        opening.contextAttributes.push_back(0);
    // An empty list is passed as null, which asks for the default attributes.
    m_context = alcCreateContext(m_device, opening.contextAttributes.empty() ? nullptr : opening.contextAttributes.data());
    // The device stays open for terminate to close; with no context isAudioEnabled is false, so
    // play requests are refused.
    if (!m_context) {
        g_logger.error("unable to create audio context: {}", deviceErrorText(m_device));
        return;
    }
    if (alcMakeContextCurrent(m_context) != ALC_TRUE)
        g_logger.error("unable to make context current: {}", deviceErrorText(m_device));
}

void SoundManager::makeContextCurrent() const
{
    if (m_context)
        alcMakeContextCurrent(m_context);
}

void SoundManager::terminate()
{
    // The destructors run by the clears below delete OpenAL objects in the current context, so it
    // has to be current first and may be destroyed only after them.
    makeContextCurrent();
    // The application drains the thread pool before this: every load has finished, and one that has
    // not is dropped rather than waited for (its task keeps its own result).
    m_streamFiles.clear();
    m_sources.clear();
    m_buffers.clear();
    m_channels.clear();
    m_catalog.clear();
    m_audioEnabled = false;
    // A context must not be current when it is destroyed, and a device can be closed only once its
    // contexts are gone.
    alcMakeContextCurrent(nullptr);
    if (m_context) {
        alcDestroyContext(m_context);
        m_context = nullptr;
    }
    if (m_device) {
        alcCloseDevice(m_device);
        m_device = nullptr;
    }
    m_lastPoll = 0;
    m_removedSinceCollection = 0;
    // A later init (tests bring the service up again) starts with the switch on.
    m_audioEnabled = true;
}

void SoundManager::preload(const std::string& filename)
{
    const std::string path = resolveSoundPath(filename);
    if (m_buffers.contains(path))
        return;
    makeContextCurrent();
    const SoundFilePtr file = OggSoundFile::open(path);
    // A size of -1 means unknown, so no buffer could be sized for it. One second of 16-bit mono at
    // 44100 Hz is 88,200 bytes and fits the limit; the same second in stereo is 176,400 and does
    // not. Either refusal is silent, and the file still plays as a stream.
    if (!file || file->getSize() < 0 || file->getSize() > kMaxCachedSoundSize)
        return;

    const auto buffer = std::make_shared<SoundBuffer>();
    const int format = file->getSampleFormat();
    if (format == SoundFile::kFormatUndetermined) {
        g_logger.error("Unable to determine sample format for '{}'", file->getName());
        return;
    }
    std::vector<char> samples(static_cast<size_t>(file->getSize()));
    if (file->read(samples.data(), file->getSize()) == 0) {
        g_logger.error("Unable to fill audio buffer data for '{}'", file->getName());
        return;
    }
    al::clearError();
    alBufferData(buffer->getBufferId(), format, samples.data(), static_cast<ALsizei>(samples.size()), file->getRate());
    if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
        g_logger.error("Unable to fill audio buffer data: {}", al::errorText(error));
        return;
    }
    // Entered only after the upload succeeded: a failed file leaves no entry, and another preload
    // tries it again.
    m_buffers[path] = buffer;
}

SoundSourcePtr SoundManager::play(const std::string& filename, float fadeTime, float gain, float pitch)
{
    return playAtGain(filename, fadeTime, gain == 0 ? 1.0f : gain, pitch);
}

SoundSourcePtr SoundManager::playAtGain(const std::string& filename, float fadeTime, float gain, float pitch)
{
    // Without a context a source plays for ever to the poll and would never leave the list.
    if (!isAudioEnabled())
        return nullptr;
    makeContextCurrent();
    const std::string path = resolveSoundPath(filename);
    bool noFreeSource = false;
    const SoundSourcePtr source = createSoundSource(path, noFreeSource);
    if (!source) {
        if (noFreeSource)
            g_logger.warning("Unable to play '{}': the audio device has no free source", path);
        else
            g_logger.error("Unable to play '{}'", path);
        return nullptr;
    }
    source->setName(path);
    source->setRelative(true);
    // The gain is set before the fade, because setFading takes the current gain as its target and
    // then drops the source to 0. Starting comes last, so a faded sound does not begin at full
    // gain.
    source->setGain(gain);
    source->setPitch(pitch == 0 ? 1.0f : pitch);
    if (fadeTime > 0)
        source->setFading(SoundSource::FadeIn, fadeTime);
    source->play();
    m_sources.push_back(source);
    return source;
}

// Uses the cache but never fills it: a short file that was not preloaded is streamed on each play.
// An exception ends here as an empty result with noFreeSource still false, which playAtGain logs
// as an error.
SoundSourcePtr SoundManager::createSoundSource(const std::string& name, bool& noFreeSource)
{
    noFreeSource = false;
    try {
        const std::string path = resolveSoundPath(name);
        if (const auto it = m_buffers.find(path); it != m_buffers.end()) {
            auto source = std::make_shared<SoundSource>();
            // Past the device's limit OpenAL names no source: one without a name answers every query
            // as playing and would stay in the list, holding its buffer, for the rest of the run.
            if (source->getSourceId() == 0) {
                noFreeSource = true;
                return nullptr;
            }
            source->setBuffer(it->second);
            return source;
        }
        auto source = std::make_shared<StreamSoundSource>();
        // Refused before its file is loaded, so nothing is read or kept for it.
        if (source->getSourceId() == 0) {
            noFreeSource = true;
            return nullptr;
        }
        // The task holds a copy of the path and neither the source nor the manager, so dropping
        // the map entry does not disturb it. An exception becomes a null file, on which
        // attachLoadedFiles stops the source.
        std::shared_future<SoundFilePtr> file = g_threadPool.submit([path]() -> SoundFilePtr {
            try {
                return OggSoundFile::open(path);
            } catch (const std::exception& e) {
                g_logger.error("{}", e.what());
                return nullptr;
            }
        });
        m_streamFiles[source] = std::move(file);
        return source;
    } catch (const std::exception& e) {
        g_logger.error("Failed to load sound source: '{}'", e.what());
        return nullptr;
    }
}

SoundChannelPtr SoundManager::getChannel(int channel)
{
    makeContextCurrent();
    // The lookup inserts an empty pointer for a new number, filled just below. A channel then
    // stays until terminate, so its gain, switch and playlist last between calls.
    SoundChannelPtr& slot = m_channels[channel];
    if (!slot)
        slot = std::make_shared<SoundChannel>(channel);
    return slot;
}

void SoundManager::stopAll()
{
    makeContextCurrent();
    for (const SoundSourcePtr& source : m_sources)
        source->stop();
    // Stopping the sources alone would not silence the lanes: their playlists would start the next
    // entry at the following poll. stop(0) empties them as well.
    for (const auto& [id, channel] : m_channels)
        channel->stop(0);
}

void SoundManager::setAudioEnabled(bool enable)
{
    if (enable == m_audioEnabled)
        return;
    // Switching on restarts nothing by itself. Switching off stops the sources but keeps the
    // playlists, so idle lanes go on with their next entry at a poll after the switch is back on.
    m_audioEnabled = enable;
    if (enable)
        return;
    makeContextCurrent();
    for (const SoundSourcePtr& source : m_sources)
        source->stop();
}

void SoundManager::disableAudio()
{
    if (m_audioEnabled)
        setAudioEnabled(false);
}

void SoundManager::setPosition(const Point& pos)
{
    alListener3f(AL_POSITION, static_cast<float>(pos.x), static_cast<float>(pos.y), 0);
}

SoundEffectPtr SoundManager::createSoundEffect() { return std::make_shared<SoundEffect>(m_device); }

bool SoundManager::isEaxEnabled() const { return m_context && SoundEffect::isEaxReverbAvailable(); }

void SoundManager::poll()
{
    const int64_t now = g_clock.millis();
    // With the last poll at 1000, a call at 1099 returns here and one at 1100 does the work.
    if (now - m_lastPoll < kPollInterval)
        return;
    m_lastPoll = now;

    makeContextCurrent();
    // Channels come after the sources, so a lane whose sound ended in this round can start its
    // next one in the same poll.
    attachLoadedFiles();
    updateSources();
    for (const auto& [id, channel] : m_channels)
        channel->update();
    if (m_context)
        alcProcessContext(m_context);

    // At 25 the condition asks for more than 25, so the 26th removal triggers the collection. The
    // count starts over before the collector runs.
    if (m_removedSinceCollection > kRemovalsPerCollection) {
        m_removedSinceCollection = 0;
        g_lua.collectGarbage();
    }
}

void SoundManager::attachLoadedFiles()
{
    for (auto it = m_streamFiles.begin(); it != m_streamFiles.end();) {
        const auto& [source, future] = *it;
        // A zero wait only asks for the state; a file still loading is looked at again in the next
        // poll, and the logic thread never blocks on it.
        if (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++it;
            continue;
        }
        SoundFilePtr file;
        try {
            file = future.get();
        } catch (const std::exception& e) {
            // The task catches what opening throws; this is only what escaped around it.
            g_logger.error("Failed to load sound source: '{}'", e.what());
        }
        if (file)
            source->setSoundFile(file);
        else
            source->stop();
        // The iterator moves on before its old element is erased. source and future refer into
        // that element and must not be used after this line.
        m_streamFiles.erase(it++);
    }
}

void SoundManager::updateSources()
{
    for (auto it = m_sources.begin(); it != m_sources.end();) {
        const SoundSourcePtr source = *it;
        source->update();
        if (source->isPlaying()) {
            ++it;
            continue;
        }
        // Stops at 255: 260 removals in one round would otherwise wrap to 4 and skip the
        // collection.
        if (m_removedSinceCollection < std::numeric_limits<uint8_t>::max())
            ++m_removedSinceCollection;
        it = m_sources.erase(it);
    }
}
