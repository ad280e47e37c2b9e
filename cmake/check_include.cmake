# The layer checks (cmake/layers.cmake), run as tests:
#
#   cmake -DCOMPILER=c++ -DHEADER=h -DEXPECT=found|missing -DDIRS=a|b|c -DPROBE=file -P this
#       compiles a file including "h" with the include roots a, b, c: found passes when it
#       compiles, missing when it fails because h is not found.
#   cmake -DSOURCES=dir -P this
#       passes when no file under dir includes a path that climbs out of a folder ("../").
if(DEFINED SOURCES)
  file(GLOB_RECURSE files ${SOURCES}/*.h ${SOURCES}/*.cpp)
  set(bad "")
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
    foreach(line ${lines})
      string(APPEND bad "${f}: ${line}\n")
    endforeach()
  endforeach()
  if(bad)
    message(FATAL_ERROR "includes that climb out of their folder:\n${bad}")
  endif()
  return()
endif()

string(REPLACE "|" ";" dirs "${DIRS}")
set(args -std=c++20 -fsyntax-only)
foreach(d ${dirs})
  list(APPEND args -I${d})
endforeach()
get_filename_component(folder ${PROBE} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
file(WRITE ${PROBE} "#include \"${HEADER}\"\n")
execute_process(COMMAND ${COMPILER} ${args} ${PROBE}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(EXPECT STREQUAL "found")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "\"${HEADER}\" should compile here, but:\n${err}")
  endif()
elseif(result EQUAL 0)
  message(FATAL_ERROR "\"${HEADER}\" compiled, but it lies outside this layer's include path")
elseif(NOT err MATCHES "${HEADER}[^\n]*(No such file|not found)")
  message(FATAL_ERROR "\"${HEADER}\" failed for another reason than its absence:\n${err}")
else()
  message(STATUS "refused as it should be:\n${err}")
endif()
