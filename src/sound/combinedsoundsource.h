// A source made of several sources played as one. Nothing here makes one yet: the class exists so
// that scripts know its name as a kind of SoundSource.
#pragma once

#include "sound/soundsource.h"

// Logic thread, as SoundSource.
class CombinedSoundSource : public SoundSource
{
};
