# The version resource of a program: a small text description turned into the
# version block that the platform layer reads back from the executable at run
# time (platform/kernel/include/platform/version.h tells the block's format).
#
# tressil_version_resource(<target> <description-file>)
#
# The description holds one "Key=Value" line per value; blank lines and lines
# that begin with '#' are skipped, and blanks around keys and values are
# dropped. The keys:
#
#   Translation=040904E4          language and code page, 8 hexadecimal digits
#   FixedFileVersion=1.1.0.0      the fixed part's file version
#   FixedProductVersion=1.1.0.0   the fixed part's product version
#   <Name>=<text>                 a text value (ProductVersion, FileVersion,
#                                 ReleaseDate, CompanyName, ...), filed under
#                                 the translation; a name is letters and digits
#
# A fixed part is written when either fixed version is given (the other is
# then 0.0.0.0); it describes an application for 16-bit Windows. Text values
# need a Translation. The values are stored as the bytes of the file.
#
# The block goes into the ELF section ".tressil.version" of the target, in a
# generated source marked `used` and `retain`, so neither the compiler nor the
# linker's garbage collection drops it. The description is read when CMake
# configures; the build re-runs CMake when it changes, so an edited
# description gives a rebuilt block without a change of code.

# Little-endian bytes of `value` as hex text, `count` bytes.
function(_tressil_version_le out value count)
  set(hex "")
  set(rest ${value})
  foreach(i RANGE 1 ${count})
    math(EXPR byte "${rest} & 255")
    math(EXPR rest "${rest} >> 8")
    math(EXPR high "${byte} >> 4")
    math(EXPR low "${byte} & 15")
    string(SUBSTRING "0123456789abcdef" ${high} 1 h)
    string(SUBSTRING "0123456789abcdef" ${low} 1 l)
    string(APPEND hex "${h}${l}")
  endforeach()
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

# Pads hex text with zero bytes to a multiple of 4 bytes; `length_out` gets
# the byte length before padding.
function(_tressil_version_pad hex_var length_out)
  string(LENGTH "${${hex_var}}" digits)
  math(EXPR length "${digits} / 2")
  math(EXPR missing "(4 - ${length} % 4) % 4")
  set(padded "${${hex_var}}")
  while(missing GREATER 0)
    string(APPEND padded "00")
    math(EXPR missing "${missing} - 1")
  endwhile()
  set(${hex_var} "${padded}" PARENT_SCOPE)
  set(${length_out} ${length} PARENT_SCOPE)
endfunction()

# One record: key text, value type (0 binary, 1 text) and value as hex text.
function(_tressil_version_record out key type value_hex)
  string(HEX "${key}" key_hex)
  string(APPEND key_hex "00")
  _tressil_version_pad(key_hex key_length)
  set(value "${value_hex}")
  _tressil_version_pad(value value_length)
  string(LENGTH "${key_hex}${value}" digits)
  math(EXPR record_length "8 + ${digits} / 2")
  if(record_length GREATER 65532)
    message(FATAL_ERROR "tressil_version_resource: the value of ${key} is too long")
  endif()
  _tressil_version_le(h1 ${record_length} 2)
  _tressil_version_le(h2 ${value_length} 2)
  _tressil_version_le(h3 ${type} 2)
  _tressil_version_le(h4 ${key_length} 2)
  set(${out} "${h1}${h2}${h3}${h4}${key_hex}${value}" PARENT_SCOPE)
endfunction()

# A version a.b.c.d as the hex text of its two little-endian DWORDs (MS, LS).
function(_tressil_version_numbers out text where)
  if(NOT text MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "${where}: a version is four numbers a.b.c.d, not \"${text}\"")
  endif()
  foreach(i 1 2 3 4)
    set(n${i} ${CMAKE_MATCH_${i}})
    if(n${i} GREATER 65535)
      message(FATAL_ERROR "${where}: each number of a version is at most 65535")
    endif()
  endforeach()
  math(EXPR ms "(${n1} << 16) | ${n2}")
  math(EXPR ls "(${n3} << 16) | ${n4}")
  _tressil_version_le(ms_hex ${ms} 4)
  _tressil_version_le(ls_hex ${ls} 4)
  set(${out} "${ms_hex}${ls_hex}" PARENT_SCOPE)
endfunction()

