#pragma once

// Which extended arithmetic route/ runs on, chosen when the build is
// configured (route/CMakeLists.txt): the compiler's own long double where it
// is the x87 80-bit type, GNU MPFR rounding exactly as that type elsewhere
// or when TALVANE_PORTABLE_MATH is on. Only route/'s sources include this;
// nothing outside route/ can tell which one it got.

#if TALVANE_ROUTE_PORTABLE
#include "route/ExtendedMpfr.h"
#else
#include "route/ExtendedX87.h"
#endif

#if TALVANE_ROUTE_PORTABLE
using Arithmetic = Mpfr;
#else
using Arithmetic = X87;
#endif
