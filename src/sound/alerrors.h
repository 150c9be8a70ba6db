// OpenAL's error state in the words the sound log uses.
#pragma once

#include <string>

#include <AL/al.h>

namespace al {

// Clears a stale error, so that the next check reports only the call it follows.
inline void clearError() { alGetError(); }

// alGetString of the code; without a context OpenAL gives no text, and then the code is the text.
std::string errorText(ALenum error);

} // namespace al
