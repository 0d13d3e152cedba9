# Keeps the include order of a folder of private headers: the order is the
# block "```order" of the folder's README.md, one header name (without .h) at
# the start of each line, the highest first. A file (x.cpp or x.h) may include
# its own header and the headers below its place; a source file without a
# header of its own stands above them all. Fails on an include that runs
# against the order, on a header outside the order and on a name in it
# without its header.
#   cmake -DSOURCE_DIR=<folder> -P include_order.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED SOURCE_DIR OR NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "SOURCE_DIR must name the folder to check")
endif()

file(READ "${SOURCE_DIR}/README.md" readme)
string(REPLACE ";" "," readme "${readme}")
if(NOT readme MATCHES "```order\n([^`]*)```")
  message(FATAL_ERROR "${SOURCE_DIR}/README.md has no ```order block")
endif()
string(REPLACE "\n" ";" block "${CMAKE_MATCH_1}")

set(order "")  # from the top down
foreach(line IN LISTS block)
  if(line MATCHES "^([a-z0-9_]+)")
    list(APPEND order "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(LENGTH order levels)
if(levels EQUAL 0)
  message(FATAL_ERROR "the ```order block of ${SOURCE_DIR}/README.md names no header")
endif()

# The place of a name: 1 for the lowest header, `levels` for the highest, and
# one more for a source file without a header of its own.
function(place_of name out)
  list(FIND order "${name}" index)
  if(index EQUAL -1)
    math(EXPR value "${levels} + 1")
  else()
    math(EXPR value "${levels} - ${index}")
  endif()
  set(${out} ${value} PARENT_SCOPE)
endfunction()

set(faults "")
foreach(name IN LISTS order)
  if(NOT EXISTS "${SOURCE_DIR}/${name}.h")
    list(APPEND faults "the order names ${name}, which has no header ${name}.h")
  endif()
endforeach()

file(GLOB files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(SORT files)
foreach(file IN LISTS files)
  string(REGEX REPLACE "\\.(h|cpp)$" "" base "${file}")
  if(file MATCHES "\\.h$" AND NOT base IN_LIST order)
    list(APPEND faults "${file} is a private header that is not in the order")
    continue()
  endif()
  place_of("${base}" place)
  file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    if(NOT line MATCHES "#[ \t]*include[ \t]*[\"<]([^\">]+)[\">]")
      continue()
    endif()
    set(included "${CMAKE_MATCH_1}")
    if(included MATCHES "/" OR NOT EXISTS "${SOURCE_DIR}/${included}")
      continue()  # a public header, Qt's or the system's
    endif()
    string(REGEX REPLACE "\\.h$" "" other "${included}")
    if(other STREQUAL base OR NOT other IN_LIST order)
      continue()  # its own header; a header outside the order is reported above
    endif()
    place_of("${other}" otherPlace)
    if(NOT otherPlace LESS place)
      list(APPEND faults "${file} includes ${included}, which stands above it")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "the include order of ${SOURCE_DIR} (README.md) is broken:\n  ${text}")
endif()
list(JOIN order " > " shown)
message(STATUS "include order kept: (source files) > ${shown}")
