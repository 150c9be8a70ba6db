// The script interface of the sound system: g_sounds and the source, effect and channel classes.
#pragma once

namespace soundbindings {

// g_sounds, SoundSource with its two derived classes, SoundEffect and SoundChannel, in that order:
// the last lists the application registers.
void registerSound();
void registerSoundManager();
void registerSoundSources();
void registerSoundEffect();
void registerSoundChannel();

} // namespace soundbindings
