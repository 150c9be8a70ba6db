/*
 * Builds a reverb in OpenAL's EFX extension and loads presets into it. The constructor looks up
 * the entry points, which are shared by all effects, then makes an effect object for the
 * parameters and an auxiliary slot that sources can send to. setPreset writes a preset into the
 * effect, in the EAX or the standard form, and then puts the effect into the slot. When EFX is
 * missing or the objects cannot be made, both names stay 0 and setPreset does nothing beyond
 * checking the preset's name.
 */
#include "sound/soundeffect.h"

#include <array>
#include <string_view>

#include <AL/al.h>
#include <AL/efx.h>

#include "core/logger.h"
#include "sound/alerrors.h"
#include "sound/reverbpresets.h"

namespace {

// The entry points every effect uses, filled again by each construction.
LPALGENEFFECTS genEffects = nullptr;
LPALDELETEEFFECTS deleteEffects = nullptr;
LPALEFFECTI effecti = nullptr;
LPALEFFECTF effectf = nullptr;
LPALEFFECTFV effectfv = nullptr;
LPALGENAUXILIARYEFFECTSLOTS genAuxiliaryEffectSlots = nullptr;
LPALDELETEAUXILIARYEFFECTSLOTS deleteAuxiliaryEffectSlots = nullptr;
LPALAUXILIARYEFFECTSLOTI auxiliaryEffectSloti = nullptr;

// Every EFX entry point is looked up, so a partial implementation is told in the log.
constexpr std::array<std::string_view, 22> kEfxEntryPoints = {
    "alGenEffects", "alDeleteEffects", "alIsEffect", "alEffecti", "alEffectiv", "alEffectf", "alEffectfv",
    "alGetEffecti", "alGetEffectiv", "alGetEffectf", "alGetEffectfv", "alGenAuxiliaryEffectSlots",
    "alDeleteAuxiliaryEffectSlots", "alIsAuxiliaryEffectSlot", "alAuxiliaryEffectSloti",
    "alAuxiliaryEffectSlotiv", "alAuxiliaryEffectSlotf", "alAuxiliaryEffectSlotfv",
    "alGetAuxiliaryEffectSloti", "alGetAuxiliaryEffectSlotiv", "alGetAuxiliaryEffectSlotf",
    "alGetAuxiliaryEffectSlotfv"};

// Null when OpenAL does not know the name, so the users of these pointers test them before
// calling. F must be the exact function type of the named entry point, as the cast checks nothing.
template<typename F>
F entryPoint(const char* name)
{
    return reinterpret_cast<F>(alGetProcAddress(name));
}

// Checks all 22 names but keeps just the eight that this code calls. A missing name is logged and
// does not end the lookup; the constructor and setPreset decide later whether enough was found.
void loadEntryPoints()
{
    for (const std::string_view name : kEfxEntryPoints) {
        // A string_view does not promise a terminating zero, which alGetProcAddress needs, hence
        // the temporary string.
        if (!alGetProcAddress(std::string(name).c_str()))
            g_logger.error("Failed to Load Proc Address during SoundEffect ctor for preset : {}", name);
    }
    genEffects = entryPoint<LPALGENEFFECTS>("alGenEffects");
    deleteEffects = entryPoint<LPALDELETEEFFECTS>("alDeleteEffects");
    effecti = entryPoint<LPALEFFECTI>("alEffecti");
    effectf = entryPoint<LPALEFFECTF>("alEffectf");
    effectfv = entryPoint<LPALEFFECTFV>("alEffectfv");
    genAuxiliaryEffectSlots = entryPoint<LPALGENAUXILIARYEFFECTSLOTS>("alGenAuxiliaryEffectSlots");
    deleteAuxiliaryEffectSlots = entryPoint<LPALDELETEAUXILIARYEFFECTSLOTS>("alDeleteAuxiliaryEffectSlots");
    auxiliaryEffectSloti = entryPoint<LPALAUXILIARYEFFECTSLOTI>("alAuxiliaryEffectSloti");
}

void applyEaxReverb(ALuint effect, const EFXEAXREVERBPROPERTIES& p)
{
    // The type has to come first: it decides how the parameter numbers after it are read, and
    // setting it puts the parameters back to their defaults. For example, 5 is AL_EAXREVERB_GAINLF
    // for this type but AL_REVERB_DECAY_TIME for the standard one, so the two sets of constants
    // must not be mixed.
    effecti(effect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
    effectf(effect, AL_EAXREVERB_DENSITY, p.flDensity);
    effectf(effect, AL_EAXREVERB_DIFFUSION, p.flDiffusion);
    effectf(effect, AL_EAXREVERB_GAIN, p.flGain);
    effectf(effect, AL_EAXREVERB_GAINHF, p.flGainHF);
    effectf(effect, AL_EAXREVERB_GAINLF, p.flGainLF);
    effectf(effect, AL_EAXREVERB_DECAY_TIME, p.flDecayTime);
    effectf(effect, AL_EAXREVERB_DECAY_HFRATIO, p.flDecayHFRatio);
    effectf(effect, AL_EAXREVERB_DECAY_LFRATIO, p.flDecayLFRatio);
    effectf(effect, AL_EAXREVERB_REFLECTIONS_GAIN, p.flReflectionsGain);
    effectf(effect, AL_EAXREVERB_REFLECTIONS_DELAY, p.flReflectionsDelay);
    // The two pan values are vectors of three floats and need the array call.
    effectfv(effect, AL_EAXREVERB_REFLECTIONS_PAN, p.flReflectionsPan);
    effectf(effect, AL_EAXREVERB_LATE_REVERB_GAIN, p.flLateReverbGain);
    effectf(effect, AL_EAXREVERB_LATE_REVERB_DELAY, p.flLateReverbDelay);
    effectfv(effect, AL_EAXREVERB_LATE_REVERB_PAN, p.flLateReverbPan);
    effectf(effect, AL_EAXREVERB_ECHO_TIME, p.flEchoTime);
    effectf(effect, AL_EAXREVERB_ECHO_DEPTH, p.flEchoDepth);
    effectf(effect, AL_EAXREVERB_MODULATION_TIME, p.flModulationTime);
    effectf(effect, AL_EAXREVERB_MODULATION_DEPTH, p.flModulationDepth);
    effectf(effect, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, p.flAirAbsorptionGainHF);
    effectf(effect, AL_EAXREVERB_HFREFERENCE, p.flHFReference);
    effectf(effect, AL_EAXREVERB_LFREFERENCE, p.flLFReference);
    effectf(effect, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, p.flRoomRolloffFactor);
    effecti(effect, AL_EAXREVERB_DECAY_HFLIMIT, p.iDecayHFLimit);
}

// Loads the same preset into the plainer reverb, which has no parameters for low-frequency gain
// and decay, panning, echo, modulation or the reference frequencies. Those ten fields are left
// out, so a preset that leans on them sounds different here.
void applyStandardReverb(ALuint effect, const EFXEAXREVERBPROPERTIES& p)
{
    effecti(effect, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
    effectf(effect, AL_REVERB_DENSITY, p.flDensity);
    effectf(effect, AL_REVERB_DIFFUSION, p.flDiffusion);
    effectf(effect, AL_REVERB_GAIN, p.flGain);
    effectf(effect, AL_REVERB_GAINHF, p.flGainHF);
    effectf(effect, AL_REVERB_DECAY_TIME, p.flDecayTime);
    effectf(effect, AL_REVERB_DECAY_HFRATIO, p.flDecayHFRatio);
    effectf(effect, AL_REVERB_REFLECTIONS_GAIN, p.flReflectionsGain);
    effectf(effect, AL_REVERB_REFLECTIONS_DELAY, p.flReflectionsDelay);
    effectf(effect, AL_REVERB_LATE_REVERB_GAIN, p.flLateReverbGain);
    effectf(effect, AL_REVERB_LATE_REVERB_DELAY, p.flLateReverbDelay);
    effectf(effect, AL_REVERB_AIR_ABSORPTION_GAINHF, p.flAirAbsorptionGainHF);
    effectf(effect, AL_REVERB_ROOM_ROLLOFF_FACTOR, p.flRoomRolloffFactor);
    effecti(effect, AL_REVERB_DECAY_HFLIMIT, p.iDecayHFLimit);
}

} // namespace

SoundEffect::SoundEffect(ALCdevice* device) : m_device(device)
{
    loadEntryPoints();
    // Without a device OpenAL answers from its device-less list, which never holds EFX.
    if (!m_device || !alcIsExtensionPresent(m_device, "ALC_EXT_EFX")) {
        g_logger.error("Unable to locate OpenAl EFX extension");
        return;
    }
    if (!genEffects || !genAuxiliaryEffectSlots) {
        g_logger.error("Unable to load OpenAl EFX extension");
        return;
    }
    // Both start at 0 so that the failure path below can tell which of them was made.
    ALuint effect = 0;
    ALuint slot = 0;
    // OpenAL holds an error until it is read; one left by an earlier call would be blamed on the
    // two calls below.
    al::clearError();
    genEffects(1, &effect);
    genAuxiliaryEffectSlots(1, &slot);
    // One check serves both calls, because the first error stays recorded until it is read here.
    if (alGetError() != AL_NO_ERROR) {
        g_logger.error("Failed to generate effects or slots");
        // Whichever of the two was made still needs deleting.
        if (effect != 0 && deleteEffects)
            deleteEffects(1, &effect);
        if (slot != 0 && deleteAuxiliaryEffectSlots)
            deleteAuxiliaryEffectSlots(1, &slot);
        // Reads away whatever error the cleanup raised, so that it does not surface at a later,
        // unrelated check.
        alGetError();
        return;
    }
    // Stored only when both exist, so the members are either both 0 or both usable.
    m_effect = effect;
    m_effectSlot = slot;
}

SoundEffect::~SoundEffect()
{
    if (m_effect != 0 && deleteEffects) {
        ALuint effect = m_effect;
        al::clearError();
        // The effect may go before the slot: a slot works on its own copy of the parameters.
        deleteEffects(1, &effect);
        if (const ALenum error = alGetError(); error != AL_NO_ERROR)
            g_logger.error("Error while deleting sound effect: {}", al::errorText(error));
    }
    if (m_effectSlot != 0 && deleteAuxiliaryEffectSlots) {
        ALuint slot = m_effectSlot;
        al::clearError();
        // OpenAL refuses to delete a slot that a source still sends to; the refusal ends up in the
        // log below.
        deleteAuxiliaryEffectSlots(1, &slot);
        if (const ALenum error = alGetError(); error != AL_NO_ERROR)
            g_logger.error("Error while deleting sound aux effect slot: {}", al::errorText(error));
    }
}

bool SoundEffect::isEaxReverbAvailable()
{
    // Without a context OpenAL names the enumeration's value anyway.
    return alcGetCurrentContext() != nullptr && alGetEnumValue("AL_EFFECT_EAXREVERB") != 0;
}

void SoundEffect::setPreset(const std::string& presetName)
{
    // Looked up before the EFX test, so a wrong name is reported even on a device without reverb.
    const EFXEAXREVERBPROPERTIES* preset = reverb::findPreset(presetName);
    if (!preset) {
        g_logger.error("Failed to find preset: {}", presetName);
        return;
    }
    // An effect made without EFX has nothing to load and no entry point to call.
    if (m_effect == 0 || m_effectSlot == 0 || !effecti || !effectf || !effectfv || !auxiliaryEffectSloti)
        return;
    if (isEaxReverbAvailable()) {
        g_logger.debug("Using EAX Reverb");
        applyEaxReverb(m_effect, *preset);
    } else {
        g_logger.debug("Using Standard Reverb");
        applyStandardReverb(m_effect, *preset);
    }
    // This step makes the preset audible. The slot copies the effect's parameters at this call, so
    // it must follow the writes above, and any later change to the effect needs it again.
    auxiliaryEffectSloti(m_effectSlot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(m_effect));
}
