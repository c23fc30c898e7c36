#pragma once
// Float to int conversion as x86's cvttss2si/cvttsd2si instructions do it: truncation toward zero, and
// INT_MIN (0x80000000) for NaN and for values outside the int range, where C++ leaves it undefined.
// Every place where a track value or a row becomes an index goes through here.

#include <climits>
#include <cmath>

inline int truncateToInt(double value)
{
    if (std::isnan(value) || value >= 2147483648.0 || value <= -2147483649.0)
        return INT_MIN;
    return static_cast<int>(value);
}
