// Reverb effects on a loopback device: the preset table, the values OpenAL reads back and the tail a
// reverb leaves in the rendered output.
#include <gtest/gtest.h>

#include <AL/efx.h>

#include <set>
#include <string>

#include "sound/reverbpresets.h"
#include "soundfixture.h"

namespace {

using soundtest::LoopbackFixture;

// Checks the reverb preset table as plain data, then what setPreset hands to OpenAL, then what a
// reverb does to the mixed sound. The two static readers ask OpenAL itself for an effect's
// parameters, so a value passes when it has arrived there and not just in the wrapper. tailEnergy
// plays a burst through an optional effect and measures what still sounds afterwards; a test has
// to write and preload that burst before calling it.
class SoundEffectTest : public LoopbackFixture
{
protected:
    static float effectFloat(const SoundEffectPtr& effect, ALenum what)
    {
        // EFX functions belong to an extension, so their addresses are fetched at run time instead
        // of being linked.
        const auto get = reinterpret_cast<LPALGETEFFECTF>(alGetProcAddress("alGetEffectf"));
        // Stays -1 if OpenAL rejects the query, which none of the expected values equals.
        ALfloat value = -1;
        get(effect->getEffect(), what, &value);
        return value;
    }
    static int effectInt(const SoundEffectPtr& effect, ALenum what)
    {
        const auto get = reinterpret_cast<LPALGETEFFECTI>(alGetProcAddress("alGetEffecti"));
        ALint value = -1;
        get(effect->getEffect(), what, &value);
        return value;
    }

    // The energy of the output after the sound itself has ended.
    double tailEnergy(const SoundEffectPtr& effect)
    {
        const SoundSourcePtr source = g_sounds.play("burst");
        EXPECT_TRUE(source);
        source->setEffect(effect);
        // Renders and throws away the burst and 2,000 frames more, 6,410 in all, so the direct
        // sound cannot count as tail.
        render(kBurstSamples + 2000);
        // One second of stereo output, 88,200 floats; squaring them below keeps positive and
        // negative samples from cancelling out.
        const std::vector<float> tail = render(44'100);
        double energy = 0;
        for (const float sample : tail)
            energy += static_cast<double>(sample) * sample;
        return energy;
    }

    // Mono samples, so also the length in frames: 0.1 s at 44,100 Hz.
    static constexpr int kBurstSamples = 4410;
};

TEST_F(SoundEffectTest, TheTableHoldsNinetyFiveCaseSensitiveNames)
{
    EXPECT_EQ(reverb::presetCount(), 95u);
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < reverb::presetCount(); ++i) {
        // The set drops duplicates, so a name used twice would leave it smaller than the table.
        names.insert(reverb::presetName(i));
        EXPECT_TRUE(reverb::findPreset(reverb::presetName(i))) << reverb::presetName(i);
    }
    EXPECT_EQ(names.size(), 95u) << "names repeat";
    EXPECT_FALSE(reverb::findPreset("Generic"));

    const EFXEAXREVERBPROPERTIES* generic = reverb::findPreset("generic");
    ASSERT_TRUE(generic);
    EXPECT_FLOAT_EQ(generic->flGain, 0.3162f);
    EXPECT_FLOAT_EQ(generic->flDecayTime, 1.49f);
    EXPECT_FLOAT_EQ(generic->flLateReverbGain, 1.2589f);
    EXPECT_FLOAT_EQ(generic->flAirAbsorptionGainHF, 0.9943f);
    EXPECT_EQ(generic->iDecayHFLimit, 1);
    const EFXEAXREVERBPROPERTIES* dusty = reverb::findPreset("dustyRoom");
    ASSERT_TRUE(dusty);
    EXPECT_FLOAT_EQ(dusty->flHFReference, 13046.0f);
    EXPECT_FLOAT_EQ(dusty->flLFReference, 163.3f);

    const SoundEffectPtr effect = g_sounds.createSoundEffect();
    const LogMark mark;
    effect->setPreset("Generic");
    EXPECT_EQ(mark.count(Fw::LogError, "Failed to find preset: Generic"), 1);
    effect->setPreset("");
    // The text without a name is also contained in the message for "Generic", so both failures
    // count here.
    EXPECT_EQ(mark.count(Fw::LogError, "Failed to find preset: "), 2);
}

TEST_F(SoundEffectTest, CaveIsReadBackFromOpenAl)
{
    const LogMark mark;
    const SoundEffectPtr effect = g_sounds.createSoundEffect();
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(mark.entries().empty()) << mark.entries().front().message;
    ASSERT_NE(effect->getEffect(), 0u);
    ASSERT_TRUE(g_sounds.isEaxEnabled()) << "OpenAL Soft offers the EAX reverb";
    effect->setPreset("cave");
    EXPECT_EQ(effectInt(effect, AL_EFFECT_TYPE), AL_EFFECT_EAXREVERB);
    EXPECT_FLOAT_EQ(effectFloat(effect, AL_EAXREVERB_DECAY_TIME), 2.91f);
    EXPECT_FLOAT_EQ(effectFloat(effect, AL_EAXREVERB_DECAY_HFRATIO), 1.3f);
    EXPECT_FLOAT_EQ(effectFloat(effect, AL_EAXREVERB_REFLECTIONS_GAIN), 0.5f);
    EXPECT_FLOAT_EQ(effectFloat(effect, AL_EAXREVERB_LATE_REVERB_GAIN), 0.7063f);
    EXPECT_EQ(effectInt(effect, AL_EAXREVERB_DECAY_HFLIMIT), 0);
}

TEST_F(SoundEffectTest, ASourceSentThroughAReverbLeavesATail)
{
    writeTone("burst.ogg", 1, kBurstSamples, 0.8);
    // A cached sound starts at once. A streamed one would need polls to start, and tailEnergy only
    // renders.
    g_sounds.preload("burst");
    const double dry = tailEnergy(nullptr);
    const SoundEffectPtr effect = g_sounds.createSoundEffect();
    effect->setPreset("cave");
    const double wet = tailEnergy(effect);
    EXPECT_GT(wet, 1e-3) << "no reverb tail";
    // The ratio alone would pass for a minute tail over a silent dry run, so the check above also
    // sets an absolute floor.
    EXPECT_GT(wet, 100 * dry) << "dry " << dry << ", wet " << wet;
}

TEST_F(SoundEffectTest, TwoEffectsOwnTwoSlots)
{
    const SoundEffectPtr first = g_sounds.createSoundEffect();
    const SoundEffectPtr second = g_sounds.createSoundEffect();
    EXPECT_NE(first->getEffectSlot(), 0u);
    EXPECT_NE(second->getEffectSlot(), 0u);
    EXPECT_NE(first->getEffectSlot(), second->getEffectSlot());
    EXPECT_NE(first->getEffect(), second->getEffect());

    const auto source = std::make_shared<SoundSource>();
    const LogMark mark;
    source->setEffect(first);
    EXPECT_EQ(source->getEffectSlot(), first->getEffectSlot());
    source->setEffect(second);
    EXPECT_EQ(source->getEffectSlot(), second->getEffectSlot());
    source->removeEffect();
    EXPECT_EQ(source->getEffectSlot(), 0u);
    // A second removal finds no effect and must not log anything.
    source->removeEffect();
    EXPECT_TRUE(mark.entries().empty()) << mark.entries().front().message;
}

} // namespace
