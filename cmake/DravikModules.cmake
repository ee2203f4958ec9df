# Helpers shared by every module's CMakeLists.txt.

# dravik_test(NAME <target> LABEL <module> SOURCES <files...> [LIBS <libs...>] [ENV <VAR=value>])
# One GoogleTest executable, its cases registered one by one with CTest under the module's label
# (ENV: one environment setting for every case).
# The test main (testsupport/) gives each test process its own lock, temp and log folders, and
# exits with 77 when every test it ran was skipped, which CTest then reports as skipped.
# The fuzz build runs only its fuzz targets, and a build without tests (BUILD_TESTING off) none:
# there a test is defined (so that a module may still set its properties) but neither built by
# default nor registered, and without GoogleTest.
function(dravik_test)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT;ENV" "SOURCES;LIBS" ${ARGN})
  if(NOT BUILD_TESTING)
    add_executable(${T_NAME} EXCLUDE_FROM_ALL ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS})
    return()
  endif()
  if(DRAVIK_FUZZ)
    add_executable(${T_NAME} EXCLUDE_FROM_ALL ${T_SOURCES})
  else()
    add_executable(${T_NAME} ${T_SOURCES})
  endif()
  target_link_libraries(${T_NAME} PRIVATE dravik_testmain GTest::gtest GTest::gmock Threads::Threads ${T_LIBS})
  if(DRAVIK_FUZZ)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(l_env)
  if(T_ENV)
    set(l_env ENVIRONMENT ${T_ENV})
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} SKIP_RETURN_CODE 77 ${l_env}
    DISCOVERY_TIMEOUT 60)
endfunction()

# dravik_shared_library(<target> <sources...>): a shared library with hidden symbols that
# binds calls of its own functions first, so same-named exports of other libraries never
# interpose. Only functions: an exported variable (Tessel's g_LevelDbg) must stay reached
# through the GOT, or the library would write its own copy while programs read the copy the
# linker relocated into them.
# clang leaves a shared library's sanitizer runtime symbols to the program, so --no-undefined
# is kept for builds whose libraries resolve everything themselves.
function(dravik_shared_library name)
  add_library(${name} SHARED ${ARGN})
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic-functions)
  if(NOT (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (DRAVIK_FUZZ OR DRAVIK_SANITIZE)))
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# dravik_link_whole(<shared library> <static module libraries...>): every object of the modules
# goes into the library, also those no entry point reaches (functions kept beside the entry
# points, hidden like the rest). The archives are linked by file, whole, then again by name,
# which adds only their own dependencies.
function(dravik_link_whole target)
  set(l_files)
  foreach(m IN LISTS ARGN)
    list(APPEND l_files $<TARGET_FILE:${m}>)
  endforeach()
  add_dependencies(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE -Wl,--whole-archive ${l_files} -Wl,--no-whole-archive
                        ${ARGN})
endfunction()

# dravik_embed(<target> <symbol> <file>): links the bytes of <file> (usually generated at build
# time) into <target>; the code sees them as
#   extern "C" const unsigned char <symbol>[]; extern "C" const unsigned long <symbol>_size;
function(dravik_embed target symbol file)
  set(asm ${CMAKE_CURRENT_BINARY_DIR}/${symbol}_embed.S)
  file(WRITE ${asm}.in
"    .section .rodata
    .global ${symbol}
    .hidden ${symbol}
    .type ${symbol}, @object
    .balign 16
${symbol}:
    .incbin \"@EMBED_FILE@\"
${symbol}_end:
    .byte 0
    .global ${symbol}_size
    .hidden ${symbol}_size
    .type ${symbol}_size, @object
    .balign 8
${symbol}_size:
    .quad ${symbol}_end - ${symbol}
    .section .note.GNU-stack,\"\",@progbits
")
  set(EMBED_FILE ${file})
  configure_file(${asm}.in ${asm} @ONLY)
  set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS ${file} GENERATED TRUE)
  target_sources(${target} PRIVATE ${asm})
endfunction()

# dravik_fuzz(NAME <target> SOURCES <files...> [LIBS <libs...>] CORPUS <dirs...>)
# A libFuzzer target, built only by the fuzz build (clang, DRAVIK_FUZZ=ON), run briefly by CTest.
# CORPUS: the seed folders (in the source tree, or written at configure time), each holding at
# least one input; they are only read. What the runs find goes to <target>.corpus in the build
# folder, which the next run starts from as well. A run that starts from no input at all fails.
# An input that runs longer than 10 s is reported as a time-out and fails the run.
function(dravik_fuzz)
  if(NOT DRAVIK_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS;CORPUS" ${ARGN})
  foreach(l_dir IN LISTS F_CORPUS)
    file(GLOB l_seeds LIST_DIRECTORIES false "${l_dir}/*")
    if(NOT l_seeds)
      message(FATAL_ERROR "fuzz target ${F_NAME}: no seed in ${l_dir}")
    endif()
  endforeach()
  if(NOT F_CORPUS)
    message(FATAL_ERROR "fuzz target ${F_NAME}: no seed folder (CORPUS)")
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  set(l_found ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}.corpus)
  file(MAKE_DIRECTORY ${l_found})
  set(args -max_total_time=20 -timeout=10 -rss_limit_mb=2048)
  add_test(NAME fuzz.${F_NAME} COMMAND ${F_NAME} ${args} ${l_found} ${F_CORPUS})
  set_tests_properties(fuzz.${F_NAME} PROPERTIES LABELS fuzz TIMEOUT 120
    FAIL_REGULAR_EXPRESSION "A corpus is not provided")
endfunction()
