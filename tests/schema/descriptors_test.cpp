// The shapes of the three schemas as the generated code registers them: counts, orders, reserved
// numbers and the enumeration runs the loaders and the sound subsystem rely on.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include "schema/appearances.pb.h"
#include "schema/sounds.pb.h"
#include "schema/staticdata.pb.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

// Every schema is flat: no nested types, options or services, proto2 rules, no field defaults.
void expectFlatProto2(const FileDescriptor* file)
{
    // Under proto2 a singular field remembers whether it was set, and enumerations are closed: a
    // number outside the list is kept among the unknown fields.
    EXPECT_EQ(file->syntax(), FileDescriptor::SYNTAX_PROTO2);
    EXPECT_EQ(file->dependency_count(), 0);
    EXPECT_EQ(file->service_count(), 0);
    EXPECT_EQ(file->extension_count(), 0);
    // The loop visits top-level messages only. The check that none has nested types is what makes
    // it cover the whole schema.
    for (int m = 0; m < file->message_type_count(); ++m) {
        const Descriptor* message = file->message_type(m);
        EXPECT_EQ(message->nested_type_count(), 0) << message->name();
        EXPECT_EQ(message->enum_type_count(), 0) << message->name();
        EXPECT_EQ(message->oneof_decl_count(), 0) << message->name();
        for (int f = 0; f < message->field_count(); ++f) {
            const FieldDescriptor* field = message->field(f);
            // Without an explicit default, an unset number reads as zero and an unset enumeration
            // as its first declared value, so the order of enumeration values matters to readers.
            EXPECT_FALSE(field->has_default_value()) << field->full_name();
            // Repeated numbers are written with one tag per element. Parsers accept the packed
            // form as well, so this fixes what is written and not what can be read.
            EXPECT_FALSE(field->is_packed()) << field->full_name();
            // A repeated field has no presence of its own, only a size; every other field must be
            // able to tell "absent" from "set to zero".
            EXPECT_TRUE(field->is_repeated() || field->has_presence()) << field->full_name();
        }
    }
}

TEST(SchemaDescriptors, AppearancesCountsAndOrders)
{
    // The file descriptor is reached through one of its messages, which also makes sure the
    // generated code is linked in.
    const FileDescriptor* file = veskar::protobuf::appearances::Appearances::descriptor()->file();
    expectFlatProto2(file);
    EXPECT_EQ(file->package(), "veskar.protobuf.appearances");
    EXPECT_EQ(file->enum_type_count(), 7);
    EXPECT_EQ(file->message_type_count(), 30);

    const char* const enums[] = {"PLAYER_ACTION", "ITEM_CATEGORY", "PLAYER_PROFESSION", "WEAPON_TYPE",
                                 "ANIMATION_LOOP_TYPE", "HOOK_TYPE", "FIXED_FRAME_GROUP"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(file->enum_type(i)->name(), enums[i]);
    EXPECT_EQ(file->FindEnumTypeByName("ITEM_CATEGORY")->value_count(), 31);
    // No category has the number 0, so a zero in the data is not a member of the enumeration and
    // leaves the field unset.
    EXPECT_EQ(file->FindEnumTypeByName("ITEM_CATEGORY")->FindValueByNumber(0), nullptr);
    // The first value is -1, so an absent loop type reads as -1 and not as 0.
    EXPECT_EQ(file->FindEnumTypeByName("ANIMATION_LOOP_TYPE")->value(0)->number(), -1);

    const char* const first[] = {"Coordinate", "Appearances", "SpritePhase", "SpriteAnimation", "Box",
                                 "SpriteInfo", "FrameGroup", "Appearance", "AppearanceFlags"};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(file->message_type(i)->name(), first[i]);
    // Index 29 is the last of the 30 messages, so the beginning and the end of the declaration
    // order are both fixed.
    EXPECT_EQ(file->message_type(29)->name(), "AppearanceFlagProficiency");

    // 7 is declared before 6 in SpriteInfo.
    const Descriptor* spriteInfo = veskar::protobuf::appearances::SpriteInfo::descriptor();
    // field(f) counts in the order of declaration and not by field number, which is why the list
    // can show 7 before 6.
    std::vector<int> numbers;
    for (int f = 0; f < spriteInfo->field_count(); ++f)
        numbers.push_back(spriteInfo->field(f)->number());
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5, 7, 6, 8, 9}));
}

