#pragma once

// Whether the program under test was built optimised; the tests' own code may not be (Release
// compiles it without optimisation). A time bound holds the program's promise for its optimised
// builds (Release, RelWithDebInfo, MinSizeRel); an unoptimised one (Debug, the sanitizers') runs
// the same code several times slower, and some costs a hundred times.
#if defined(QUORVANE_TEST_OPTIMISED_PROGRAM)
inline constexpr bool optimised_build = true;
#else
inline constexpr bool optimised_build = false;
#endif
