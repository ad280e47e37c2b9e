# kavsh.exe for 64-bit Windows (cross build with mingw-w64, see cmake/mingw-w64.cmake and the
# "windows" preset): the same program sources over the real Win32 API (src/platform/win32) and
# kavsh's own profile document; the dialog, strings, icon, version and manifest from a resource
# script that kavsh-rcgen writes from the resources in res/.
enable_language(RC)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# No -fdata-sections here: for PE targets GCC then puts zero-initialised data into .data$NAME
# sections, so the program's fixed-capacity texts (many KiB each) would be stored in the file
# instead of costing nothing in .bss.
add_compile_options(-Wall -Wextra $<$<NOT:$<CONFIG:Debug>>:-Os> -ffunction-sections)
add_link_options(-static LINKER:--gc-sections $<$<NOT:$<CONFIG:Debug>>:-s>)

# The resource script: kavsh-rcgen is built for and run on the build machine.
find_program(KAVSH_HOST_CXX NAMES c++ g++ clang++ NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(rcgen ${CMAKE_BINARY_DIR}/kavsh-rcgen)
set(rcgen_sources ${CMAKE_SOURCE_DIR}/res/windows/rcgen.cpp ${CMAKE_SOURCE_DIR}/res/dialog_1000.cpp
  ${CMAKE_SOURCE_DIR}/res/strings.cpp)
add_custom_command(OUTPUT ${rcgen}
  COMMAND ${KAVSH_HOST_CXX} -std=c++20 -O1 -I${CMAKE_SOURCE_DIR}/src -I${CMAKE_SOURCE_DIR}/res
    ${rcgen_sources} -o ${rcgen}
  DEPENDS ${rcgen_sources} ${CMAKE_SOURCE_DIR}/res/resource.h
    ${CMAKE_SOURCE_DIR}/src/platform/winsys/resources.h ${CMAKE_SOURCE_DIR}/src/platform/win.h
    ${CMAKE_SOURCE_DIR}/src/platform/win32/status_strip.h
  COMMENT "Building kavsh-rcgen for the build machine")
set(manifest ${CMAKE_SOURCE_DIR}/res/windows/kavsh.manifest)
set(pngs ${CMAKE_SOURCE_DIR}/res/kavsh-32.png ${CMAKE_SOURCE_DIR}/res/kavsh-48.png
  ${CMAKE_SOURCE_DIR}/res/kavsh-256.png)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/kavsh.rc ${CMAKE_BINARY_DIR}/kavsh.ico
  COMMAND ${rcgen} ${CMAKE_BINARY_DIR}/kavsh.rc ${CMAKE_BINARY_DIR}/kavsh.ico ${manifest}
    ${PROJECT_VERSION} ${pngs}
  DEPENDS ${rcgen} ${manifest} ${pngs}
  COMMENT "Writing kavsh.rc from the resources in res/")
# One target owns the script, so the several programs that compile it never build it at once.
add_custom_target(kavsh_rc DEPENDS ${CMAKE_BINARY_DIR}/kavsh.rc ${CMAKE_BINARY_DIR}/kavsh.ico)
set_source_files_properties(${CMAKE_BINARY_DIR}/kavsh.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_BINARY_DIR}/kavsh.ico;${manifest}")

# The layers, as on Linux (cmake/layers.cmake): the program compiles against the platform's
# headers (win.h, kavsh.h, utf8.h; on Windows win.h brings win32/windows_api.h) and resource.h
# only, so an include that crosses a layer fails here too.
include(cmake/layers.cmake)
kavsh_root(api platform/win.h platform/kavsh.h platform/utf8.h platform/win32/windows_api.h)
kavsh_root(program core naming config launch ui)
kavsh_root(win32 platform/win32 platform/profile/profile_doc.h platform/profile/profile_store.h
  platform/profile/profile_files.h platform/loader/loader.h platform/loader/run_output.h
  platform/entry/flush_policy.h platform/loader/record_line.h
  platform/loader/queue.h platform/loader/queue_file.h platform/loader/queue_journal.h
  platform/loader/queue_runs.h platform/loader/queue_disk.h platform/loader/json_text.h)