# The block described by the file, as hex text.
function(_tressil_version_block out description)
  file(READ "${description}" content)
  string(APPEND content "\n")
  set(translation "")
  set(file_version "")
  set(product_version "")
  set(names "")
  set(seen "")
  set(line_number 0)
  # The text is cut at line ends by position, never turned into a CMake list,
  # so a value may hold semicolons and brackets.
  while(NOT content STREQUAL "")
    math(EXPR line_number "${line_number} + 1")
    string(FIND "${content}" "\n" end)
    string(SUBSTRING "${content}" 0 ${end} line)
    math(EXPR next "${end} + 1")
    string(SUBSTRING "${content}" ${next} -1 content)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    set(where "${description}:${line_number}")
    string(FIND "${line}" "=" eq)
    if(eq LESS 0)
      message(FATAL_ERROR "${where}: expected Key=Value")
    endif()
    string(SUBSTRING "${line}" 0 ${eq} key)
    math(EXPR after "${eq} + 1")
    string(SUBSTRING "${line}" ${after} -1 value)
    string(STRIP "${key}" key)
    string(STRIP "${value}" value)
    if(NOT key MATCHES "^[A-Za-z][A-Za-z0-9]*$")
      message(FATAL_ERROR "${where}: a key is letters and digits, not \"${key}\"")
    endif()
    string(TOLOWER "${key}" folded)
    if(folded IN_LIST seen)
      message(FATAL_ERROR "${where}: ${key} is given twice")
    endif()
    list(APPEND seen "${folded}")
    if(folded STREQUAL "translation")
      if(NOT value MATCHES "^[0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]$")
        message(FATAL_ERROR "${where}: Translation is 8 hexadecimal digits, such as 040904E4")
      endif()
      string(TOUPPER "${value}" translation)
    elseif(folded STREQUAL "fixedfileversion")
      _tressil_version_numbers(file_version "${value}" "${where}")
    elseif(folded STREQUAL "fixedproductversion")
      _tressil_version_numbers(product_version "${value}" "${where}")
    else()
      string(HEX "${value}" value_hex)
      set(text_${key} "${value_hex}00")
      list(APPEND names ${key})
    endif()
  endwhile()

  set(records "")
  set(count 0)
  if(NOT file_version STREQUAL "" OR NOT product_version STREQUAL "")
    foreach(v file_version product_version)
      if("${${v}}" STREQUAL "")
        set(${v} "0000000000000000")
      endif()
    endforeach()
    # VS_FIXEDFILEINFO: signature, structure version, file and product
    # versions, flags mask, flags, OS (16-bit Windows), type (application),
    # subtype, date.
    _tressil_version_le(signature 0xFEEF04BD 4)
    _tressil_version_le(structure 0x00010000 4)
    _tressil_version_le(mask 0x3F 4)
    _tressil_version_le(os 0x00010001 4)
    _tressil_version_le(type 1 4)
    set(fixed "${signature}${structure}${file_version}${product_version}${mask}00000000")
    string(APPEND fixed "${os}${type}000000000000000000000000")
    _tressil_version_record(record "" 0 "${fixed}")
    string(APPEND records "${record}")
    math(EXPR count "${count} + 1")
  endif()
  if(NOT translation STREQUAL "")
    string(SUBSTRING "${translation}" 0 4 language)
    string(SUBSTRING "${translation}" 4 4 code_page)
    _tressil_version_le(language_hex 0x${language} 2)
    _tressil_version_le(code_page_hex 0x${code_page} 2)
    _tressil_version_record(record "VarFileInfo\\Translation" 0 "${language_hex}${code_page_hex}")
    string(APPEND records "${record}")
    math(EXPR count "${count} + 1")
  elseif(names)
    message(FATAL_ERROR "${description}: text values need a Translation")
  endif()
  foreach(name IN LISTS names)
    _tressil_version_record(record "StringFileInfo\\${translation}\\${name}" 1 "${text_${name}}")
    string(APPEND records "${record}")
    math(EXPR count "${count} + 1")
  endforeach()

  string(LENGTH "${records}" digits)
  math(EXPR block_length "16 + ${digits} / 2")
  if(block_length GREATER 65536)
    message(FATAL_ERROR "${description}: the version block is larger than 64 KiB")
  endif()
  string(HEX "TRVB" magic)
  _tressil_version_le(format 1 4)
  _tressil_version_le(length_hex ${block_length} 4)
  _tressil_version_le(count_hex ${count} 4)
  set(${out} "${magic}${format}${length_hex}${count_hex}${records}" PARENT_SCOPE)
endfunction()

function(tressil_version_resource target description)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "tressil_version_resource: no target ${target}")
  endif()
  get_filename_component(description "${description}" ABSOLUTE
                         BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${description}")
  _tressil_version_block(block "${description}")

  # Twelve bytes to a line of the initialiser.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " bytes "${block}")
  set(twelve "")
  foreach(i RANGE 1 12)
    string(APPEND twelve "0x[0-9a-f][0-9a-f], ")
  endforeach()
  string(REGEX REPLACE "(${twelve})" "\\1\n    " bytes "${bytes}")
  string(REPLACE ", \n" ",\n" bytes "${bytes}")
  string(REGEX REPLACE "[ \n]+$" "" bytes "${bytes}")

  set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_version_block.cpp")
  file(CONFIGURE OUTPUT "${source}" @ONLY CONTENT
"// Generated by tressil_version_resource from
// @description@;
// edit that file, not this one.
#if defined(__has_attribute)
#if __has_attribute(retain)
#define TRESSIL_VERSION_RETAIN __attribute__((retain))
#endif
#endif
#ifndef TRESSIL_VERSION_RETAIN
#define TRESSIL_VERSION_RETAIN
#endif

namespace {

__attribute__((section(\".tressil.version\"), used, aligned(4))) TRESSIL_VERSION_RETAIN
const unsigned char tressilVersionBlock[] = {
    @bytes@
};

}  // namespace
")
  target_sources(${target} PRIVATE "${source}")
endfunction()
