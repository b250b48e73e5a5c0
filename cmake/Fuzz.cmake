# The fuzz target rebuild-fuzzer (libFuzzer, so clang only) and the writer
# of its seed corpus. Meant for a build directory of its own, as
# tools/fuzz.sh makes it:
#   cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ \
#     -DVORTANELLE_FUZZ=ON -DVORTANELLE_TESTS=OFF
# Everything built there is instrumented for the fuzzer and runs under
# AddressSanitizer and UndefinedBehaviorSanitizer; undefined behaviour
# aborts, so that the fuzzer sees it as a crash.
option(VORTANELLE_FUZZ "Build the fuzz target rebuild-fuzzer (clang)" OFF)
if(NOT VORTANELLE_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VORTANELLE_FUZZ needs clang: configure with "
    "-DCMAKE_CXX_COMPILER=clang++ in a build directory of its own")
endif()

set(VORTANELLE_FUZZ_SANITIZERS -fsanitize=address,undefined
  -fno-sanitize-recover=all -fno-omit-frame-pointer)
# The standard library's templates are left out of the coverage.
set(VORTANELLE_FUZZ_IGNORELIST ${CMAKE_SOURCE_DIR}/fuzz/coverage-ignorelist.txt)
# The core carries the instrumentation to everything linked with it.
target_compile_options(vortanelle_core PUBLIC -fsanitize=fuzzer-no-link
  -fsanitize-coverage-ignorelist=${VORTANELLE_FUZZ_IGNORELIST}
  ${VORTANELLE_FUZZ_SANITIZERS})
target_link_options(vortanelle_core INTERFACE ${VORTANELLE_FUZZ_SANITIZERS})

# An edit of the list rebuilds what it applies to.
set_property(SOURCE ${CORE_SOURCES} fuzz/rebuild_fuzzer.cc APPEND PROPERTY
  OBJECT_DEPENDS ${VORTANELLE_FUZZ_IGNORELIST})

add_executable(rebuild-fuzzer fuzz/rebuild_fuzzer.cc)
target_include_directories(rebuild-fuzzer PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(rebuild-fuzzer PRIVATE vortanelle_core)
target_link_options(rebuild-fuzzer PRIVATE -fsanitize=fuzzer)

add_executable(fuzz-corpus fuzz/make_corpus.cc tests/support/paf_fixture.cc)
target_include_directories(fuzz-corpus PRIVATE ${CMAKE_SOURCE_DIR}
  ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(fuzz-corpus PRIVATE vortanelle_core)
