// The three coefficients of the server's speed formula, as the login message gives them; 0 until then.
// Creature speeds and step durations read them.
#pragma once

struct SpeedFormula
{
    static inline double a = 0;
    static inline double b = 0;
    static inline double c = 0;
};
