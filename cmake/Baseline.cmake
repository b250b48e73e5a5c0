# The benchmark's yardsticks (tools/bench.sh): the baseline, the plain
# rebuild done with one seek and one small read or write per record
# access, and the floor, a durable copy of the same files. Measuring tools
# for POSIX systems only, like the script that runs them; not installed.
if(WIN32)
  return()
endif()

add_executable(baseline-rebuild tools/baseline_rebuild.cc)
add_executable(durable-copy tools/durable_copy.cc)

if(TARGET vortanelle_tests)
  target_compile_definitions(vortanelle_tests PRIVATE
    BASELINE_BINARY="$<TARGET_FILE:baseline-rebuild>"
    DURABLE_COPY_BINARY="$<TARGET_FILE:durable-copy>")
  add_dependencies(vortanelle_tests baseline-rebuild durable-copy)
endif()
