/*
 * Picks the OpenAL format from channels and sample width: two channels at 16 bits give
 * kFormatStereo16, six channels kFormatUndetermined.
 */
#include "sound/soundfile.h"

int SoundFile::getSampleFormat() const
{
    if (m_channels == 1) {
        if (m_bps == 8)
            return kFormatMono8;
        if (m_bps == 16)
            return kFormatMono16;
    } else if (m_channels == 2) {
        if (m_bps == 8)
            return kFormatStereo8;
        if (m_bps == 16)
            return kFormatStereo16;
    }
    return kFormatUndetermined;
}
