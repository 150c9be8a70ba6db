// Fixture for the sound bindings: the framework's registration, sound files of our own Ogg writer in
// a mounted directory, and g_sounds on no device at all or on a loopback device.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "script/bindings/bindingstest.h"
#include "sound/soundfixture.h"

namespace soundbindingstest {

using soundtest::Loopback;

// A source that records what reaches its virtual operations, pushed to scripts as a SoundSource.
class RecordingSource : public SoundSource
{
public:
    void setFading(FadeState state, float fadeTime) override
    {
        calls.push_back("fading " + std::to_string(static_cast<int>(state)) + " " + std::to_string(fadeTime));
    }
    void setPosition(const Point& pos) override
    {
        calls.push_back("position " + std::to_string(pos.x) + " " + std::to_string(pos.y));
    }
    void stop() override { calls.push_back("stop"); }

    std::vector<std::string> calls;
};

class SoundBindingsTest : public BindingsTest
{
protected:
    explicit SoundBindingsTest(bool loopback = false) : m_loopback(loopback) {}

    void SetUp() override
    {
        BindingsTest::SetUp();
        g_resources.init(nullptr);
        ASSERT_TRUE(g_resources.addSearchPath(m_tmp.path().string()));
        if (m_loopback) {
            ASSERT_TRUE(Loopback::openDevice()) << "OpenAL Soft has no loopback devices";
            g_sounds.init(&Loopback::open);
            ASSERT_TRUE(g_sounds.isAudioEnabled()) << "the loopback device did not open";
        } else {
            // No device whatever backend the environment names.
            g_sounds.init([] { return SoundManager::DeviceOpening{}; });
        }
        m_clock.advance(SoundManager::kPollInterval);
        g_sounds.poll();
        m_tmp.write("tone.ogg", testogg::encode({1, 44'100, 1000, 440.0, 0.5}));
        // Decoded whole up front, so a source plays as soon as it is made.
        if (m_loopback)
            g_sounds.preload("tone");
    }

    void TearDown() override
    {
        run("collectgarbage()");
        g_threadPool.terminate();
        g_sounds.terminate();
        BindingsTest::TearDown();
        g_resources.terminate();
    }

    void step()
    {
        m_clock.advance(SoundManager::kPollInterval);
        g_sounds.poll();
    }

    template<class T>
    std::shared_ptr<T> global(const std::string& name)
    {
        g_lua.getGlobal(name);
        return g_lua.popValue<std::shared_ptr<T>>();
    }

    static ALint sourceState(const SoundSourcePtr& source)
    {
        ALint state = 0;
        alGetSourcei(source->getSourceId(), AL_SOURCE_STATE, &state);
        return state;
    }

    TempDir m_tmp;
    ManualClock m_clock;
    FixedTime m_time{1'700'000'000, 1'000'000};
    bool m_loopback;
};

class LoopbackSoundBindingsTest : public SoundBindingsTest
{
protected:
    LoopbackSoundBindingsTest() : SoundBindingsTest(true) {}
};

} // namespace soundbindingstest