# res/ is not under src/: resource.h (the program's names) and string_table.h (the platform's
# texts) get roots of their own.
foreach(header resource string_table)
  set(link ${CMAKE_BINARY_DIR}/include/${header}/${header}.h)
  if(NOT IS_SYMLINK ${link})
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/include/${header})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/res/${header}.h ${link} SYMBOLIC)
  endif()
endforeach()

add_library(kavsh_api INTERFACE)
target_include_directories(kavsh_api INTERFACE ${KAVSH_ROOT_api}
  ${CMAKE_BINARY_DIR}/include/resource)

# The string table's texts for the platform (the program reads them through LoadString, from
# the resource script): res/strings.cpp, written in the window system's resource types.
kavsh_root(strings platform/winsys/resources.h platform/winsys/frontend.h)
add_library(kavsh_strings STATIC res/strings.cpp)
target_include_directories(kavsh_strings PUBLIC ${CMAKE_BINARY_DIR}/include/string_table
  PRIVATE ${KAVSH_ROOT_strings})
target_link_libraries(kavsh_strings PRIVATE kavsh_api)

# The platform: kavsh's own calls over Win32, and the profile store of every system (its document,
# its store and the profile calls over it; only its file work is Windows' own, in
# win32/profile.cpp).
file(GLOB KAVSH_WIN32_SOURCES CONFIGURE_DEPENDS src/platform/win32/*.cpp)
list(REMOVE_ITEM KAVSH_WIN32_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/win32/main.cpp)
set(KAVSH_PORTABLE_PROFILE src/platform/profile/profile_doc.cpp
  src/platform/profile/profile_store.cpp src/platform/profile/profile.cpp)
# The queue's core is every system's too; its runs and file work are win32/queue_*.cpp.
set(KAVSH_PORTABLE_QUEUE src/platform/loader/queue.cpp src/platform/loader/queue_file.cpp
  src/platform/loader/queue_journal.cpp src/platform/loader/json_text.cpp)
add_library(kavsh_win32 STATIC ${KAVSH_WIN32_SOURCES} ${KAVSH_PORTABLE_PROFILE}
  ${KAVSH_PORTABLE_QUEUE} src/platform/loader/run_output.cpp src/platform/entry/flush_policy.cpp
  src/platform/loader/record_line.cpp)
target_include_directories(kavsh_win32 PUBLIC ${KAVSH_ROOT_win32})
set_source_files_properties(src/platform/profile/profile_doc.cpp PROPERTIES
  COMPILE_OPTIONS "-include;${CMAKE_SOURCE_DIR}/src/platform/win32/gnu_string.h;-O2")
set_source_files_properties(src/platform/profile/profile_store.cpp PROPERTIES
  COMPILE_OPTIONS "-O2")
target_link_libraries(kavsh_win32 PUBLIC kavsh_api kavsh_strings comdlg32 shell32 gdi32 user32)

# The program, unchanged, linked before the platform that answers its calls.
file(GLOB KAVSH_PROGRAM_SOURCES CONFIGURE_DEPENDS
  src/core/*.cpp src/naming/*.cpp src/config/*.cpp src/launch/*.cpp src/ui/*.cpp)
add_library(kavsh_program STATIC ${KAVSH_PROGRAM_SOURCES})
target_include_directories(kavsh_program PRIVATE ${KAVSH_ROOT_program})
target_link_libraries(kavsh_program PRIVATE kavsh_api INTERFACE $<LINK_ONLY:kavsh_win32>)

add_executable(kavsh WIN32 src/platform/win32/main.cpp ${CMAKE_BINARY_DIR}/kavsh.rc)
add_dependencies(kavsh kavsh_rc)
target_link_libraries(kavsh PRIVATE kavsh_program kavsh_win32)

# Tests, run under Wine (CMAKE_CROSSCOMPILING_EMULATOR) and, for the dialog, in a display.
option(KAVSH_TESTS "Build the tests" ON)
if(KAVSH_TESTS)
  enable_testing()
  add_executable(kavsh-dialog-driver tests/windows/dialog_driver.cpp)
  target_include_directories(kavsh-dialog-driver PRIVATE res src)
  # The chain's steps the driver starts kavsh on, found beside it.
  add_executable(kavsh-test-step tests/windows/step.cpp)
  add_dependencies(kavsh-dialog-driver kavsh-test-step)
  add_test(NAME windows.dialog
    COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/wine-session $<TARGET_FILE:kavsh-dialog-driver>
      $<TARGET_FILE:kavsh> Z:${CMAKE_SOURCE_DIR}/tests/scenarios)
  # No control clipped: kavsh at 96, 120, 144 and 192 DPI, in the dialog's prefix (one at a time).
  add_test(NAME windows.fit
    COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/wine-session $<TARGET_FILE:kavsh-dialog-driver>
      --fit $<TARGET_FILE:kavsh> 96 120 144 192)
  set_tests_properties(windows.dialog windows.fit PROPERTIES TIMEOUT 120
    RESOURCE_LOCK wine-dialog)
endif()

# The layers kept on Windows too: what the program may include, and what it may not.
if(KAVSH_TESTS)
  foreach(rule "kavsh_program platform/win.h found" "kavsh_program platform/kavsh.h found"
      "kavsh_program platform/utf8.h found" "kavsh_program resource.h found"
      "kavsh_program core/state.h found" "kavsh_program platform/win32/profile.h missing"
      "kavsh_program platform/win32/dialog.h missing" "kavsh_program string_table.h missing"
      "kavsh_program platform/profile/profile_doc.h missing"
      "kavsh_program platform/profile/profile_store.h missing"
      "kavsh_win32 platform/win32/profile.h found" "kavsh_win32 core/state.h missing"
      "kavsh_win32 platform/profile/profile_files.h found"
      "kavsh_win32 platform/profile/profile_disk.h missing"
      "kavsh_win32 platform/os/safe_file.h missing"
      "kavsh_win32 platform/loader/queue.h found" "kavsh_win32 platform/loader/queue_disk.h found"
      "kavsh_win32 platform/loader/runs.h missing" "kavsh_program platform/loader/queue.h missing")
    string(REPLACE " " ";" rule "${rule}")
    kavsh_layer_check(${rule})
  endforeach()
  add_test(NAME layers.no_climbing_includes COMMAND ${CMAKE_COMMAND}
    -DSOURCES=${CMAKE_SOURCE_DIR}/src -P ${CMAKE_SOURCE_DIR}/cmake/check_include.cmake)
endif()

# The unit tests of the program's portable parts, each a GoogleTest program run by wine64.
if(KAVSH_TESTS AND EXISTS /usr/src/googletest/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Two Wine prefixes: Wine's desktop process keeps the display of the program that started
  # it, so the dialog's display session and the tests without a display share none.
  set(unit_prefix ${CMAKE_BINARY_DIR}/wineprefix-unit)
  set(wine_env "WINEPREFIX=${unit_prefix}" "WINEDLLOVERRIDES=mscoree,mshtml=" "WINEDEBUG=-all")
  add_test(NAME windows.prefix
    COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/wine-session --prepare ${CMAKE_BINARY_DIR})
  add_test(NAME windows.prefix-unit
    COMMAND ${CMAKE_COMMAND} -E env KAVSH_WINEPREFIX=${unit_prefix}
      ${CMAKE_SOURCE_DIR}/tests/windows/wine-session --prepare ${CMAKE_BINARY_DIR})
  set_tests_properties(windows.prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)
  set_tests_properties(windows.prefix-unit PROPERTIES FIXTURES_SETUP wine-unit TIMEOUT 120)
  set_tests_properties(windows.dialog windows.fit PROPERTIES FIXTURES_REQUIRED wine)
  # settings_test works on POSIX profile files (its helpers make folders and fsync): not here.
  foreach(group core naming config)
    file(GLOB sources CONFIGURE_DEPENDS tests/unit/${group}/*.cpp)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/tests/unit/config/settings_test.cpp)
    # With kavsh's resources: the program's LoadString reads the test program's string table.
    add_executable(test_${group} ${sources} ${CMAKE_BINARY_DIR}/kavsh.rc)
    add_dependencies(test_${group} kavsh_rc)
    target_include_directories(test_${group} PRIVATE tests src res)
    target_link_libraries(test_${group} PRIVATE kavsh_program kavsh_win32 GTest::gtest_main)
    add_test(NAME windows.unit.${group} COMMAND test_${group})
    set_tests_properties(windows.unit.${group} PROPERTIES ENVIRONMENT "${wine_env}"
      FIXTURES_REQUIRED wine-unit TIMEOUT 120)
  endforeach()
  # The profile store's tests that use the profile calls alone (the others work on POSIX files):
  # the same store over Win32's files.
  add_executable(test_platform_profile tests/unit/platform/profile/profile_store_saves_test.cpp)
  target_include_directories(test_platform_profile PRIVATE tests src)
  target_link_libraries(test_platform_profile PRIVATE kavsh_win32 GTest::gtest_main)
  add_test(NAME windows.unit.platform_profile COMMAND test_platform_profile)
  set_tests_properties(windows.unit.platform_profile PROPERTIES ENVIRONMENT "${wine_env}"
    FIXTURES_REQUIRED wine-unit TIMEOUT 120)
  # The Windows platform's own portable parts (the status line's words and elision) and the
  # queue's core over Win32's files and the Windows loader.
  file(GLOB sources CONFIGURE_DEPENDS tests/windows/unit/*.cpp)
  add_executable(test_win32 ${sources} ${CMAKE_BINARY_DIR}/kavsh.rc)
  add_dependencies(test_win32 kavsh_rc)
  target_link_libraries(test_win32 PRIVATE kavsh_win32 GTest::gtest_main)
  add_test(NAME windows.unit.win32 COMMAND test_win32)
  set_tests_properties(windows.unit.win32 PROPERTIES ENVIRONMENT "${wine_env}"
    FIXTURES_REQUIRED wine-unit TIMEOUT 120)
  # The dialog template arranged before the dialog is made.
  add_executable(test_dialog_template tests/windows/dialog_template_test.cpp)
  target_include_directories(test_dialog_template PRIVATE src)
  target_link_libraries(test_dialog_template PRIVATE kavsh_win32 GTest::gtest_main)
  add_test(NAME windows.unit.dialog_template COMMAND test_dialog_template)
  set_tests_properties(windows.unit.dialog_template PROPERTIES ENVIRONMENT "${wine_env}"
    FIXTURES_REQUIRED wine-unit TIMEOUT 120)
endif()

# The benchmarks under Wine (bench/windows/run): start to a painted dialog against a minimal
# dialog program of kavsh's size, and kavsh.exe's size.
option(KAVSH_BENCH "Build the benchmarks" ON)
if(KAVSH_BENCH)
  # With kavsh's manifest, so both load the same system parts.
  file(WRITE ${CMAKE_BINARY_DIR}/minimal_dialog.rc "1 24 \"${manifest}\"\n")
  add_executable(kavsh-minimal-dialog WIN32 bench/windows/minimal_dialog.cpp
    ${CMAKE_BINARY_DIR}/minimal_dialog.rc)
  target_include_directories(kavsh-minimal-dialog PRIVATE src)
  target_link_libraries(kavsh-minimal-dialog PRIVATE user32)
  add_executable(bench_windows_startup bench/windows/startup_bench.cpp)
  target_link_libraries(bench_windows_startup PRIVATE user32)
endif()
