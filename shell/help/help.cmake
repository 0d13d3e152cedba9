# Puts the help file TRESSIL.HLP beside the built program, where the program
# looks for it at start. Include this file from the CMakeLists.txt that builds
# the program:
#
#   include(${PROJECT_SOURCE_DIR}/shell/help/help.cmake)
#
# It defines the target tressil_help (part of the default build), which copies
# the file to ${CMAKE_BINARY_DIR}/bin/TRESSIL.HLP whenever the source changes.
# A target that needs the file when it is built alone can depend on it:
# add_dependencies(<target> tressil_help).
if(NOT TARGET tressil_help)
  set(TRESSIL_HELP_SOURCE ${CMAKE_CURRENT_LIST_DIR}/TRESSIL.HLP)
  set(TRESSIL_HELP_FILE ${CMAKE_BINARY_DIR}/bin/TRESSIL.HLP)
  add_custom_command(OUTPUT ${TRESSIL_HELP_FILE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TRESSIL_HELP_SOURCE} ${TRESSIL_HELP_FILE}
    DEPENDS ${TRESSIL_HELP_SOURCE}
    COMMENT "Putting the help file TRESSIL.HLP beside the program"
    VERBATIM)
  add_custom_target(tressil_help ALL DEPENDS ${TRESSIL_HELP_FILE})
endif()
