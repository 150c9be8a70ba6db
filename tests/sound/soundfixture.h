// The sound tests' stage: a virtual file system over a temporary directory holding files of our own
// Ogg writer, a real script state, the frame clock and the process time held still, and g_sounds
// brought up on no device or on a loopback device whose output the test renders by hand.
#pragma once

#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/threadpool.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "resources/scriptloader.h"
#include "script/luainterface.h"
#include "sound/soundmanager.h"
#include "support/fixedtime.h"
#include "support/logmark.h"
#include "support/luarun.h"
#include "support/manualclock.h"
#include "support/oggwriter.h"

namespace soundtest {

inline constexpr int kRenderRate = 44'100;

// A device without a backend: samples are mixed only when the test asks for them.
struct Loopback
{
    static LPALCLOOPBACKOPENDEVICESOFT openDevice()
    {
        return reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    }
    static LPALCRENDERSAMPLESSOFT renderSamples()
    {
        return reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    }
    static SoundManager::DeviceOpening open()
    {
        const auto opener = openDevice();
        if (!opener)
            return {};
        return {opener(nullptr),
                {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY,
                 kRenderRate, 0}};
    }
};

class SoundFixture : public ::testing::Test
{
protected:
    // Device tests say so; the others keep the default device, which no backend opens.
    explicit SoundFixture(bool loopback = false) : m_loopback(loopback) {}

    void SetUp() override
    {
        g_resources.init(nullptr);
        ASSERT_TRUE(g_resources.addSearchPath(m_tmp.path().string()));
        g_lua.init();
        ScriptLoader::install();
        m_initLog = LogMark();
        if (m_loopback) {
            ASSERT_TRUE(Loopback::openDevice()) << "OpenAL Soft has no loopback devices";
            g_sounds.init(&Loopback::open);
            ASSERT_TRUE(g_sounds.isAudioEnabled()) << "the loopback device did not open";
        } else {
            g_sounds.init();
        }
        // The poll's first run: it remembers the frame clock's time from here.
        m_clock.advance(SoundManager::kPollInterval);
        g_sounds.poll();
    }

    void TearDown() override
    {
        // As at shut-down: the pool finishes first, so no load is still running.
        g_threadPool.terminate();
        g_sounds.terminate();
        g_lua.terminate();
        g_resources.terminate();
    }

    // A tone file below the mounted directory, by its virtual name without the leading "/".
    void writeTone(const std::string& name, int channels, long samples, double amplitude = 0.5)
    {
        m_tmp.write(name, testogg::encode({channels, 44'100, samples, 440.0, amplitude}));
    }
    void writeFile(const std::string& name, const std::string& bytes) { m_tmp.write(name, bytes); }
    void removeFile(const std::string& name) { std::filesystem::remove(m_tmp / name); }

    // One poll at the next interval of the frame clock.
    void step()
    {
        m_clock.advance(SoundManager::kPollInterval);
        g_sounds.poll();
    }

    // Polls until no stream waits for its file; false when the loads take unreasonably long.
    bool pollUntilLoaded()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (g_sounds.getPendingStreamCount() > 0) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            step();
        }
        return true;
    }

    // Mixes frames of the loopback device's stereo float output: this is what moves sources on.
    std::vector<float> render(int frames)
    {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        Loopback::renderSamples()(g_sounds.getDevice(), out.data(), frames);
        return out;
    }

    // How many sources the device gives out at once.
    static int deviceSourceLimit()
    {
        ALCint mono = 0, stereo = 0;
        alcGetIntegerv(g_sounds.getDevice(), ALC_MONO_SOURCES, 1, &mono);
        alcGetIntegerv(g_sounds.getDevice(), ALC_STEREO_SOURCES, 1, &stereo);
        return mono + stereo;
    }

    static ALint sourceInt(const SoundSourcePtr& source, ALenum what)
    {
        ALint value = -1;
        alGetSourcei(source->getSourceId(), what, &value);
        return value;
    }
    static float sourceFloat(const SoundSourcePtr& source, ALenum what)
    {
        ALfloat value = -1;
        alGetSourcef(source->getSourceId(), what, &value);
        return value;
    }

    TempDir m_tmp;
    ManualClock m_clock;
    FixedTime m_time{1'700'000'000, 1'000'000};
    LogMark m_initLog;
    bool m_loopback;
};

class LoopbackFixture : public SoundFixture
{
protected:
    LoopbackFixture() : SoundFixture(true) {}
};

} // namespace soundtest
