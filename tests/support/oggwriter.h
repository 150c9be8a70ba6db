// Ogg Vorbis files for tests and benchmarks, encoded by libvorbisenc from generated samples. The
// decoded sample count equals the one asked for (the end is trimmed by the last page's position).
// Users link PkgConfig::VORBISENC.
#pragma once

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <stdexcept>
#include <string>

#include <vorbis/vorbisenc.h>

namespace testogg {

struct Tone
{
    int channels = 1;
    long rate = 44'100;
    // Samples per channel.
    long samples = 0;
    // A sine of this frequency at this amplitude (0 to 1) on every channel.
    double frequency = 440.0;
    double amplitude = 0.5;
};

inline std::string encode(const Tone& tone)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, tone.channels, tone.rate, 0.3f) != 0) {
        vorbis_info_clear(&info);
        throw std::runtime_error("vorbis encoder refused the layout");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A fixed serial number: the same tone gives the same bytes.
    ogg_stream_init(&stream, 0x5eed);

    std::string out;
    ogg_page page;
    auto appendPage = [&] {
        out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
        out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
    };

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    while (ogg_stream_flush(&stream, &page) != 0)
        appendPage();

    auto drain = [&] {
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    appendPage();
            }
        }
    };

    constexpr long kBlock = 1024;
    for (long written = 0; written < tone.samples;) {
        const long count = std::min(kBlock, tone.samples - written);
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
        for (long i = 0; i < count; ++i) {
            const double t = static_cast<double>(written + i) / static_cast<double>(tone.rate);
            const float value = static_cast<float>(tone.amplitude * std::sin(2.0 * M_PI * tone.frequency * t));
            for (int c = 0; c < tone.channels; ++c)
                buffer[c][i] = value;
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(count));
        written += count;
        drain();
    }
    // The end of the input: the last packet carries the end-of-stream mark and the exact length.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0)
        appendPage();

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace testogg
