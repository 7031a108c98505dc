#pragma once

// Whether the compiler optimised this build. A time bound holds the program's promise for its
// optimised builds (Release, RelWithDebInfo); an unoptimised one (Debug, the sanitizers') runs the
// same code several times slower, and some costs a hundred times.
#if defined(__OPTIMIZE__)
inline constexpr bool optimised_build = true;
#else
inline constexpr bool optimised_build = false;
#endif
