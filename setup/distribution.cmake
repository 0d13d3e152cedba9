# Makes a distribution folder: the setup program with what it needs to
# start, SETUP.INF for Tressil, and the files to install, the larger ones
# compressed with our compressor under names whose last character is '_'.
# Run by the target `distribution` (setup/CMakeLists.txt):
#
#   cmake -DBIN_DIR=<built programs> -DDIST_DIR=<folder to make>
#         -DCOMPRESS=<szdd_compress> [-DSTRIP=<strip>] -DVERSION=<x.y.z>
#         -P distribution.cmake
#
# The libraries are those of ours that the programs load (found in their
# ELF files, and those that one of them opens with dlopen, listed below), so
# a library that joins or leaves the program needs no edit here. The setup program's own libraries lie beside it as they are, and its
# script installs them from there; the others are compressed. Debugging
# information is left out (strip --strip-debug), and every file keeps the
# modification time of the built one, so that the script's time check sees
# an unchanged file as unchanged.
cmake_minimum_required(VERSION 3.25)

foreach(variable BIN_DIR DIST_DIR COMPRESS VERSION)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "distribution.cmake: ${variable} is not set")
  endif()
endforeach()

# Files from this size on go compressed.
set(COMPRESS_FROM 4096)

set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM linux+elf)

# The libraries of ours (in BIN_DIR) that `program` loads, directly or not.
function(libraries_of out program)
  file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES ${program}
    RESOLVED_DEPENDENCIES_VAR found
    UNRESOLVED_DEPENDENCIES_VAR missing
    DIRECTORIES ${BIN_DIR}
    POST_INCLUDE_REGEXES "^${BIN_DIR}/"
    POST_EXCLUDE_REGEXES ".*")
  set(names "")
  foreach(path IN LISTS found)
    get_filename_component(name ${path} NAME)
    list(APPEND names ${name})
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# Copies `name` from BIN_DIR to `directory`, without debugging information
# and with its modification time.
function(stage name directory)
  if(STRIP)
    execute_process(COMMAND ${STRIP} --strip-debug -p -o ${directory}/${name} ${BIN_DIR}/${name}
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "distribution.cmake: cannot strip ${name}")
    endif()
  else()
    file(COPY ${BIN_DIR}/${name} DESTINATION ${directory})
  endif()
endfunction()

# What the install dialog's progress shows while a file is copied.
function(description_of out name)
  if(name STREQUAL "tressil")
    set(text "Tressil program")
  elseif(name STREQUAL "TRESSIL.HLP")
    set(text "Tressil help file")
  elseif(name STREQUAL "libkavril3.so")
    set(text "KAVRIL3 file library")
  elseif(name STREQUAL "libvoltan.so")
    set(text "VOLTAN progress bar library")
  elseif(name STREQUAL "libtressil_kernel.so")
    set(text "Platform layer: files")
  elseif(name STREQUAL "libtressil_user.so")
    set(text "Platform layer: windows")
  elseif(name STREQUAL "libtressil_user_qt.so")
    set(text "Platform layer: windows over Qt")
  else()
    string(REGEX REPLACE "^lib(.*)\\.so.*$" "\\1" short ${name})
    set(text "Library ${short}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The libraries of ours that another one opens with dlopen, which no ELF file
# names: each goes wherever the library that opens it goes, right behind it.
set(OPENED_BY_libtressil_user.so libtressil_user_qt.so)

function(with_opened out)
  set(names "")
  foreach(name IN LISTS ${out})
    list(APPEND names ${name})
    foreach(opened IN LISTS OPENED_BY_${name})
      if(NOT EXISTS ${BIN_DIR}/${opened})
        message(FATAL_ERROR "distribution.cmake: ${name} opens ${opened}, which is not built")
      endif()
      list(APPEND names ${opened})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} ${names} PARENT_SCOPE)
endfunction()

libraries_of(setup_libraries ${BIN_DIR}/setup)
libraries_of(program_libraries ${BIN_DIR}/tressil)
with_opened(setup_libraries)
with_opened(program_libraries)

set(staging ${DIST_DIR}.staging)
file(REMOVE_RECURSE ${DIST_DIR} ${staging})
file(MAKE_DIRECTORY ${DIST_DIR} ${staging})

foreach(name setup ${setup_libraries})
  stage(${name} ${DIST_DIR})
endforeach()

set(CRLF "\r\n")
set(files "")
set(space 0)
foreach(name tressil ${program_libraries} TRESSIL.HLP)
  if(name IN_LIST setup_libraries)
    set(from ${DIST_DIR}/${name})
    set(on_disk ${name})
    set(flags "s")
  else()
    if(name STREQUAL "TRESSIL.HLP")
      file(COPY ${BIN_DIR}/${name} DESTINATION ${staging})
    else()
      stage(${name} ${staging})
    endif()
    set(from ${staging}/${name})
    file(SIZE ${from} bytes)
    if(bytes LESS COMPRESS_FROM)
      file(COPY ${from} DESTINATION ${DIST_DIR})
      set(on_disk ${name})
      set(flags "s")
    else()
      string(REGEX REPLACE ".$" "_" on_disk ${name})
      execute_process(COMMAND ${COMPRESS} ${from} ${DIST_DIR}/${on_disk} RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "distribution.cmake: cannot compress ${name}")
      endif()
      set(flags "c s")
    endif()
  endif()
  if(name STREQUAL "TRESSIL.HLP")
    string(APPEND flags " o1")
  endif()
  file(SIZE ${from} bytes)
  math(EXPR space "${space} + ${bytes}")
  description_of(description ${name})
  string(APPEND files "${description},${on_disk},1,1,${bytes},${flags}${CRLF}")
endforeach()
file(REMOVE_RECURSE ${staging})

set(script "")
string(APPEND script "; Tressil ${VERSION}: the installation script, made by the build.${CRLF}")
string(APPEND script "[Application]${CRLF}")
string(APPEND script "AppName=Tressil${CRLF}")
string(APPEND script "DefDir=~/.local/opt/tressil${CRLF}")
string(APPEND script "SpaceNeeded=${space}${CRLF}")
string(APPEND script "DefPMGroup=TRESSIL.GRP,Tressil${CRLF}")
string(APPEND script "${CRLF}[Disks]${CRLF}")
string(APPEND script "1=Tressil ${VERSION} Distribution${CRLF}")
string(APPEND script "${CRLF}[Dirs]${CRLF}")
string(APPEND script "1=.${CRLF}")
string(APPEND script "${CRLF}[Files]${CRLF}")
string(APPEND script "${files}")
string(APPEND script "${CRLF}[PM Info]${CRLF}")
string(APPEND script "tressil,Tressil${CRLF}")
string(APPEND script "${CRLF}[Options]${CRLF}")
string(APPEND script "1=Help File${CRLF}")
string(APPEND script "${CRLF}[End]${CRLF}")
file(WRITE ${DIST_DIR}/SETUP.INF "${script}")
