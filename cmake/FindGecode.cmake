# FindGecode.cmake - Gecode ships no CMake package; find its headers and
# libraries and offer imported targets.
#
#   Gecode_FOUND              the kernel, int, search, minimodel and support libraries
#   Gecode::Gecode            interface target carrying them and the include dir
#   Gecode_FlatZinc_FOUND     also libgecodeflatzinc (and the set/float libraries
#                             the FlatZinc interpreter needs)
#   Gecode::FlatZinc          interface target for it (links Gecode::Gecode)
#   GECODE_INCLUDE_DIR, GECODE_LIBRARIES
find_path(GECODE_INCLUDE_DIR gecode/kernel.hh)
set(GECODE_LIBRARIES "")
set(Gecode_FOUND TRUE)
if(NOT GECODE_INCLUDE_DIR)
  set(Gecode_FOUND FALSE)
endif()
foreach(lib gecodeminimodel gecodeint gecodesearch gecodekernel gecodesupport)
  find_library(GECODE_${lib}_LIBRARY ${lib})
  if(GECODE_${lib}_LIBRARY)
    list(APPEND GECODE_LIBRARIES ${GECODE_${lib}_LIBRARY})
  else()
    set(Gecode_FOUND FALSE)
  endif()
endforeach()
set(GECODE_FOUND ${Gecode_FOUND})

if(Gecode_FOUND AND NOT TARGET Gecode::Gecode)
  add_library(Gecode::Gecode INTERFACE IMPORTED)
  # Gecode's headers are not ours: their warnings are not ours to fix.
  set_target_properties(Gecode::Gecode PROPERTIES
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${GECODE_INCLUDE_DIR}"
    INTERFACE_INCLUDE_DIRECTORIES "${GECODE_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${GECODE_LIBRARIES}")
endif()

set(Gecode_FlatZinc_FOUND FALSE)
if(Gecode_FOUND)
  find_path(GECODE_FLATZINC_INCLUDE_DIR gecode/flatzinc.hh HINTS ${GECODE_INCLUDE_DIR})
  set(GECODE_FLATZINC_LIBRARIES "")
  set(Gecode_FlatZinc_FOUND TRUE)
  if(NOT GECODE_FLATZINC_INCLUDE_DIR)
    set(Gecode_FlatZinc_FOUND FALSE)
  endif()
  foreach(lib gecodeflatzinc gecodedriver gecodeset gecodefloat)
    find_library(GECODE_${lib}_LIBRARY ${lib})
    if(GECODE_${lib}_LIBRARY)
      list(APPEND GECODE_FLATZINC_LIBRARIES ${GECODE_${lib}_LIBRARY})
    else()
      set(Gecode_FlatZinc_FOUND FALSE)
    endif()
  endforeach()
  if(Gecode_FlatZinc_FOUND AND NOT TARGET Gecode::FlatZinc)
    add_library(Gecode::FlatZinc INTERFACE IMPORTED)
    set_target_properties(Gecode::FlatZinc PROPERTIES
      INTERFACE_LINK_LIBRARIES "${GECODE_FLATZINC_LIBRARIES};Gecode::Gecode")
  endif()
endif()
