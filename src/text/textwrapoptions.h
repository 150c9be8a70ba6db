// The wrapping style of one text: how words may break, hyphenation, and which special spaces count.
#pragma once

#include <cstdint>
#include <string>

// A plain value owned by the widget or text that wraps with it.
struct TextWrapOptions
{
    enum WordBreak : int32_t
    {
        WordBreakNormal = 0,
        WordBreakAll = 1,
        // Stored for the style's sake; wrapping treats it as normal.
        WordBreakKeepAll = 2,
    };
    enum OverflowWrap : int32_t
    {
        OverflowWrapNormal = 0,
        OverflowWrapBreakWord = 1,
        OverflowWrapAnywhere = 2,
    };
    enum Hyphens : int32_t
    {
        HyphensNone = 0,
        HyphensManual = 1,
        HyphensAuto = 2,
    };

    int32_t wordBreak = WordBreakNormal;
    int32_t overflowWrap = OverflowWrapBreakWord;
    int32_t hyphens = HyphensManual;
    // U+00A0 stays on the line with its neighbours.
    bool honorNoBreakSpace = true;
    // U+00AD is a hidden break opportunity.
    bool honorSoftHyphen = true;
    // U+200B is a hidden break opportunity.
    bool honorZeroWidthSpace = true;
    // U+2060 stays on the line with its neighbours.
    bool honorWordJoiner = true;
    // When false, a CJK character may start a new line anywhere.
    bool keepCjkUnbroken = false;
    // The text's language tag; wrapping does not read it.
    std::string language;
};
