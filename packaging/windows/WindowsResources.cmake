# Windows resources of Dravelo's executables: version information, icon and application manifest.
#
#   dravelo_windows_resources(<target> DESCRIPTION "<file description>" [GUI])
#
# GUI also makes the target a window program (no console). Including this file defines the
# target dravelo_icons, which renders the icons from packaging/dravelo.svg at build time, and the
# cache variables DRAVELO_ICON_ICO and DRAVELO_ICON_PNG (the 256 px icon for the window, which the
# Windows build cannot read from the SVG). A target that uses DRAVELO_ICON_PNG must depend on
# dravelo_icons.
include_guard(GLOBAL)

# MinGW's platform files enable RC with C; a toolchain without it still gets windres here.
if(NOT CMAKE_RC_COMPILER_LOADED)
  enable_language(RC)
endif()

find_program(DRAVELO_RSVG_CONVERT rsvg-convert)
find_program(DRAVELO_ICOTOOL icotool)
find_program(DRAVELO_IMAGEMAGICK_CONVERT convert)
if(NOT DRAVELO_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert is missing (Debian package librsvg2-bin); it renders the Windows icon.")
endif()
if(NOT DRAVELO_ICOTOOL AND NOT DRAVELO_IMAGEMAGICK_CONVERT)
  message(FATAL_ERROR "icotool is missing (Debian package icoutils); it assembles the Windows icon.")
endif()

set(_dravelo_icon_svg ${CMAKE_SOURCE_DIR}/packaging/dravelo.svg)
set(_dravelo_icon_dir ${CMAKE_BINARY_DIR}/packaging/windows-icons)
set(DRAVELO_ICON_ICO ${_dravelo_icon_dir}/dravelo.ico CACHE INTERNAL "Dravelo's Windows icon")
set(DRAVELO_ICON_PNG ${_dravelo_icon_dir}/dravelo.png CACHE INTERNAL "Dravelo's 256 px window icon")
add_custom_command(
  OUTPUT ${DRAVELO_ICON_ICO} ${DRAVELO_ICON_PNG}
  COMMAND ${CMAKE_COMMAND} -DSVG=${_dravelo_icon_svg} -DOUTPUT_DIR=${_dravelo_icon_dir}
          -DRSVG=${DRAVELO_RSVG_CONVERT} "-DICOTOOL=${DRAVELO_ICOTOOL}"
          "-DCONVERT=${DRAVELO_IMAGEMAGICK_CONVERT}"
          -P ${CMAKE_CURRENT_LIST_DIR}/MakeIcons.cmake
  DEPENDS ${_dravelo_icon_svg} ${CMAKE_CURRENT_LIST_DIR}/MakeIcons.cmake
  COMMENT "Rendering the Windows icons from dravelo.svg"
  VERBATIM)
add_custom_target(dravelo_icons DEPENDS ${DRAVELO_ICON_ICO} ${DRAVELO_ICON_PNG})

# The four numbers Windows keeps in a version (YYYY.MM.DD gives YYYY,M,D,0); leading zeros go
# because the resource compiler reads them as octal.
function(_dravelo_windows_version out_var)
  set(parts "")
  foreach(part MAJOR MINOR PATCH TWEAK)
    set(number "${PROJECT_VERSION_${part}}")
    if(number STREQUAL "")
      set(number 0)
    endif()
    string(REGEX REPLACE "^0+([0-9])" "\\1" number "${number}")
    list(APPEND parts ${number})
  endforeach()
  set(${out_var} ${parts} PARENT_SCOPE)
endfunction()

function(dravelo_windows_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "GUI" "DESCRIPTION" "")
  if(NOT arg_DESCRIPTION)
    message(FATAL_ERROR "dravelo_windows_resources(${target}) needs DESCRIPTION")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "dravelo_windows_resources(${target}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()

  _dravelo_windows_version(version)
  list(JOIN version "," DRAVELO_RC_VERSION_COMMAS)
  list(JOIN version "." DRAVELO_RC_VERSION_DOTS)
  set(DRAVELO_RC_PRODUCT_VERSION "${PROJECT_VERSION}")

  # The holder named in the licence, so that the two never disagree.
  file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE copyright_line REGEX "^Copyright " LIMIT_COUNT 1)
  if(NOT copyright_line)
    message(FATAL_ERROR "No Copyright line in ${CMAKE_SOURCE_DIR}/LICENSE")
  endif()

  get_target_property(output_name ${target} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name ${target})
  endif()

  # Resource strings double their quotes; backslashes would start escapes.
  foreach(text IN ITEMS arg_DESCRIPTION copyright_line)
    string(REPLACE "\\" "\\\\" ${text} "${${text}}")
    string(REPLACE "\"" "\"\"" ${text} "${${text}}")
  endforeach()
  set(DRAVELO_RC_DESCRIPTION "${arg_DESCRIPTION}")
  set(DRAVELO_RC_COPYRIGHT "${copyright_line}")
  set(DRAVELO_RC_INTERNAL_NAME "${output_name}")
  set(DRAVELO_RC_ORIGINAL_FILENAME "${output_name}.exe")
  set(DRAVELO_RC_ICON "${DRAVELO_ICON_ICO}")

  set(DRAVELO_MANIFEST_NAME "Dravelo.${output_name}")
  set(DRAVELO_MANIFEST_DESCRIPTION "${arg_DESCRIPTION}")
  string(REPLACE "&" "&amp;" DRAVELO_MANIFEST_DESCRIPTION "${DRAVELO_MANIFEST_DESCRIPTION}")
  string(REPLACE "<" "&lt;" DRAVELO_MANIFEST_DESCRIPTION "${DRAVELO_MANIFEST_DESCRIPTION}")
  string(REPLACE ">" "&gt;" DRAVELO_MANIFEST_DESCRIPTION "${DRAVELO_MANIFEST_DESCRIPTION}")
  set(manifest ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/dravelo.manifest.in ${manifest} @ONLY)
  set(DRAVELO_RC_MANIFEST "${manifest}")

  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/dravelo.rc.in ${rc} @ONLY)
  # windres reports no dependencies of its own; the icon is made at build time.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${DRAVELO_ICON_ICO};${manifest}")
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} dravelo_icons)
  if(arg_GUI)
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  endif()
endfunction()
