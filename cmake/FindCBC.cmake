# FindCBC.cmake - the COIN-OR branch-and-cut solver CBC with Cgl, Osi, Clp and
# CoinUtils (Debian: coinor-libcbc-dev), found through their pkg-config files.
#
#   CBC_FOUND    the cbc pkg-config module and everything it requires
#   CBC::CBC     interface target: include dir (as a system dir, so that the
#                host's warnings stay out of ours) and libraries, CbcSolver
#                included (CbcMain0/CbcMain1 drive CBC as its command does)
#   CBC_VERSION
if(TARGET CBC::CBC)
  set(CBC_FOUND TRUE)
  return()
endif()
set(CBC_FOUND FALSE)
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(TWINSIEVE_CBC QUIET IMPORTED_TARGET GLOBAL cbc)
  if(TWINSIEVE_CBC_FOUND AND TARGET PkgConfig::TWINSIEVE_CBC)
    add_library(CBC::CBC INTERFACE IMPORTED GLOBAL)
    set_target_properties(CBC::CBC PROPERTIES
      INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${TWINSIEVE_CBC_INCLUDE_DIRS}"
      INTERFACE_LINK_LIBRARIES PkgConfig::TWINSIEVE_CBC)
    set(CBC_VERSION ${TWINSIEVE_CBC_VERSION})
    set(CBC_FOUND TRUE)
  endif()
endif()
