// The protobuf assets and satellite chunks: importing a generated 40,000-appearance file against
// parsing it alone, and decoding plus converting a 512 x 512 chunk against liblzma's decoder alone on
// the same bytes. The ratios of each pair print after the runs.
#include <benchmark/benchmark.h>

#include <lzma.h>

#include "client/things/thingtype.h"
#include "client/world/satellitechunk.h"
#include "core/logger.h"
#include "ratioreporter.h"
#include "schema/appearances.pb.h"
#include "support/satellitewriter.h"

namespace {

namespace ap = veskar::protobuf::appearances;

// Kept at 40,000 so that the ids built from it, at most 100 + 39999 / 4 = 10099, still fit the
// uint16_t that the import casts them to.
constexpr int kAppearances = 40000;

// Items with a few flags and one sprite, outfits with an idle and a moving group: the mix of a
// real catalogue, in the four lists.
const std::string& appearancesFile()
{
    // Built and serialized once, on the first call, and then shared by both appearance benchmarks,
    // so they read identical bytes. Callers fetch it before their timed loop to keep the
    // generation out of the figures.
    static const std::string bytes = [] {
        ap::Appearances appearances;
        for (int i = 0; i < kAppearances; ++i) {
            // Seven of every ten go to the objects; the rest are split by i % 3. For example 7
            // becomes an effect, 8 a missile and 9 an outfit, which gives 28,000 objects and 4,000
            // of each other kind.
            const int list = i % 10 < 7 ? 0 : 1 + i % 3;
            ap::Appearance* a = list == 0 ? appearances.add_object()
                : list == 1               ? appearances.add_outfit()
                : list == 2               ? appearances.add_effect()
                                          : appearances.add_missile();
            // Four consecutive appearances share an id, so ids repeat within a list: 0 to 3 are
            // all objects with id 100.
            a->set_id(static_cast<uint32_t>(100 + i / 4));
            a->set_name("appearance " + std::to_string(i));
            ap::AppearanceFlags* flags = a->mutable_flags();
            flags->set_take(true);
            flags->mutable_market()->set_category(ap::ITEM_CATEGORY_RINGS);
            flags->mutable_light()->set_brightness(3);
            const int groups = list == 1 ? 2 : 1;
            for (int g = 0; g < groups; ++g) {
                ap::FrameGroup* group = a->add_frame_group();
                group->set_fixed_frame_group(g == 1 ? ap::FIXED_FRAME_GROUP_OUTFIT_MOVING : ap::FIXED_FRAME_GROUP_OUTFIT_IDLE);
                ap::SpriteInfo* info = group->mutable_sprite_info();
                const uint32_t x = list == 1 ? 4 : 1;
                const uint32_t phases = list == 1 ? (g == 1 ? 8 : 1) : 1;
                info->set_pattern_width(x);
                info->set_pattern_height(1);
                info->set_pattern_depth(1);
                info->set_layers(list == 1 ? 2 : 1);
                // One id for each pattern column, layer and phase: an outfit's idle group gets 4 *
                // 2 * 1 = 8 and its moving group 4 * 2 * 8 = 64, while the other kinds get a
                // single one.
                for (uint32_t s = 0; s < x * (list == 1 ? 2 : 1) * phases; ++s)
                    info->add_sprite_id(static_cast<uint32_t>(i * 10 + s + 1));
                // The phases > 1 test keeps mutable_animation() from being called for one-phase
                // groups, since that call alone would create an animation message in them.
                for (uint32_t p = 0; p < phases && phases > 1; ++p) {
                    ap::SpritePhase* phase = info->mutable_animation()->add_sprite_phase();
                    phase->set_duration_min(100);
                    phase->set_duration_max(150);
                }
            }
        }
        return appearances.SerializeAsString();
    }();
    return bytes;
}

// The message is declared inside the loop, so allocating and freeing its tree counts as part of
// each parse.
void BM_ParseAppearances(benchmark::State& state)
{
    const std::string& bytes = appearancesFile();
    for (auto _ : state) {
        ap::Appearances appearances;
        benchmark::DoNotOptimize(appearances.ParseFromString(bytes));
    }
    state.counters["appearances"] = kAppearances;
}
// UseRealTime adds "/real_time" to the reported name, and the pairs in main spell the names with
// that suffix.
BENCHMARK(BM_ParseAppearances)->Unit(benchmark::kMillisecond)->UseRealTime();

// Parse, then one thing type per appearance in lists sized to the largest id: the import's steps
// after the catalogue walk.
void BM_ImportAppearances(benchmark::State& state)
{
    g_logger.setLevel(Fw::LogError);
    const std::string& bytes = appearancesFile();
    for (auto _ : state) {
        ap::Appearances appearances;
        appearances.ParseFromString(bytes);
        // The position in this array is cast to ThingCategory below, so the order of the four
        // lists decides which category each type is built as.
        const google::protobuf::RepeatedPtrField<ap::Appearance>* lists[] = {
            &appearances.object(), &appearances.outfit(), &appearances.effect(), &appearances.missile()};
        for (int k = 0; k < 4; ++k) {
            uint32_t largest = 0;
            for (const ap::Appearance& a : *lists[k])
                largest = std::max(largest, a.id());
            // Indexed directly by id, hence one slot more than the largest: 10099 needs 10,100
            // slots. An empty list leaves largest at 0 and gives one slot.
            ThingTypeList list(largest + 1);
            for (const ap::Appearance& a : *lists[k]) {
                auto type = std::make_shared<ThingType>();
                type->unserializeAppearance(static_cast<uint16_t>(a.id()), static_cast<ThingCategory>(k), a);
                // With repeated ids the last one wins: the objects 0 to 3 are all converted, but
                // slot 100 keeps only the type made from 3. The cost is therefore per appearance,
                // not per filled slot.
                list[a.id()] = std::move(type);
            }
            benchmark::DoNotOptimize(list.data());
        }
    }
    state.counters["appearances"] = kAppearances;
}
BENCHMARK(BM_ImportAppearances)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::string& chunkFile()
{
    static const std::string bytes = testsatellite::writeChunk(testsatellite::writeBmp(testsatellite::Bmp{}));
    return bytes;
}

// liblzma alone over the same LZMA-alone stream, into one preallocated buffer.
void BM_LzmaAloneDecoder(benchmark::State& state)
{
    const std::string& file = chunkFile();
    // liblzma has to start at the LZMA-alone header, so the chunk's prefix is cut off here,
    // outside the timed loop. decodeChunk below takes the file with its prefix.
    std::string input = file.substr(satellite::kPrefixSize);
    // 2 MiB, twice what 512 x 512 pixels take at four bytes each.
    std::vector<uint8_t> out(2u << 20);
    for (auto _ : state) {
        // Decoder setup and lzma_end, which frees its memory, are repeated and timed in each
        // iteration, because a finished stream has to be initialized again before it can decode
        // once more.
        lzma_stream stream = LZMA_STREAM_INIT;
        if (lzma_alone_decoder(&stream, satellite::kDecoderMemoryLimit) != LZMA_OK) {
            state.SkipWithError("lzma_alone_decoder");
            // SkipWithError only marks the run as failed; the loop has to be left by hand.
            break;
        }
        stream.next_in = reinterpret_cast<const uint8_t*>(input.data());
        stream.avail_in = input.size();
        stream.next_out = out.data();
        stream.avail_out = out.size();
        const lzma_ret ret = lzma_code(&stream, LZMA_FINISH);
        lzma_end(&stream);
        benchmark::DoNotOptimize(ret);
    }
}
BENCHMARK(BM_LzmaAloneDecoder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeAndConvertChunk(benchmark::State& state)
{
    const std::string& file = chunkFile();
    for (auto _ : state) {
        const std::string bmp = satellite::decodeChunk(file);
        const auto layout = satellite::readBmpLayout(bmp);
        // Conversion runs only if a layout could be read from the decoded bitmap; otherwise the
        // image stays null.
        ImagePtr image = layout ? satellite::convertBmp(bmp, *layout) : nullptr;
        benchmark::DoNotOptimize(image.get());
    }
}
BENCHMARK(BM_DecodeAndConvertChunk)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // In each pair the full path comes first and its baseline second. The strings must equal the
    // reported names, so renaming a benchmark or changing its timing mode means changing them too.
    RatioReporter reporter({{"BM_ImportAppearances/real_time", "BM_ParseAppearances/real_time"},
                            {"BM_DecodeAndConvertChunk/real_time", "BM_LzmaAloneDecoder/real_time"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
