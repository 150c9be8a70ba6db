// Bytes the generated serialisers never write, read by the generated parsers: the proto2 presence,
// closed-enum, packed and unknown-field rules the loaders depend on.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "schema/appearances.pb.h"
#include "schema/sounds.pb.h"
#include "schema/staticdata.pb.h"
#include "support/protowire.h"

namespace {

namespace ap = veskar::protobuf::appearances;
namespace sd = veskar::protobuf::staticdata;
namespace so = veskar::protobuf::sounds;
using protowire::Writer;

// One row of the table: a rule in words and a function that builds its own bytes and messages, so
// no row depends on another.
struct WireCase
{
    const char* name;
    // Returns true when the rule holds. The checks are joined with && and start with the parse, so
    // fields are looked at only after the parse has given the expected result.
    std::function<bool()> check;
};

// A std::string carries its own length, so the bytes may contain zeros. ParseFromString clears the
// message first and returns false on malformed input.
template<class Message>
bool parses(Message& message, const std::string& bytes)
{
    return message.ParseFromString(bytes);
}

TEST(SchemaWire, EdgeCases)
{
    const WireCase cases[] = {
        {"absent loop_type reads PINGPONG (-1)",
         [] {
             // Only field 5, the loop count, is sent. The absent loop type then falls back to the
             // first declared value, which is -1.
             ap::SpriteAnimation animation;
             return parses(animation, Writer().field(5, 3).str()) && !animation.has_loop_type() &&
                 animation.loop_type() == ap::ANIMATION_LOOP_TYPE_PINGPONG && animation.loop_type() == -1;
         }},
        {"market category 0 reads absent as ARMORS, the 0 kept as unknown",
         [] {
             // The enumeration has no member 0. A closed enumeration does not store such a number:
             // the field stays absent and the number goes to the unknown fields.
             ap::AppearanceFlagMarket market;
             return parses(market, Writer().field(1, 0).str()) && !market.has_category() &&
                 market.category() == ap::ITEM_CATEGORY_ARMORS &&
                 !market.GetReflection()->GetUnknownFields(market).empty();
         }},
        {"packed and single sprite_id keep byte order",
         [] {
             ap::SpriteInfo info;
             // One repeated field arrives in three pieces: a single 9, a packed block of three and
             // a single 7. They must join to five values in that order, and 300000 takes three
             // varint bytes within the block.
             const std::string bytes = Writer().field(5, 9).packed(5, {3, 300000, 1}).field(5, 7).str();
             if (!parses(info, bytes) || info.sprite_id_size() != 5)
                 return false;
             const uint32_t expected[] = {9, 3, 300000, 1, 7};
             for (int i = 0; i < 5; ++i)
                 if (info.sprite_id(i) != expected[i])
                     return false;
             return true;
         }},
        {"6 before 7 and 7 before 6 give the same message",
         [] {
             Writer animation;
             // Field 5 of the nested message is its loop count, which shows that the content
             // survives in both orders and not just its presence.
             animation.field(5, 2);
             ap::SpriteInfo a;
             ap::SpriteInfo b;
             return parses(a, Writer().message(6, animation).field(7, 64).str()) &&
                 parses(b, Writer().field(7, 64).message(6, animation).str()) && a.bounding_square() == 64 &&
                 b.bounding_square() == 64 && a.animation().loop_count() == 2 && b.animation().loop_count() == 2;
         }},
        {"field 65 of the flags lands among the unknown fields",
         [] {
             // 65 is one of the reserved numbers. Its value is kept aside, and parsing goes on to
             // field 2, which sets clip.
             ap::AppearanceFlags flags;
             return parses(flags, Writer().field(65, 1).field(2, 1).str()) && flags.clip() &&
                 flags.GetReflection()->GetUnknownFields(flags).field_count() == 1 &&
                 flags.GetReflection()->GetUnknownFields(flags).field(0).number() == 65;
         }},
        {"an Appearance without flags reads default flags",
         [] {
             // Reading an unset message gives its default instance, at any depth, so
             // flags().hook().south() needs no check first and yields the first value of the
             // enumeration.
             ap::Appearance appearance;
             return parses(appearance, Writer().field(1, 100).str()) && !appearance.has_flags() &&
                 !appearance.flags().bottom() && !appearance.flags().has_market() &&
                 appearance.flags().hook().south() == ap::HOOK_TYPE_SOUTH;
         }},
        {"a mismatched wire type is unknown, not a failure",
         [] {
             // Field 1 is the id, sent here as four fixed bytes and not as a varint. The parse
             // still succeeds, so a caller has to ask has_id() to notice.
             ap::Appearance appearance;
             return parses(appearance, Writer().fixed32(1, 5).str()) && !appearance.has_id();
         }},
        {"sound type 20 reads absent UNKNOWN",
         [] {
             // 20 is not a value of the enumeration, so the type counts as absent. The pitch was
             // not sent at all, and its bounds read as zero.
             so::NumericSoundEffect effect;
             return parses(effect, Writer().field(2, 20).str()) && !effect.has_numeric_sound_type() &&
                 effect.numeric_sound_type() == so::NUMERIC_SOUND_TYPE_UNKNOWN && !effect.has_random_pitch() &&
                 effect.random_pitch().min_value() == 0.0f && effect.random_pitch().max_value() == 0.0f;
         }},
        {"random_sound_id packed equals one tag each",
         [] {
             // Both messages are serialised again for the comparison: the way the values arrived
             // is not remembered, and both come out with one tag each.
             so::RandomSoundEffect packed;
             so::RandomSoundEffect single;
             return parses(packed, Writer().packed(1, {4, 5, 6}).str()) &&
                 parses(single, Writer().field(1, 4).field(1, 5).field(1, 6).str()) &&
                 packed.SerializeAsString() == single.SerializeAsString() && packed.random_sound_id_size() == 3;
         }},
        {"zero bytes are empty Sounds",
         [] {
             // No field is required, so empty input parses. Success alone does not tell that there
             // was any content; the sizes do.
             so::Sounds sounds;
             return parses(sounds, "") && sounds.sound_size() == 0 && sounds.numeric_sound_effect_size() == 0 &&
                 sounds.ambience_stream_size() == 0 && sounds.ambience_object_stream_size() == 0 &&
                 sounds.music_template_size() == 0;
         }},
        {"zero bytes are empty Staticdata",
         [] {
             sd::Staticdata data;
             return parses(data, "") && data.monsters_size() == 0 && data.achievements_size() == 0 &&
                 data.houses_size() == 0 && data.bosses_size() == 0 && data.quests_size() == 0;
         }},
        {"looktype -1 in ten bytes",
         [] {
             sd::Outfit outfit;
             // A negative int32 is extended to 64 bits before encoding, which fills ten varint
             // bytes; one byte of tag makes 11.
             const std::string bytes = Writer().field(1, -1).str();
             return bytes.size() == 11 && parses(outfit, bytes) && outfit.looktype() == -1;
         }},
        {"a House without position reads (0, 0, 0)",
         [] {
             // The coordinates of an absent position look like a real (0, 0, 0), and
             // has_position() is what tells them apart.
             sd::House house;
             return parses(house, Writer().field(1, 3).str()) && !house.has_position() && house.position().x() == 0 &&
                 house.position().y() == 0 && house.position().z() == 0;
         }},
        {"a boss is only in bosses",
         [] {
             sd::Staticdata data;
             // Field 4 is the list of bosses. Its entries are not copied to monsters, so a reader
             // who wants both kinds has to go through both lists.
             Writer boss;
             boss.field(1, 7).bytes(2, "Boss");
             return parses(data, Writer().message(4, boss).str()) && data.monsters_size() == 0 &&
                 data.bosses_size() == 1 && data.bosses(0).raceid() == 7;
         }},
        {"a zero tag before the end fails the parse",
         [] {
             ap::Appearances appearances;
             sd::Staticdata data;
             // No field has the number 0, so a zero byte where a tag is due is malformed. The
             // valid field after it shows that the parser may not take the zero for the end and
             // report success.
             const std::string bytes = Writer().field(2, 1).raw(std::string(1, '\0')).field(2, 1).str();
             return !parses(appearances, bytes) && !parses(data, Writer().varint(0).field(1, 1).str());
         }},
        {"a stray end-group tag fails the parse",
         [] {
             so::Sounds sounds;
             // The group is closed without having been opened, which is an error even though the
             // field number is otherwise unknown to the message.
             return !parses(sounds, Writer().tag(9, protowire::kEndGroup).str());
         }},
        {"a length past the end fails the parse",
         [] {
             ap::Appearances appearances;
             // The length announces ten bytes and two follow, so the input is cut short inside the
             // nested message.
             return !parses(appearances, Writer().tag(1, protowire::kLengthDelimited).varint(10).raw("ab").str());
         }},
    };
    // EXPECT_TRUE lets the remaining rows run after a failure, and the name tells which rule was
    // broken.
    for (const WireCase& c : cases)
        EXPECT_TRUE(c.check()) << c.name;
}

} // namespace
