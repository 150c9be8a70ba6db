// Exceptions carry their message by value; type display names keep one settled form.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/color.h"
#include "core/exception.h"
#include "core/size.h"
#include "core/typename.h"

namespace typename_test {
// Has no display_as_struct specialisation, so the shared_ptr case below expects it under the class
// keyword.
class Thing {};
struct Light {};
enum Direction { North };
// A scoped enum with a fixed underlying type must still print as plain "enum": neither the word
// class nor uint8_t shows up in the expected name.
enum class Mode : uint8_t { Off };
} // namespace typename_test

// Opts Light into the struct keyword. It has to stand before the first typeDisplayName<Light>,
// because a template may not be specialised after a use has already instantiated it.
template<> struct stdext::display_as_struct<typename_test::Light> : std::true_type {};

// The original lives on the heap so that reset() can destroy it before what() is read; a copy that
// only pointed at the original's text would dangle here.
TEST(Exception, CopyKeepsItsOwnMessageAfterTheOriginalIsGone)
{
    std::unique_ptr<stdext::exception> original = std::make_unique<stdext::exception>(std::string("disk on fire"));
    const stdext::exception copy(*original);
    original.reset();
    EXPECT_STREQ(copy.what(), "disk on fire");
}

TEST(Exception, ThrowCastExceptionIsCaughtAsBaseWithTheStandardMessage)
{
    // Caught by reference to the base, so the object is not sliced and the dynamic_cast can still
    // find the derived type. If nothing is thrown, FAIL() ends the test.
    try {
        stdext::throwCastException();
        FAIL() << "throwCastException returned";
    } catch (const stdext::exception& e) {
        EXPECT_STREQ(e.what(), "failed to cast value");
        EXPECT_NE(dynamic_cast<const stdext::cast_exception*>(&e), nullptr);
    }
}

TEST(Exception, FormattedConstructorsFillPlaceholders)
{
    EXPECT_STREQ(stdext::exception("{}", 5).what(), "5");
    EXPECT_STREQ(stdext::exception("{} of {}: '{}' {}", 1, std::string("two"), "three", -4).what(), "1 of two: 'three' -4");
    EXPECT_STREQ(stdext::string_error("bad '{}'", std::string_view("path")).what(), "bad 'path'");
    // A plain text is never a format: its braces stay.
    EXPECT_STREQ(stdext::exception("literal {}").what(), "literal {}");
}

TEST(Exception, SubclassesAreStdExceptions)
{
    EXPECT_THROW(throw stdext::string_error("x"), std::exception);
    EXPECT_THROW(throw stdext::cast_exception("x"), stdext::exception);
    EXPECT_STREQ(stdext::cast_exception("custom").what(), "custom");
}

// Holds finished strings, since each typeDisplayName call is a different instantiation and could
// not be made from a loop over types.
struct DisplayNameCase
{
    std::string actual;
    std::string expected;
};

// The settled form in short: aliases resolve to the fundamental type, 64-bit integers are spelled
// __int64, template arguments are joined by a comma without a blank, closing brackets are kept
// apart as "> >", const follows what it qualifies, and a const reference shows just the type
// referred to.
TEST(TypeDisplayName, FundamentalClassEnumAndTemplateForms)
{
    const DisplayNameCase cases[] = {
        {stdext::typeDisplayName<int>(), "int"},
        {stdext::typeDisplayName<int32_t>(), "int"},
        {stdext::typeDisplayName<bool>(), "bool"},
        {stdext::typeDisplayName<double>(), "double"},
        {stdext::typeDisplayName<float>(), "float"},
        {stdext::typeDisplayName<unsigned char>(), "unsigned char"},
        {stdext::typeDisplayName<uint16_t>(), "unsigned short"},
        {stdext::typeDisplayName<int8_t>(), "signed char"},
        {stdext::typeDisplayName<int64_t>(), "__int64"},
        {stdext::typeDisplayName<uint64_t>(), "unsigned __int64"},
        {stdext::typeDisplayName<Color>(), "class Color"},
        {stdext::typeDisplayName<TSize<int>>(), "class TSize<int>"},
        {stdext::typeDisplayName<typename_test::Light>(), "struct typename_test::Light"},
        {stdext::typeDisplayName<typename_test::Direction>(), "enum typename_test::Direction"},
        {stdext::typeDisplayName<typename_test::Mode>(), "enum typename_test::Mode"},
        {stdext::typeDisplayName<std::shared_ptr<typename_test::Thing>>(), "class std::shared_ptr<class typename_test::Thing>"},
        {stdext::typeDisplayName<std::vector<uint16_t>>(), "class std::vector<unsigned short,class std::allocator<unsigned short> >"},
        {stdext::typeDisplayName<std::map<uint16_t, uint8_t>>(),
         "class std::map<unsigned short,unsigned char,struct std::less<unsigned short>,class "
         "std::allocator<struct std::pair<unsigned short const ,unsigned char> > >"},
        {stdext::typeDisplayName<const char*>(), "char const *"},
        {stdext::typeDisplayName<const Color&>(), "class Color"},
        {stdext::typeDisplayName<std::string>(),
         "class std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> >"},
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ(actual, expected);
}

TEST(TypeDisplayName, ClassNameIsTheDisplayNameWithoutItsSixCharacterPrefix)
{
    // Five letters of "class" plus the blank. A name shown as a struct has a prefix of seven, so
    // this offset does not fit it.
    constexpr size_t kClassPrefix = 6;
    EXPECT_EQ(stdext::typeDisplayName<Color>().substr(kClassPrefix), "Color");
}

// Each vector level names its element type twice, once more for the allocator, so the length more
// than doubles: int has 3 characters, vector<int> 49, four levels about 700. Six levels are
// therefore well past the limit.
TEST(TypeDisplayName, LongNamesAreCutAt1023Characters)
{
    using Deep = std::vector<std::vector<std::vector<std::vector<std::vector<std::vector<int>>>>>>;
    const std::string name = stdext::typeDisplayName<Deep>();
    EXPECT_EQ(name.size(), 1023u);
    // The start of the name has to survive, so the cut is at the end.
    EXPECT_TRUE(name.starts_with("class std::vector<class std::vector<")) << name.substr(0, 80);
}
