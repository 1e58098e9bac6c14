# TwinsieveInstall.cmake - the installed package: the CMake package
# (twinsieveConfig.cmake, its version file, one exported target set for the
# core and one per host module), the pkg-config files and the Debian package
# (CPack). Included by the top CMakeLists.txt after twinsieve_core exists.
#
#   twinsieve_install_module(TARGET <library target> EXPORT_NAME <name>
#       HEADER <header, source-relative>       -> include/twinsieve/<name>.h
#       [HEADERS <more headers>]               -> include/twinsieve/<same path>
#       [FIND_PACKAGE <package>...]            found by the installed config first;
#                                              cmake/Find<package>.cmake is installed with it
#       [PKGCONFIG_IMPORTED <prefix> <pkg-config module>...]
#                                              the installed config calls
#                                              pkg_check_modules(<prefix> IMPORTED_TARGET ...)
#       [PKGCONFIG_NAME <file name>]           writes <file name>.pc (Requires: twinsieve)
#       [PKGCONFIG_REQUIRES <pkg-config module>...]
#       [PKGCONFIG_LIBS <flags or library paths>...]   paths become -L/-l flags
#       [PKGCONFIG_CFLAGS <flags or include directories>...]   directories become -I
#       [DEBIAN_DEPENDS <Debian package>...])
#   A host module calls it once its library target exists; the target is then
#   twinsieve::<name> for find_package users, the COMPONENT <name> of the
#   package. The installed config loads a module only when its own
#   dependencies are found, so a missing host does not hide the core.
#
#   twinsieve_package_depends([DEBIAN_DEPENDS ...] [DEBIAN_RECOMMENDS ...]
#       [EXPECT <regex of an installed path>...])
#   For what joins the Debian package without a library target (a program, a
#   MiniZinc solver configuration): its Debian dependencies and the paths the
#   package tests must find in the .deb (regexes relative to the prefix).
#
#   twinsieve_finish_package()
#   Called after the host modules: writes twinsieveConfig.cmake with the
#   modules that were built and configures CPack for `cpack -G DEB`.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TWINSIEVE_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/twinsieve)
set(TWINSIEVE_PKGCONFIG_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(TWINSIEVE_INCLUDE_INSTALL_DIR ${CMAKE_INSTALL_INCLUDEDIR}/twinsieve)
set(TWINSIEVE_PACKAGE_BINARY_DIR ${CMAKE_BINARY_DIR}/package)
set(TWINSIEVE_TEMPLATE_DIR ${CMAKE_CURRENT_LIST_DIR})

set(TWINSIEVE_PACKAGE_MAINTAINER "twinsieve developers <twinsieve@localhost>" CACHE STRING
    "Maintainer field of the Debian package")

# The .pc files locate the prefix from their own place (pkg-config's
# ${pcfiledir}), so that an installed tree moved elsewhere, or a .deb unpacked
# with dpkg -x, still gives flags that point into it.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(_twinsieve_pc_prefix "${CMAKE_INSTALL_PREFIX}")
else()
  set(_twinsieve_pc_prefix "\${pcfiledir}")
  string(REPLACE "/" ";" _twinsieve_parts "${TWINSIEVE_PKGCONFIG_INSTALL_DIR}")
  foreach(_part IN LISTS _twinsieve_parts)
    if(NOT _part STREQUAL "" AND NOT _part STREQUAL ".")
      string(APPEND _twinsieve_pc_prefix "/..")
    endif()
  endforeach()
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(_twinsieve_pc_includedir "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(_twinsieve_pc_includedir "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(_twinsieve_pc_libdir "${CMAKE_INSTALL_LIBDIR}")
else()
  set(_twinsieve_pc_libdir "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()

# What the package holds, for twinsieve_finish_package and the package tests.
set_property(GLOBAL PROPERTY TWINSIEVE_PACKAGE_MODULES "")
set_property(GLOBAL PROPERTY TWINSIEVE_PACKAGE_PKGCONFIG "twinsieve")
set_property(GLOBAL PROPERTY TWINSIEVE_PACKAGE_DEBIAN_DEPENDS "libc6-dev" "libstdc++-dev")
set_property(GLOBAL PROPERTY TWINSIEVE_PACKAGE_DEBIAN_RECOMMENDS "")
set_property(GLOBAL PROPERTY TWINSIEVE_PACKAGE_EXPECT "")
set_property(GLOBAL PROPERTY TWINSIEVE_PACKAGE_HOSTS "")

# Writes <name>.pc; LIBS entries that are library paths become -L/-l flags
# (the system directories are left to the linker's own search).
function(_twinsieve_write_pc name description requires libs cflags)
  set(include_flags "-I\${includedir}")
  foreach(item IN LISTS cflags)
    if(IS_ABSOLUTE "${item}")
      if(NOT item IN_LIST CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
        list(APPEND include_flags "-I${item}")
      endif()
    else()
      list(APPEND include_flags "${item}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES include_flags)
  list(JOIN include_flags " " include_flags)
  set(flags "")
  foreach(item IN LISTS libs)
    if(IS_ABSOLUTE "${item}")
      get_filename_component(dir "${item}" DIRECTORY)
      get_filename_component(file "${item}" NAME_WE)
      string(REGEX REPLACE "^lib" "" file "${file}")
      if(NOT dir IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
        list(APPEND flags "-L${dir}")
      endif()
      list(APPEND flags "-l${file}")
    else()
      list(APPEND flags "${item}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES flags)
  list(JOIN flags " " flags)
  list(REMOVE_ITEM requires "")
  list(JOIN requires " " requires)
  if(NOT requires STREQUAL "")
    set(requires "Requires: ${requires}\n")
  endif()
  set(TWINSIEVE_PC_NAME ${name})
  set(TWINSIEVE_PC_DESCRIPTION ${description})
  set(TWINSIEVE_PC_REQUIRES ${requires})
  set(TWINSIEVE_PC_LIBS ${flags})
  set(TWINSIEVE_PC_CFLAGS ${include_flags})
  set(TWINSIEVE_PC_PREFIX ${_twinsieve_pc_prefix})
  set(TWINSIEVE_PC_INCLUDEDIR ${_twinsieve_pc_includedir})
  set(TWINSIEVE_PC_LIBDIR ${_twinsieve_pc_libdir})
  configure_file(${TWINSIEVE_TEMPLATE_DIR}/twinsieve.pc.in
                 ${TWINSIEVE_PACKAGE_BINARY_DIR}/${name}.pc.in @ONLY)
  # The library's file name is known at generation time only.
  file(GENERATE OUTPUT ${TWINSIEVE_PACKAGE_BINARY_DIR}/${name}.pc
       INPUT ${TWINSIEVE_PACKAGE_BINARY_DIR}/${name}.pc.in)
  install(FILES ${TWINSIEVE_PACKAGE_BINARY_DIR}/${name}.pc
          DESTINATION ${TWINSIEVE_PKGCONFIG_INSTALL_DIR})
endfunction()

# --- the core: libtwinsieve.a as twinsieve::twinsieve ------------------------
# Its headers keep the source layout under include/twinsieve/ (the object
# modules are compiled against that layout); the entry points
# <twinsieve/twinsieve.h>, <twinsieve/kp.h> and <twinsieve/utilbox.h> forward to
# them, so that one include directory, include/, serves package users.
set_target_properties(twinsieve_core PROPERTIES EXPORT_NAME twinsieve)
target_include_directories(twinsieve_core INTERFACE
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS twinsieve_core EXPORT twinsieveTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT twinsieveTargets NAMESPACE twinsieve::
        DESTINATION ${TWINSIEVE_CMAKE_INSTALL_DIR})

foreach(_entry "twinsieve|twinsieve/twinsieve.h|Twinsieve, the propagator"
               "twinsieve_reduced|twinsieve/twinsieve_reduced.h|ReducedTwinsieve, the propagator with its reduced mode"
               "kp|kp/kp.h|KPSUB, one knapsack subproblem (bound, filters, cuts)"
               "utilbox|utilbox/utilbox.h|the utilities")
  string(REPLACE "|" ";" _entry "${_entry}")
  list(GET _entry 0 _name)
  list(GET _entry 1 _path)
  list(GET _entry 2 _what)
  file(CONFIGURE OUTPUT ${TWINSIEVE_PACKAGE_BINARY_DIR}/include/twinsieve/${_name}.h
       CONTENT "// twinsieve/${_name}.h - ${_what}; the declarations live in ${_path}\n// next to this file.\n#include \"${_path}\"\n")
  install(FILES ${TWINSIEVE_PACKAGE_BINARY_DIR}/include/twinsieve/${_name}.h
          DESTINATION ${TWINSIEVE_INCLUDE_INSTALL_DIR})
  set_property(GLOBAL APPEND PROPERTY TWINSIEVE_PACKAGE_EXPECT
               "${CMAKE_INSTALL_INCLUDEDIR}/twinsieve/${_name}.h" "${CMAKE_INSTALL_INCLUDEDIR}/twinsieve/${_path}")
endforeach()
set_property(GLOBAL APPEND PROPERTY TWINSIEVE_PACKAGE_EXPECT
  "${CMAKE_INSTALL_LIBDIR}/libtwinsieve.a"
  "${TWINSIEVE_CMAKE_INSTALL_DIR}/twinsieveConfig.cmake"
  "${TWINSIEVE_CMAKE_INSTALL_DIR}/twinsieveConfigVersion.cmake"
  "${TWINSIEVE_CMAKE_INSTALL_DIR}/twinsieveTargets.cmake"
  "${TWINSIEVE_PKGCONFIG_INSTALL_DIR}/twinsieve.pc"
  "${CMAKE_INSTALL_BINDIR}/knapsolve"
  "lib/twinsieve/twinsieve.o" "lib/twinsieve/twinsieve_reduced.o" "lib/twinsieve/libkp.a"
  "lib/twinsieve/utilbox.o")
_twinsieve_write_pc(twinsieve
  "Knapsack constraint propagator, knapsack subproblem and cover cuts" "" "-L\${libdir};-ltwinsieve" "")

# --- host modules ----------------------------------------------------------
function(twinsieve_install_module)
  cmake_parse_arguments(M "" "TARGET;EXPORT_NAME;HEADER;PKGCONFIG_NAME"
    "HEADERS;FIND_PACKAGE;PKGCONFIG_IMPORTED;PKGCONFIG_REQUIRES;PKGCONFIG_LIBS;PKGCONFIG_CFLAGS;DEBIAN_DEPENDS"
    ${ARGN})
  if(NOT M_TARGET OR NOT M_EXPORT_NAME OR NOT M_HEADER)
    message(FATAL_ERROR "twinsieve_install_module needs TARGET, EXPORT_NAME and HEADER")
  endif()
  if(NOT TARGET ${M_TARGET})
    message(FATAL_ERROR "twinsieve_install_module: ${M_TARGET} is not a target")
  endif()
  set(name ${M_EXPORT_NAME})
  get_filename_component(header_abs "${M_HEADER}" ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})

  set_target_properties(${M_TARGET} PROPERTIES EXPORT_NAME ${name})
  target_include_directories(${M_TARGET} INTERFACE
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  install(TARGETS ${M_TARGET} EXPORT twinsieve-${name}Targets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(EXPORT twinsieve-${name}Targets NAMESPACE twinsieve::
          DESTINATION ${TWINSIEVE_CMAKE_INSTALL_DIR})
  # The header sits next to the core's source-layout headers, so that its own
  # "twinsieve/twinsieve.h" and "kp/kp.h" resolve beside it.
  install(FILES ${header_abs} DESTINATION ${TWINSIEVE_INCLUDE_INSTALL_DIR}
          RENAME ${name}.h)
  foreach(header IN LISTS M_HEADERS)
    get_filename_component(dir "${header}" DIRECTORY)
    get_filename_component(abs "${header}" ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
    install(FILES ${abs} DESTINATION ${TWINSIEVE_INCLUDE_INSTALL_DIR}/${dir})
    set_property(GLOBAL APPEND PROPERTY TWINSIEVE_PACKAGE_EXPECT
      "${CMAKE_INSTALL_INCLUDEDIR}/twinsieve/${header}")
  endforeach()

  # What the installed config must find before it can load the module.
  set(find_code "")
  foreach(pkg IN LISTS M_FIND_PACKAGE)
    if(EXISTS ${PROJECT_SOURCE_DIR}/cmake/Find${pkg}.cmake)
      install(FILES ${PROJECT_SOURCE_DIR}/cmake/Find${pkg}.cmake
              DESTINATION ${TWINSIEVE_CMAKE_INSTALL_DIR})
    endif()
    string(APPEND find_code
      "  find_package(${pkg} QUIET)\n"
      "  if(NOT ${pkg}_FOUND)\n"
      "    set(_twinsieve_missing \"\${_twinsieve_missing} ${pkg}\")\n"
      "  endif()\n")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TWINSIEVE_PACKAGE_HOSTS ${M_FIND_PACKAGE})
  if(M_PKGCONFIG_IMPORTED)
    set_property(GLOBAL APPEND PROPERTY TWINSIEVE_PACKAGE_HOSTS PkgConfig)
    list(POP_FRONT M_PKGCONFIG_IMPORTED pc_prefix)
    list(JOIN M_PKGCONFIG_IMPORTED " " pc_modules)
    string(APPEND find_code
      "  find_package(PkgConfig QUIET)\n"
      "  if(PKG_CONFIG_FOUND AND NOT TARGET PkgConfig::${pc_prefix})\n"
      "    pkg_check_modules(${pc_prefix} QUIET IMPORTED_TARGET ${pc_modules})\n"
      "  endif()\n"
      "  if(NOT TARGET PkgConfig::${pc_prefix})\n"
      "    set(_twinsieve_missing \"\${_twinsieve_missing} pkg-config:${pc_modules}\")\n"
      "  endif()\n")
  endif()
  set(TWINSIEVE_MODULE_NAME ${name})
  set(TWINSIEVE_MODULE_FIND_CODE "${find_code}")
  configure_file(${TWINSIEVE_TEMPLATE_DIR}/twinsieveModule.cmake.in
                 ${TWINSIEVE_PACKAGE_BINARY_DIR}/twinsieve-${name}.cmake @ONLY)
  install(FILES ${TWINSIEVE_PACKAGE_BINARY_DIR}/twinsieve-${name}.cmake
          DESTINATION ${TWINSIEVE_CMAKE_INSTALL_DIR})

  set_property(GLOBAL APPEND PROPERTY TWINSIEVE_PACKAGE_MODULES ${name})
  set_property(GLOBAL APPEND PROPERTY TWINSIEVE_PACKAGE_DEBIAN_DEPENDS ${M_DEBIAN_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY TWINSIEVE_PACKAGE_EXPECT
    "${CMAKE_INSTALL_INCLUDEDIR}/twinsieve/${name}.h"
    "${CMAKE_INSTALL_LIBDIR}/$<TARGET_LINKER_FILE_NAME:${M_TARGET}>"
    "${TWINSIEVE_CMAKE_INSTALL_DIR}/twinsieve-${name}Targets.cmake")
  if(M_PKGCONFIG_NAME)
    _twinsieve_write_pc(${M_PKGCONFIG_NAME} "twinsieve: the ${name} host module"
      "twinsieve;${M_PKGCONFIG_REQUIRES}"
      "-L\${libdir};-l$<TARGET_FILE_BASE_NAME:${M_TARGET}>;${M_PKGCONFIG_LIBS}"
      "${M_PKGCONFIG_CFLAGS}")
    set_property(GLOBAL APPEND PROPERTY TWINSIEVE_PACKAGE_PKGCONFIG "${M_PKGCONFIG_NAME}|${name}")
    set_property(GLOBAL APPEND PROPERTY TWINSIEVE_PACKAGE_EXPECT
      "${TWINSIEVE_PKGCONFIG_INSTALL_DIR}/${M_PKGCONFIG_NAME}.pc")
  endif()
endfunction()

function(twinsieve_package_depends)
  cmake_parse_arguments(D "" "" "DEBIAN_DEPENDS;DEBIAN_RECOMMENDS;EXPECT" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY TWINSIEVE_PACKAGE_DEBIAN_DEPENDS ${D_DEBIAN_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY TWINSIEVE_PACKAGE_DEBIAN_RECOMMENDS ${D_DEBIAN_RECOMMENDS})
  set_property(GLOBAL APPEND PROPERTY TWINSIEVE_PACKAGE_EXPECT ${D_EXPECT})
endfunction()

# --- the licence: LICENSE as it stands, under the name and in the folder where
# Debian looks for a package's licence (share/doc/twinsieve/), which a plain
# install keeps too.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
set_property(GLOBAL APPEND PROPERTY TWINSIEVE_PACKAGE_EXPECT "${CMAKE_INSTALL_DOCDIR}/copyright")

# --- config, version file, Debian package ------------------------------------
macro(twinsieve_finish_package)
  get_property(TWINSIEVE_PACKAGED_MODULES GLOBAL PROPERTY TWINSIEVE_PACKAGE_MODULES)
  configure_package_config_file(${TWINSIEVE_TEMPLATE_DIR}/twinsieveConfig.cmake.in
    ${TWINSIEVE_PACKAGE_BINARY_DIR}/twinsieveConfig.cmake
    INSTALL_DESTINATION ${TWINSIEVE_CMAKE_INSTALL_DIR}
    NO_SET_AND_CHECK_MACRO)
  write_basic_package_version_file(${TWINSIEVE_PACKAGE_BINARY_DIR}/twinsieveConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${TWINSIEVE_PACKAGE_BINARY_DIR}/twinsieveConfig.cmake
                ${TWINSIEVE_PACKAGE_BINARY_DIR}/twinsieveConfigVersion.cmake
          DESTINATION ${TWINSIEVE_CMAKE_INSTALL_DIR})

  # One .deb of everything installed; the shared libraries the programs link
  # (Gecode's for fzn-twinsieve) come from dpkg-shlibdeps, the development
  # packages a user's build needs from the modules that were built.
  get_property(_twinsieve_depends GLOBAL PROPERTY TWINSIEVE_PACKAGE_DEBIAN_DEPENDS)
  get_property(_twinsieve_recommends GLOBAL PROPERTY TWINSIEVE_PACKAGE_DEBIAN_RECOMMENDS)
  list(REMOVE_DUPLICATES _twinsieve_depends)
  list(REMOVE_DUPLICATES _twinsieve_recommends)
  list(JOIN _twinsieve_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
  list(JOIN _twinsieve_recommends ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME twinsieve)
  set(CPACK_PACKAGE_VENDOR twinsieve)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
      "0/1 knapsack constraint propagator, knapsack cover cuts and the knapsolve demo")
  set(CPACK_PACKAGE_CONTACT "${TWINSIEVE_PACKAGE_MAINTAINER}")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
  find_program(TWINSIEVE_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(TWINSIEVE_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    message(STATUS "dpkg-shlibdeps not found (Debian: dpkg-dev): the .deb would lack the "
                   "dependencies of its programs, cpack -G DEB is not tested")
  endif()
  set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package/deb)
  include(CPack)
endmacro()
