# The tests, the benchmarks and the fuzz targets are optional parts of the build, switched on by
# the presets that use them. Each checks what it needs when it is switched on and, when that is
# missing, names the Debian package (and the role of deps/packages that holds it) instead of
# failing later in a compiler or linker message.

function(nimbrel_missing option what package role)
    message(FATAL_ERROR
        "${option} is ON, but ${what} is missing.\n"
        "Install the Debian package ${package} (scripts/ensure-deps ${role} installs every "
        "package of the role \"${role}\"), or configure with -D${option}=OFF.")
endfunction()

# Before project(): the fuzz preset names clang as the compiler.
function(nimbrel_require_fuzz_compiler)
    if(NIMBREL_FUZZ AND CMAKE_CXX_COMPILER STREQUAL "clang++")
        find_program(NIMBREL_CLANGXX clang++)
        if(NOT NIMBREL_CLANGXX)
            nimbrel_missing(NIMBREL_FUZZ "the compiler clang++" clang fuzz)
        endif()
    endif()
endfunction()

macro(nimbrel_require_tests)
    find_package(Qt5 5.15 QUIET COMPONENTS Test)
    if(NOT Qt5Test_FOUND)
        nimbrel_missing(NIMBREL_BUILD_TESTS "Qt Test" qtbase5-dev build)
    endif()
    if(NOT WIN32)
        # The end-to-end suites and the package test are Python scripts.
        find_package(Python3 QUIET COMPONENTS Interpreter)
        if(NOT Python3_Interpreter_FOUND)
            nimbrel_missing(NIMBREL_BUILD_TESTS "Python 3" python3 test)
        endif()
    endif()
endmacro()

macro(nimbrel_require_bench)
    find_package(benchmark QUIET)
    if(NOT benchmark_FOUND)
        nimbrel_missing(NIMBREL_BUILD_BENCH "Google Benchmark" libbenchmark-dev bench)
    endif()
endmacro()

function(nimbrel_require_fuzz)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "NIMBREL_FUZZ is ON, but libFuzzer needs clang: configure with "
                            "-DCMAKE_CXX_COMPILER=clang++ (cmake --preset fuzz does).")
    endif()
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer)
    set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=fuzzer)
    if(NIMBREL_SANITIZE)
        list(APPEND CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=address,undefined)
    endif()
    check_cxx_source_compiles([[
        #include <cstddef>
        #include <cstdint>
        extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }
    ]] NIMBREL_HAVE_LIBFUZZER)
    if(NOT NIMBREL_HAVE_LIBFUZZER)
        unset(NIMBREL_HAVE_LIBFUZZER CACHE)  # checked again once the package is there
        nimbrel_missing(NIMBREL_FUZZ "clang's runtime (libFuzzer and the sanitizers)"
                        libclang-rt-dev fuzz)
    endif()
endfunction()
