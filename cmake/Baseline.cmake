# The benchmark's baseline: the plain rebuild done with one seek and one
# small read or write per record access (tools/bench.sh). A measuring tool
# for POSIX systems only, like the script that runs it; it is not installed.
if(WIN32)
  return()
endif()

add_executable(baseline-rebuild tools/baseline_rebuild.cc)

if(TARGET vortanelle_tests)
  target_compile_definitions(vortanelle_tests PRIVATE
    BASELINE_BINARY="$<TARGET_FILE:baseline-rebuild>")
  add_dependencies(vortanelle_tests baseline-rebuild)
endif()