TEST(SchemaDescriptors, AppearanceFlagsReserveFiveSingleNumbers)
{
    const Descriptor* flags = veskar::protobuf::appearances::AppearanceFlags::descriptor();
    EXPECT_EQ(flags->field_count(), 67);
    // The count is asserted because the loop below indexes that many ranges.
    ASSERT_EQ(flags->reserved_range_count(), 5);
    for (int i = 0; i < 5; ++i) {
        // The first range starts at 65 and ends before 66, the last starts at 69 and ends before
        // 70.
        EXPECT_EQ(flags->reserved_range(i)->start, 65 + i);
        EXPECT_EQ(flags->reserved_range(i)->end, 66 + i); // exclusive end: one number each
    }
    // Numbers 1 to 64 and 70 to 72 must exist and 65 to 69 must not. That makes 67 fields, the
    // count expected above, so there is none beyond 72.
    for (int n = 1; n <= 72; ++n)
        EXPECT_EQ(flags->FindFieldByNumber(n) == nullptr, n >= 65 && n <= 69) << n;
}

TEST(SchemaDescriptors, StaticDataMessages)
{
    const FileDescriptor* file = veskar::protobuf::staticdata::Staticdata::descriptor()->file();
    expectFlatProto2(file);
    EXPECT_EQ(file->package(), "veskar.protobuf.staticdata");
    EXPECT_EQ(file->enum_type_count(), 0);
    const char* const messages[] = {"Staticdata", "Outfit",   "OutfitColors", "Creature",
                                    "Achievement", "Position", "House",        "Quest"};
    // The assertion keeps the loop from asking for a message past the end.
    ASSERT_EQ(file->message_type_count(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(file->message_type(i)->name(), messages[i]);
    // The signed type matters because a look type may be negative, such as -1.
    EXPECT_EQ(file->FindMessageTypeByName("Outfit")->FindFieldByName("looktype")->type(), FieldDescriptor::TYPE_INT32);
    // Lookup by name respects case, although the generated accessor is raceid() in small letters.
    EXPECT_NE(file->FindMessageTypeByName("Creature")->FindFieldByName("raceId"), nullptr);
    EXPECT_NE(file->FindMessageTypeByName("House")->FindFieldByName("SQMs"), nullptr);
}

TEST(SchemaDescriptors, SoundsEnumerationsAndRuns)
{
    const FileDescriptor* file = veskar::protobuf::sounds::Sounds::descriptor()->file();
    expectFlatProto2(file);
    EXPECT_EQ(file->package(), "veskar.protobuf.sounds");
    EXPECT_EQ(file->message_type_count(), 11);
    ASSERT_EQ(file->enum_type_count(), 3);
    EXPECT_EQ(file->FindEnumTypeByName("ENumericSoundType")->value_count(), 20);
    EXPECT_EQ(file->FindEnumTypeByName("EMusicType")->value_count(), 4);

    const EnumDescriptor* effects = file->FindEnumTypeByName("ESoundEffectType");
    ASSERT_NE(effects, nullptr);
    ASSERT_EQ(effects->value_count(), 335);
    // The first value opens the first run, so counting starts at 1 and the loop adds one for each
    // gap.
    int runs = 1;
    for (int i = 1; i < effects->value_count(); ++i) {
        // Strictly rising numbers are required for the count to mean anything, since a run is
        // found by comparing neighbours only.
        ASSERT_GT(effects->value(i)->number(), effects->value(i - 1)->number());
        // Numbers 5, 6, 9 would make two runs: 6 follows 5 directly, while 9 does not follow 6.
        if (effects->value(i)->number() != effects->value(i - 1)->number() + 1)
            ++runs;
    }
    // 27 runs mean 26 gaps in the numbering, so code cannot treat the span from the first to the
    // last number as fully used.
    EXPECT_EQ(runs, 27);
    EXPECT_EQ(effects->value(0)->name(), "SOUND_EFFECT_TYPE_Silence");
    EXPECT_EQ(effects->FindValueByNumber(1036)->name(), "SOUND_EFFECT_TYPE_SpellSalvation");
    EXPECT_EQ(effects->FindValueByNumber(10001)->name(), "SOUND_EFFECT_TYPE_GodspellKillAllMonsters");
    // Both effect kinds of a numeric effect are plain fields, not a choice.
    EXPECT_EQ(veskar::protobuf::sounds::NumericSoundEffect::descriptor()->FindFieldByNumber(5)->containing_oneof(),
              nullptr);
}

} // namespace
