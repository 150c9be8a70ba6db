// The sound service g_sounds: the OpenAL device and context, the audio switch, the cache of short
// sounds decoded whole, the sources it started, the streams whose files still load on the thread
// pool, the numbered channels and the sound catalogue.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <AL/alc.h>

#include <absl/container/flat_hash_map.h>

#include "core/point.h"
#include "sound/soundbuffer.h"
#include "sound/soundcatalog.h"
#include "sound/soundchannel.h"
#include "sound/soundeffect.h"
#include "sound/soundfile.h"
#include "sound/soundsource.h"
#include "sound/streamsoundsource.h"

// init and terminate on the main thread; the poll and every other call on the logic thread. Pool
// workers only open files, whose results cross back through futures that the poll reads without
// waiting.
class SoundManager
{
public:
    // The device to play on and the attributes of its context (none for the default device).
    struct DeviceOpening
    {
        ALCdevice* device = nullptr;
        std::vector<ALCint> contextAttributes;
    };
    using DeviceOpener = std::function<DeviceOpening()>;

    static constexpr int64_t kPollInterval = 100;
    // Sounds decoding to at most this many bytes are cached whole; longer ones stream.
    static constexpr int kMaxCachedSoundSize = 100'000;
    // Removed sources after which the poll collects the script garbage they leave behind.
    static constexpr int kRemovalsPerCollection = 25;

    SoundManager() = default;
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // The default output device; failures are logged.
    void init();
    void init(const DeviceOpener& opener);
    void terminate();
    // At most once per kPollInterval of g_clock: attaches loaded files, updates and drops sources,
    // turns the channels.
    void poll();

    // Decodes a short file into the cache; exceptions of opening it reach the caller.
    void preload(const std::string& filename);
    // A new source, relative to the listener and started; empty unless audio is enabled, and empty
    // (with a warning) when the device has no source left. A gain or a pitch of 0 means 1.0.
    SoundSourcePtr play(const std::string& filename, float fadeTime = 0, float gain = 0, float pitch = 0);
    // As play, with the gain taken as given (channels multiply theirs in first).
    SoundSourcePtr playAtGain(const std::string& filename, float fadeTime, float gain, float pitch);
    SoundChannelPtr getChannel(int channel);
    // Stops every source and channel; the poll drops the stopped sources.
    void stopAll();

    void enableAudio() { setAudioEnabled(true); }
    void disableAudio();
    void setAudioEnabled(bool enable);
    // Device, context and switch.
    bool isAudioEnabled() const { return m_device && m_context && m_audioEnabled; }
    void setPosition(const Point& pos);
    SoundEffectPtr createSoundEffect();
    bool isEaxEnabled() const;

    bool loadClientFiles(const std::string& directory) { return m_catalog.load(directory); }
    std::string getAudioFileNameById(uint32_t id) const { return m_catalog.getFileName(id); }

    // A sound file name completed with "ogg" and resolved: the cache key.
    static std::string resolveSoundPath(const std::string& filename);

    ALCdevice* getDevice() const { return m_device; }
    ALCcontext* getContext() const { return m_context; }
    const std::vector<SoundSourcePtr>& getSources() const { return m_sources; }
    std::size_t getPendingStreamCount() const { return m_streamFiles.size(); }
    bool isCached(const std::string& resolvedPath) const { return m_buffers.contains(resolvedPath); }
    const SoundCatalog& getCatalog() const { return m_catalog; }

private:
    // Empty on failure; noFreeSource tells when the device had no source left to give.
    SoundSourcePtr createSoundSource(const std::string& name, bool& noFreeSource);
    void makeContextCurrent() const;
    void attachLoadedFiles();
    void updateSources();

    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    absl::flat_hash_map<StreamSoundSourcePtr, std::shared_future<SoundFilePtr>> m_streamFiles;
    absl::flat_hash_map<std::string, SoundBufferPtr> m_buffers;
    absl::flat_hash_map<int, SoundChannelPtr> m_channels;
    SoundCatalog m_catalog;
    std::vector<SoundSourcePtr> m_sources;
    bool m_audioEnabled = true;
    int64_t m_lastPoll = 0;
    // Saturating: a burst of removals must not wrap below the collection threshold.
    uint8_t m_removedSinceCollection = 0;
};

extern SoundManager g_sounds;
