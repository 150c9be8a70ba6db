// g_sounds and the sound classes from a script: the arguments the bindings hand over, the audio switch
// and the channel switch as scripts see them, without a device and on a loopback device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/bindings/soundbindingstest.h"

namespace {

using soundbindingstest::LoopbackSoundBindingsTest;
using soundbindingstest::RecordingSource;
using soundbindingstest::SoundBindingsTest;

TEST_F(SoundBindingsTest, WithoutADeviceAudioIsNeverEnabledAndNothingPlays)
{
    run("g_sounds.setAudioEnabled(true) g_sounds.enableAudio()");
    EXPECT_FALSE(eval<bool>("g_sounds.isAudioEnabled()"));
    EXPECT_FALSE(eval<bool>("g_sounds.isEaxEnabled()"));
    EXPECT_TRUE(eval<bool>("g_sounds.play('tone') == nil"));
    run("c = g_sounds.getChannel(3)");
    EXPECT_EQ(eval<int>("c:getId()"), 3);
    EXPECT_TRUE(eval<bool>("c:play('tone') == nil"));
    EXPECT_TRUE(eval<bool>("g_sounds.getChannel(3) ~= nil"));
    EXPECT_EQ(eval<std::string>("g_sounds.getAudioFileNameById(5)"), "");
}

TEST_F(SoundBindingsTest, ChannelCallsOnNilWarnAndGiveTheirDefaults)
{
    LogCapture log;
    EXPECT_EQ(eval<double>("SoundChannel.getGain(nil)"), 0);
    EXPECT_EQ(eval<int>("SoundChannel.getId()"), 0);
    EXPECT_FALSE(eval<bool>("SoundChannel.isEnabled(nil)"));
    EXPECT_TRUE(eval<bool>("SoundChannel.play(nil, 'tone') == nil"));
    run("SoundChannel.enable(nil) SoundSource.play(g_sounds.getChannel(1))");
    EXPECT_EQ(log.count(Fw::LogWarning, luabinder::kNilObjectWarning), 6);
}

TEST_F(SoundBindingsTest, SourceArgumentsReachTheVirtualOperationsAsGiven)
{
    const auto source = std::make_shared<RecordingSource>();
    pushScriptValue(SoundSourcePtr(source));
    g_lua.setGlobal("s");
    run("s:setFading(5, 2.5) s:setPosition(nil) s:setPosition('3 4') s:setPosition({x = -1, y = 7}) s:stop()");
    EXPECT_EQ(source->calls, (std::vector<std::string>{"fading 5 2.500000", "position 0 0", "position 3 4",
                                                       "position -1 7", "stop"}));
    expectCastError("s:setPosition(true)");
    expectCastError("s:setPosition('3')");
    expectCastError("s:setFading({}, 1)");
    EXPECT_EQ(source->calls.size(), 5u) << "a refused argument reaches nothing";
}

TEST_F(SoundBindingsTest, CreateMakesASourceOfItsOwnAndTheDerivedClassesAnswerItsMethods)
{
    EXPECT_EQ(eval<std::string>("SoundSource.create():getClassName()"), "SoundSource");
    run("s = SoundSource.create() s:setName('named')");
    EXPECT_EQ(global<SoundSource>("s")->getName(), "named");
    pushScriptValue(StreamSoundSourcePtr(std::make_shared<StreamSoundSource>()));
    g_lua.setGlobal("stream");
    EXPECT_EQ(eval<std::string>("stream:getClassName()"), "StreamSoundSource");
    EXPECT_TRUE(eval<bool>("stream.setGain == SoundSource.setGain"));
    EXPECT_TRUE(eval<bool>("CombinedSoundSource.setGain == SoundSource.setGain"));
}

TEST_F(SoundBindingsTest, PlayCalledWithAColonShiftsTheFileIntoTheFadeTime)
{
    const std::string error = errorOf("g_sounds:play('tone')");
    EXPECT_NE(error.find("attempt to cast a 'string' lua value to"), std::string::npos) << error;
}

TEST_F(LoopbackSoundBindingsTest, PlayWithAFileAloneStartsAtFullGainAndPitch)
{
    run("s = g_sounds.play('tone')");
    const SoundSourcePtr source = global<SoundSource>("s");
    ASSERT_TRUE(source);
    EXPECT_EQ(sourceState(source), AL_PLAYING);
    ALfloat gain = 0, pitch = 0;
    alGetSourcef(source->getSourceId(), AL_GAIN, &gain);
    alGetSourcef(source->getSourceId(), AL_PITCH, &pitch);
    EXPECT_FLOAT_EQ(gain, 1.0f);
    EXPECT_FLOAT_EQ(pitch, 1.0f);
    EXPECT_TRUE(eval<bool>("s:isPlaying()"));
}

TEST_F(LoopbackSoundBindingsTest, DisablingStopsTheSourcesAndEnablingStartsNoneAgain)
{
    run("s = g_sounds.play('tone') s:setLooping(true) g_sounds.disableAudio()");
    const SoundSourcePtr source = global<SoundSource>("s");
    ASSERT_TRUE(source);
    EXPECT_EQ(sourceState(source), AL_STOPPED);
    EXPECT_FALSE(eval<bool>("g_sounds.isAudioEnabled()"));

    run("g_sounds.disableAudio()");
    EXPECT_FALSE(eval<bool>("g_sounds.isAudioEnabled()"));

    run("g_sounds.enableAudio()");
    EXPECT_TRUE(eval<bool>("g_sounds.isAudioEnabled()"));
    EXPECT_EQ(sourceState(source), AL_STOPPED) << "enableAudio started a stopped source";
}

TEST_F(LoopbackSoundBindingsTest, EnablingAnEnabledChannelRunsNoUpdate)
{
    run("c = g_sounds.getChannel(2) c:enqueue('tone')");
    const SoundChannelPtr channel = global<SoundChannel>("c");
    ASSERT_TRUE(channel);
    run("c:enable() c:setEnabled(true)");
    EXPECT_FALSE(channel->getCurrentSource()) << "an update ran on an enabled channel";
    run("c:disable() c:disable()");
    EXPECT_FALSE(eval<bool>("c:isEnabled()"));
    run("c:enable()");
    ASSERT_TRUE(channel->getCurrentSource()) << "enabling a disabled channel starts the queue at once";
    EXPECT_EQ(sourceState(channel->getCurrentSource()), AL_PLAYING);

    run("c:setGain(0.25)");
    EXPECT_EQ(eval<double>("c:getGain()"), 0.25);
    run("c:stop()");
    EXPECT_FALSE(channel->getCurrentSource()) << "a stop without a fade time stops at once";
}

TEST_F(LoopbackSoundBindingsTest, EffectsAndTheListenerTakeScriptValues)
{
    run("e = g_sounds.createSoundEffect() e:setPreset('no such preset')");
    EXPECT_EQ(eval<std::string>("e:getClassName()"), "SoundEffect");
    run("g_sounds.setPosition('3 4')");
    ALfloat x = 0, y = 0, z = 0;
    alGetListener3f(AL_POSITION, &x, &y, &z);
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(y, 4.0f);
    run("g_sounds.setPosition(nil)");
    alGetListener3f(AL_POSITION, &x, &y, &z);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    run("s = g_sounds.play('tone') s:setEffect(nil) s:setEffect(e) s:removeEffect()");
}

} // namespace
