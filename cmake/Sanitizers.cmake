# TALVANE_SANITIZE builds the whole tree, tests included, with AddressSanitizer
# and UndefinedBehaviorSanitizer, so that a memory fault or undefined
# arithmetic anywhere in the suite fails it instead of passing by luck.
# scripts/test.sh runs this as a second build in build-asan/.
option(TALVANE_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(TALVANE_SANITIZE)
  if(TALVANE_BUILD_FUZZERS)
    # The fuzzers bring their own sanitizer flags; both at once would link
    # two copies of the runtimes.
    message(FATAL_ERROR "TALVANE_SANITIZE and TALVANE_BUILD_FUZZERS go in separate build folders")
  endif()
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # -O1, as AddressSanitizer advises, and line tables for its stack traces,
  # in place of the build type's -O2 -g (the later flags win): the same
  # checks, in a much shorter build.
  add_compile_options(-O1 -g1)
  # Bounds checks for std::array and friends: an index one past a place table
  # stays inside Globals, where AddressSanitizer cannot see it.
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=address,undefined)
endif()
