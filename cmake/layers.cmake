# The layers' include roots. Every target compiles against roots that offer only what it may
# include, so an include that crosses a layer fails to compile: the file is not on its path.
#
# A root is a folder of the build tree holding symbolic links to the parts of src/ it offers, at
# their usual place: the root of "os" holds platform/os, the root of "api" holds platform/win.h,
# platform/kavsh.h and platform/utf8.h, and so on. The sources keep their includes as they are
# ("platform/os/folders.h", "core/state.h").

# kavsh_root(NAME PATH...): the root KAVSH_ROOT_<NAME>, offering the named files and folders of
# src/.
function(kavsh_root name)
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  foreach(path ${ARGN})
    set(link ${root}/${path})
    if(NOT IS_SYMLINK ${link})
      get_filename_component(parent ${link} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${path} ${link} SYMBOLIC)
    endif()
  endforeach()
  set(KAVSH_ROOT_${name} ${root} PARENT_SCOPE)
endfunction()

# kavsh_layer_check(TARGET HEADER found|missing): the test layers.TARGET:HEADER compiles a file
# that includes HEADER with TARGET's include path (its own roots and those it links) and expects
# it to compile, or to fail because HEADER is not found.
function(kavsh_layer_check target header expect)
  string(MAKE_C_IDENTIFIER "${target}_${header}" probe)
  add_test(NAME layers.${target}:${header} COMMAND ${CMAKE_COMMAND}
    -DCOMPILER=${CMAKE_CXX_COMPILER} -DHEADER=${header} -DEXPECT=${expect}
    "-DDIRS=$<JOIN:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,|>"
    -DPROBE=${CMAKE_BINARY_DIR}/layer-checks/${probe}.cpp
    -P ${CMAKE_SOURCE_DIR}/cmake/check_include.cmake)
endfunction()

# The rules, each with an include its target may make beside it, so a check that fails for
# another reason (a path not handed over) shows.
function(kavsh_layer_checks)
  foreach(rule
      # the program: win.h, kavsh.h, its own folders and the resource names, nothing else
      "kavsh_program platform/win.h found" "kavsh_program platform/kavsh.h found"
      "kavsh_program core/state.h found" "kavsh_program resource.h found"
      "kavsh_program platform/os/folders.h missing"
      "kavsh_program platform/loader/loader.h missing"
      "kavsh_program platform/profile/profile_store.h missing"
      "kavsh_program platform/winsys/frontend.h missing"
      "kavsh_program platform/entry/run_program.h missing"
      # the wings, each over what lies below it
      "kavsh_os platform/os/folders.h found" "kavsh_os platform/profile/profile_disk.h missing"
      "kavsh_os platform/loader/runs.h missing" "kavsh_os core/state.h missing"
      "kavsh_profile platform/os/fd_write.h found" "kavsh_profile platform/loader/loader.h missing"
      "kavsh_profile platform/winsys/frontend.h missing"
      "kavsh_loader platform/os/folders.h found"
      "kavsh_loader platform/profile/profile_store.h missing"
      "kavsh_loader platform/winsys/frontend.h missing"
      "kavsh_winsys platform/winsys/window_system.h found"
      "kavsh_winsys platform/profile/profile_store.h missing"
      "kavsh_winsys platform/os/folders.h missing" "kavsh_winsys string_table.h found"
      "kavsh_resources platform/winsys/resources.h found"
      "kavsh_resources platform/os/folders.h missing"
      # the entry wires the wings, above the program's own headers
      "kavsh_entry platform/profile/profile_store.h found" "kavsh_entry core/state.h missing"
      # the front ends drive the window system, below the program and the profile
      "kavsh_script_frontend platform/winsys/keyboard.h found"
      "kavsh_script_frontend core/state.h missing"
      "kavsh_script_frontend platform/profile/profile_store.h missing"
      "kavsh_qt_frontend platform/winsys/frontend.h found" "kavsh_qt_frontend core/state.h missing"
      "kavsh_qt_frontend platform/profile/profile_store.h missing")
    string(REPLACE " " ";" rule "${rule}")
    list(GET rule 0 target)
    if(TARGET ${target}) # the Qt front end is built only where Qt 6 is found
      kavsh_layer_check(${rule})
    endif()
  endforeach()
  # A path that climbs out of a folder ("../os/folders.h") would get past every include path.
  add_test(NAME layers.no_climbing_includes COMMAND ${CMAKE_COMMAND}
    -DSOURCES=${CMAKE_SOURCE_DIR}/src -P ${CMAKE_SOURCE_DIR}/cmake/check_include.cmake)
endfunction()
