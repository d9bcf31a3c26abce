# The build step that gives the Windows version block its version: what it writes for versions
# the configuration document may hold, and which ones stop the build.
#   cmake -DSCRIPT=<version-header.cmake> -DTEMPLATE=<version.h.in> -DWORK=<scratch dir> -P <this>

set(failures 0)
function(run_case name version configured)
  set(dir "${WORK}/${name}")
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}")
  file(WRITE "${dir}/conf.json" "{\"productName\": \"X\", \"version\": \"${version}\"}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" "-DCONFIG=${dir}/conf.json" "-DCONFIGURED=${configured}"
            "-DTEMPLATE=${TEMPLATE}" "-DOUTPUT=${dir}/tarvela-version.h" -P "${SCRIPT}"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  set(status "${status}" PARENT_SCOPE)
  # CMake wraps its messages; compare them as one line.
  string(REGEX REPLACE "[ \n]+" " " errors "${errors}")
  set(errors "${errors}" PARENT_SCOPE)
  set(header "" PARENT_SCOPE)
  if(EXISTS "${dir}/tarvela-version.h")
    file(READ "${dir}/tarvela-version.h" text)
    set(header "${text}" PARENT_SCOPE)
  endif()
endfunction()

function(fail message)
  message(SEND_ERROR "${message}")
endfunction()

# name | version in the document | version CMake was configured with | binary | text
set(written
  "release|0.5.9|0.5.9|0,5,9,0|0.5.9"
  "pre_release_and_build|1.20.3-beta.2+sha.5|1.20.3|1,20,3,0|1.20.3-beta.2+sha.5"
  "largest_field|65535.0.1|65535.0.1|65535,0,1,0|65535.0.1")
foreach(entry IN LISTS written)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 version)
  list(GET fields 2 configured)
  list(GET fields 3 binary)
  list(GET fields 4 text)
  run_case(${name} "${version}" "${configured}")
  if(NOT status EQUAL 0)
    fail("${name}: failed: ${errors}")
  else()
    string(FIND "${header}" "#define TARVELA_VERSION_BINARY ${binary}\n" binary_at)
    string(FIND "${header}" "#define TARVELA_VERSION_TEXT \"${text}\"\n" text_at)
    if(binary_at EQUAL -1 OR text_at EQUAL -1)
      fail("${name}: wrote\n${header}")
    endif()
  endif()
endforeach()

# name | version in the document | version CMake was configured with | what the error says
set(refused
  "not_semantic|0.6|0.6.0|is not a semantic version"
  "leading_zero|0.06.0|0.6.0|is not a semantic version"
  "field_too_wide|65536.0.0|65536.0.0|does not fit"
  "configured_with_another|0.6.0|0.5.9|differs from the version the build was configured")
foreach(entry IN LISTS refused)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 version)
  list(GET fields 2 configured)
  list(GET fields 3 expected)
  run_case(${name} "${version}" "${configured}")
  if(status EQUAL 0)
    fail("${name}: version ${version} was accepted")
  elseif(NOT header STREQUAL "")
    fail("${name}: a header was written")
  else()
    string(FIND "${errors}" "${expected}" expected_at)
    if(expected_at EQUAL -1)
      fail("${name}: unexpected error: ${errors}")
    endif()
  endif()
endforeach()
