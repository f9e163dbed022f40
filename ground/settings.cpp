/*
 * Defines the program's one settings object. The sum of the three defined() tests must be 1, so a
 * build naming no version, or two, stops here. The initializers follow the field order of
 * version_settings.
 */
#include "ground/settings.h"

#if defined(BRANTEL_VERSION_47b) + defined(BRANTEL_VERSION_47a) + defined(BRANTEL_VERSION_46a) != 1
#error "define exactly one of BRANTEL_VERSION_47b, BRANTEL_VERSION_47a, BRANTEL_VERSION_46a"
#endif

namespace ground {

#if defined(BRANTEL_VERSION_47b)
const version_settings settings{"brantel47b", "47b", false, false, true, false};
#elif defined(BRANTEL_VERSION_47a)
const version_settings settings{"brantel47a", "47a", true, true, true, false};
#elif defined(BRANTEL_VERSION_46a)
const version_settings settings{"brantel46a", "46a", true, true, false, true};
#else
#error "define exactly one of BRANTEL_VERSION_47b, BRANTEL_VERSION_47a, BRANTEL_VERSION_46a"
#endif

}  // namespace ground
