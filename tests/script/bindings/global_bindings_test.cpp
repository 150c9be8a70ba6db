// The global helper functions on a real script state: text forms, addresses, word capitals and the
// repeated regular-expression search.
#include <gtest/gtest.h>

#include <string>

#include "script/bindings/bindingstest.h"

namespace {

using GlobalBindingsTest = BindingsTest;

// A Lua expression and the text it must give, shared by the tables of three tests. The expression
// doubles as the failure message.
struct Case
{
    const char* expression;
    const char* expected;
};

TEST_F(GlobalBindingsTest, TextFormsReadWholeTextsOrGiveTheDefault)
{
    // pair serves both points and sizes: where x is missing it falls back to width. A zero x is
    // kept, since only nil and false count as false in Lua.
    run(R"(
        function rect(r) return r.x .. ',' .. r.y .. ',' .. r.width .. ',' .. r.height end
        function pair(p) return (p.x or p.width) .. ',' .. (p.y or p.height) end
        function color(c) return c.r .. ',' .. c.g .. ',' .. c.b .. ',' .. c.a end
    )");
    // Parsing is all or nothing: a trailing blank, commas or a missing number give the default,
    // while leading blanks are skipped and a zero byte ends the text. The defaults differ: a bad
    // size text gives -1,-1 but a nil size prints as 0 0, and bad colours turn white. The
    // rectangle at 2147483647 has x + width beyond 32 bits and must still read back a width of 2.
    const Case cases[] = {
        {"rect(torect('10 20 30 40'))", "10,20,30,40"},
        {"recttostring(torect('10 20 30 40'))", "10 20 30 40"},
        {"rect(torect('10 20 30 40 '))", "0,0,0,0"},
        {"rect(torect('10,20,30,40'))", "0,0,0,0"},
        {"rect(torect('10 20 30'))", "0,0,0,0"},
        {"rect(torect(nil))", "0,0,0,0"},
        {"rect(torect('1 2 3 4\\0 5'))", "1,2,3,4"},
        {"recttostring(torect('2147483647 0 2 1'))", "2147483647 0 2 1"},
        {"pair(topoint('  -5   7'))", "-5,7"},
        {"pair(topoint('1'))", "0,0"},
        {"pair(tosize('ab'))", "-1,-1"},
        {"pair(tosize('3 4'))", "3,4"},
        {"color(tocolor('#ff0000ff'))", "255,0,0,255"},
        {"color(tocolor(''))", "255,255,255,255"},
        {"color(tocolor('red '))", "255,255,255,255"},
        {"colortostring({r=255,g=0,b=16,a=128})", "#ff001080"},
        {"colortostring(nil)", "#ffffffff"},
        {"recttostring(nil)", "0 0 0 0"},
        {"recttostring({x=1,y=2,width=3,height=4})", "1 2 3 4"},
        {"sizetostring(nil)", "0 0"},
        {"pointtostring(nil)", "0 0"},
        {"pointtostring({x=-3,y=9})", "-3 9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval<std::string>(c.expression), c.expected) << c.expression;
    // Only nil stands for the default; other kinds without a matching form raise an error.
    expectCastError("recttostring(true)");
    expectCastError("colortostring(function() end)");
}

TEST_F(GlobalBindingsTest, AddressesUseTheLowByteFirstNumbers)
{
    // The first octet is the lowest byte: 10 + 1*256 + 2*65536 + 3*16777216 = 50462986.
    EXPECT_EQ(eval<std::string>("iptostring(50462986)"), "10.1.2.3");
    // Read as double because an address can exceed a signed 32-bit int, as 4294967295 does in the
    // next line.
    EXPECT_EQ(eval<double>("stringtoip('192.168.1.1')"), 16885952.0);
    EXPECT_EQ(eval<double>("stringtoip(iptostring(4294967295))"), 4294967295.0);
    EXPECT_FALSE(errorOf("stringtoip('letters')").empty());

    run(R"(
        function listed(address, prefix)
            local out = {}
            for _, n in ipairs(listSubnetAddresses(stringtoip(address), prefix)) do
                out[#out + 1] = iptostring(n)
            end
            return out
        end
    )");
    // 256 addresses less .0 and .255.
    EXPECT_EQ(eval<int>("#listed('192.168.1.77', 24)"), 254);
    EXPECT_EQ(eval<std::string>("listed('192.168.1.77', 24)[1] .. ' ' .. listed('192.168.1.77', 24)[254]"),
              "192.168.1.1 192.168.1.254");
    // A /30 holds four addresses starting at .4, and all are listed: its first and last aren't
    // dropped, as they don't end in 0 or 255.
    EXPECT_EQ(eval<std::string>("table.concat(listed('10.0.0.5', 30), ' ')"), "10.0.0.4 10.0.0.5 10.0.0.6 10.0.0.7");
    // A single address is listed even when it ends in 0 or, as below, in 255. The prefix 200 acts
    // like 32.
    EXPECT_EQ(eval<std::string>("table.concat(listed('10.0.0.0', 32), ' ')"), "10.0.0.0");
    EXPECT_EQ(eval<std::string>("table.concat(listed('10.0.0.255', 200), ' ')"), "10.0.0.255");
    // Two blocks of 256, each without its own .0 and .255: 2 * 254 = 508.
    EXPECT_EQ(eval<int>("#listed('192.168.0.0', 23)"), 508);
    EXPECT_EQ(eval<int>("#listed('10.1.0.0', 16)"), 256 * 254);
    // A short prefix would list millions of addresses (a /0 never ended): refused, naming the limit.
    for (const char* prefix : {"15", "0"}) {
        const std::string error = errorOf(std::string("listSubnetAddresses(0, ") + prefix + ")");
        EXPECT_NE(error.find("/16"), std::string::npos) << prefix << ": " << error;
    }
}

TEST_F(GlobalBindingsTest, UcwordsUpperCasesAsciiWordStartsOnly)
{
    // Blanks and tabs start a new word, a hyphen doesn't. Bytes above 127 stay as they are, and a
    // letter after one, like the b in the \225 row, is not a word start.
    const Case cases[] = {
        {"ucwords('hello big world')", "Hello Big World"},
        {"ucwords('x-ray')", "X-ray"},
        {"ucwords('  two\\tblanks  here')", "  Two\\tBlanks  Here"},
        {"ucwords('')", ""},
        {"ucwords('\\195\\169t\\195\\169 ok')", "\\195\\169t\\195\\169 Ok"},
        {"ucwords('\\225bc')", "\\225bc"},
        {"ucwords(12)", "12"},
    };
    // The expected text is itself evaluated as a Lua literal, so its decimal escapes turn into the
    // same bytes as those in the expression.
    for (const Case& c : cases)
        EXPECT_EQ(eval<std::string>(c.expression), eval<std::string>(std::string("'") + c.expected + "'"))
            << c.expression;
}

TEST_F(GlobalBindingsTest, RegexMatchGathersEveryMatchWithItsGroups)
{
    // Writes each match as one bracket: the whole match first, then its groups in order.
    run(R"(
        function flat(result)
            local out = {}
            for _, entry in ipairs(result) do out[#out + 1] = '[' .. table.concat(entry, ',') .. ']' end
            return table.concat(out)
        end
    )");
    // A group that took no part gives an empty text. '^a' matches three times because each search
    // starts afresh on what is left of the text. A broken pattern gives an empty result, not an
    // error.
    const Case cases[] = {
        {"flat(regexMatch('a1b2', '([a-z])(\\\\d)'))", "[a1,a,1][b2,b,2]"},
        {"flat(regexMatch('abc', '(x)?b'))", "[b,]"},
        {"flat(regexMatch('aaa', '^a'))", "[a][a][a]"},
        {"flat(regexMatch('abc', '(b'))", ""},
        {"flat(regexMatch('', 'a'))", ""},
        {"flat(regexMatch('abc', ''))", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval<std::string>(c.expression), c.expected) << c.expression;
    // 'x*' matches the empty text at the start and never moves on, so only the limit of 10000
    // matches ends the search.
    EXPECT_EQ(eval<int>("#regexMatch('abc', 'x*')"), 10000);
    EXPECT_EQ(eval<int>("#regexMatch('abc', 'x*')[10000]"), 1);
}

} // namespace
