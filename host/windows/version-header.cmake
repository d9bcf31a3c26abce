# Writes the resource script's version header from the configuration document, the one place the
# version is written down, so that the Windows version block always says what the application
# says. Run at build time:
#   cmake -DCONFIG=<tarvela.conf.json> -DCONFIGURED=<version CMake was configured with>
#         -DOUTPUT=<tarvela-version.h> -DTEMPLATE=<version.h.in> -P version-header.cmake
# Fails when the document's version is no semantic version, or differs from the configured one.

file(READ "${CONFIG}" config_text)
string(JSON version ERROR_VARIABLE json_error GET "${config_text}" version)
if(json_error)
  message(FATAL_ERROR "${CONFIG}: no version: ${json_error}")
endif()
# major.minor.patch, then an optional pre-release and build metadata, as semantic versions have.
if(NOT version MATCHES "^(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)(-[0-9A-Za-z.-]+)?(\\+[0-9A-Za-z.-]+)?$")
  message(FATAL_ERROR "${CONFIG}: version \"${version}\" is not a semantic version")
endif()
set(major "${CMAKE_MATCH_1}")
set(minor "${CMAKE_MATCH_2}")
set(patch "${CMAKE_MATCH_3}")
foreach(part major minor patch)
  # A Windows version field is 16 bits wide.
  if(${part} GREATER 65535)
    message(FATAL_ERROR "${CONFIG}: version \"${version}\" does not fit a Windows version block")
  endif()
endforeach()
if(DEFINED CONFIGURED AND NOT CONFIGURED STREQUAL "${major}.${minor}.${patch}")
  message(FATAL_ERROR "${CONFIG}: version \"${version}\" differs from the version the build was configured "
    "with (${CONFIGURED}); configure again")
endif()

set(TARVELA_RC_VERSION_BINARY "${major},${minor},${patch},0")
set(TARVELA_RC_VERSION_TEXT "${version}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
