/*
 * Looks up OpenAL's text for a code, else formats it as hex, such as 0xa002.
 */
#include "sound/alerrors.h"

#include <fmt/format.h>

std::string al::errorText(ALenum error)
{
    const ALchar* text = alGetString(error);
    if (!text)
        return fmt::format("{:#x}", error);
    return text;
}
