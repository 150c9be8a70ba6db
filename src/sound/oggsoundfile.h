// Ogg Vorbis files, decoded by libvorbisfile from a copy of the file held in memory.
#pragma once

#include <string>

#include <vorbis/vorbisfile.h>

#include "sound/soundfile.h"

// Thread rules of SoundFile.
class OggSoundFile : public SoundFile
{
public:
    // The file's content recognised by its "OggS" magic. Throws stdext::exception when the file cannot
    // be opened or is not an Ogg file; a stream the decoder cannot describe is logged ("Ogg file not
    // supported: ...") and gives an empty pointer. The name is used as given (already resolved).
    static SoundFilePtr open(const std::string& fileName);

    explicit OggSoundFile(FileStreamPtr file);
    ~OggSoundFile() override;

    uint32_t read(void* buffer, int bufferSize) override;
    void reset() override;

private:
    // Reads the layout from the decoder; false when it cannot describe the stream.
    bool prepare();

    OggVorbis_File m_vorbisFile{};
    bool m_decoderOpen = false;
};
