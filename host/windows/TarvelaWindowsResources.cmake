# Helpers for tarvela-desktop.rc.
#
#   tarvela_windows_version_header(<dir>)
#     Adds a build step that writes <dir>/tarvela-version.h from the version in
#     host/tarvela.conf.json (version-header.cmake), checked against the project() version taken
#     from the same document; the .rc includes it, so whatever compiles the .rc needs <dir> on its
#     include path.
#
#   tarvela_compile_windows_res(<output.res>)
#     Adds a custom command that compiles the .rc into a .res with the MinGW windres, so Linux
#     builds can check what the Windows executable will carry. Fails at configure time if windres
#     is missing (Debian: binutils-mingw-w64-x86-64).

set(TARVELA_WINDOWS_RESOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}")

function(tarvela_windows_version_header dir)
  set(config "${TARVELA_WINDOWS_RESOURCE_DIR}/../tarvela.conf.json")
  add_custom_command(
    OUTPUT "${dir}/tarvela-version.h"
    COMMAND "${CMAKE_COMMAND}" "-DCONFIG=${config}" "-DCONFIGURED=${CMAKE_PROJECT_VERSION}"
            "-DTEMPLATE=${TARVELA_WINDOWS_RESOURCE_DIR}/version.h.in" "-DOUTPUT=${dir}/tarvela-version.h"
            -P "${TARVELA_WINDOWS_RESOURCE_DIR}/version-header.cmake"
    DEPENDS "${config}" "${TARVELA_WINDOWS_RESOURCE_DIR}/version.h.in"
            "${TARVELA_WINDOWS_RESOURCE_DIR}/version-header.cmake"
    COMMENT "Taking the Windows version block's version from tarvela.conf.json"
    VERBATIM)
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
