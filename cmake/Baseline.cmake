# The benchmark's yardsticks (tools/bench.sh): the baseline, the plain
# rebuild done with one seek and one small read or write per record
# access, and the floor, a durable copy of the same files; and slow-flush,
# which makes every flush of a program cost 10 ms. Measuring tools
# for POSIX systems only, like the script that runs them; not installed.
if(WIN32)
  return()
endif()

add_executable(baseline-rebuild tools/baseline_rebuild.cc)
add_executable(durable-copy tools/durable_copy.cc)
add_library(slow-flush MODULE tools/slow_flush.cc)
set_target_properties(slow-flush PROPERTIES PREFIX "")
target_link_libraries(slow-flush PRIVATE ${CMAKE_DL_LIBS})

if(TARGET vortanelle_tests)
  target_compile_definitions(vortanelle_tests PRIVATE
    BASELINE_BINARY="$<TARGET_FILE:baseline-rebuild>"
    DURABLE_COPY_BINARY="$<TARGET_FILE:durable-copy>")
  add_dependencies(vortanelle_tests baseline-rebuild durable-copy)
endif()
