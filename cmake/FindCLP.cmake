# FindCLP.cmake - COIN-OR's LP solver CLP (Debian: coinor-libclp-dev), found
# through its pkg-config file.
#
#   CLP_FOUND   CLP and CoinUtils
#   CLP::CLP    interface target carrying them; CLP's headers are included as
#               system headers (their warnings are not ours to fix)
find_package(PkgConfig QUIET)
set(CLP_FOUND FALSE)
if(PkgConfig_FOUND)
  pkg_check_modules(PC_CLP QUIET clp)
  if(PC_CLP_FOUND)
    set(CLP_FOUND TRUE)
    if(NOT TARGET CLP::CLP)
      add_library(CLP::CLP INTERFACE IMPORTED GLOBAL)
      set_target_properties(CLP::CLP PROPERTIES
        INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${PC_CLP_INCLUDE_DIRS}"
        INTERFACE_INCLUDE_DIRECTORIES "${PC_CLP_INCLUDE_DIRS}"
        INTERFACE_LINK_LIBRARIES "${PC_CLP_LINK_LIBRARIES}")
    endif()
  endif()
endif()
