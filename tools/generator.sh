# Sourced by the scripts that configure a build directory. choose_generator
# DIR sets the array `generator` to the options that make DIR a Ninja
# build when Ninja is installed, and leaves it empty otherwise. A build
# directory already configured keeps its generator: CMake cannot change it.
choose_generator() {
  generator=()
  if ! grep -qs '^CMAKE_GENERATOR:' "$1/CMakeCache.txt" && command -v ninja >/dev/null 2>&1; then
    generator=(-G Ninja)
  fi
}
