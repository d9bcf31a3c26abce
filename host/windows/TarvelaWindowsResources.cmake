# Helpers for tarvela-desktop.rc.
#
#   tarvela_windows_version_header(<dir>)
#     Writes <dir>/tarvela-version.h from the top-level project() version; the .rc includes it,
#     so whatever compiles the .rc needs <dir> on its include path.
#
#   tarvela_compile_windows_res(<output.res>)
#     Adds a custom command that compiles the .rc into a .res with the MinGW windres, so Linux
#     builds can check what the Windows executable will carry. Fails at configure time if windres
#     is missing (Debian: binutils-mingw-w64-x86-64).

set(TARVELA_WINDOWS_RESOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}")

function(tarvela_windows_version_header dir)
  set(major "${CMAKE_PROJECT_VERSION_MAJOR}")
  set(minor "${CMAKE_PROJECT_VERSION_MINOR}")
  set(patch "${CMAKE_PROJECT_VERSION_PATCH}")
  set(tweak "${CMAKE_PROJECT_VERSION_TWEAK}")
  foreach(part major minor patch tweak)
    if("${${part}}" STREQUAL "")
      set(${part} 0)
    endif()
  endforeach()
  set(TARVELA_RC_VERSION_BINARY "${major},${minor},${patch},${tweak}")
  set(TARVELA_RC_VERSION_TEXT "${CMAKE_PROJECT_VERSION}")
  configure_file("${TARVELA_WINDOWS_RESOURCE_DIR}/version.h.in" "${dir}/tarvela-version.h" @ONLY)
endfunction()

function(tarvela_compile_windows_res output)
  find_program(TARVELA_WINDRES NAMES x86_64-w64-mingw32-windres)
  if(NOT TARVELA_WINDRES)
    message(FATAL_ERROR "x86_64-w64-mingw32-windres not found; it compiles the Windows resources "
      "(install the Debian package binutils-mingw-w64-x86-64)")
  endif()

  # windres would otherwise call x86_64-w64-mingw32-gcc, which the binutils package lacks;
  # the .rc needs nothing beyond plain C preprocessing, so the host compiler does.
  if(CMAKE_C_COMPILER)
    set(preprocessor "${CMAKE_C_COMPILER}")
  else()
    set(preprocessor "${CMAKE_CXX_COMPILER}")
  endif()

  set(generated "${CMAKE_CURRENT_BINARY_DIR}/tarvela-windows-rc")
  tarvela_windows_version_header("${generated}")

  set(dir "${TARVELA_WINDOWS_RESOURCE_DIR}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${TARVELA_WINDRES}"
      "--preprocessor=${preprocessor}"
      --preprocessor-arg=-E --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED
      "--include-dir=${generated}" "--include-dir=${dir}"
      -O res -i "${dir}/tarvela-desktop.rc" -o "${output}"
    # File names in the .rc are relative to its own folder.
    WORKING_DIRECTORY "${dir}"
    DEPENDS
      "${dir}/tarvela-desktop.rc"
      "${dir}/tarvela-desktop.manifest"
      "${dir}/../icons/icon.ico"
      "${generated}/tarvela-version.h"
    COMMENT "Compiling Windows resources into ${output}"
    VERBATIM)
endfunction()
