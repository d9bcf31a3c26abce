# shell_add_context(<target> CONFIG <json> NAMESPACE <ns>
#                   [OVERLAY </prefix>=<dir>...] [DEPENDS_STAMP <file>...] [DEPENDS_TARGETS <target>...])
#
# Adds the STATIC library <target> holding the generated application context: <ns>::make_context()
# declared in "<ns>_context.hpp" ("::" in <ns> becomes "_" in file names). The generator runs
# again whenever the configuration, a file of the frontend directory it names, a bundle icon, or
# one of the DEPENDS_STAMP files changes.
#
# OVERLAY mounts a directory under a key prefix, e.g. "/viewer=${viewer_dist}". A relative
# directory is taken from the calling CMakeLists.txt's folder. Overlays are usually produced
# during the build, so their files cannot be listed here: give the stamp file their producer
# touches as DEPENDS_STAMP (relative paths are taken from the current binary folder), and the
# producing targets as DEPENDS_TARGETS.
#
# Example:
#   shell_add_context(myapp_context CONFIG app.conf.json NAMESPACE myapp
#                     OVERLAY /docs=${DOCS_SITE_DIR} DEPENDS_STAMP ${DOCS_SITE_DIR}.stamp
#                     DEPENDS_TARGETS docs_site)
#   target_link_libraries(myapp PRIVATE myapp_context)   # #include "myapp_context.hpp"
include_guard(GLOBAL)
set(SHELL_CONTEXT_SHELL_DIR "${CMAKE_CURRENT_LIST_DIR}/.." CACHE INTERNAL "")

# Globs with CONFIGURE_DEPENDS, so that a file appearing or vanishing re-runs CMake. For a
# single file (an icon) this is also how to depend on it before it exists: a missing DEPENDS
# entry would stop the build tool before the generator could say what is missing.
function(_shell_context_glob out mode pattern)
  file(${mode} matches CONFIGURE_DEPENDS LIST_DIRECTORIES false "${pattern}")
  set(${out} ${matches} PARENT_SCOPE)
endfunction()

# shell_add_command_table(<target> <commands.json>)
#
# Compiles a facility's command table into <target>: the dispatch table and the declarations of
# its handlers, in "<stem>_commands.hpp" ("core:app" → "core_app_commands.hpp"), which the
# facility's header includes to return the table and its sources define the handlers of.
function(shell_add_command_table target table)
  cmake_path(ABSOLUTE_PATH table BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${table}")
  file(READ "${table}" document)
  string(JSON name GET "${document}" name)
  string(REGEX REPLACE "[:-]" "_" stem "${name}")
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/command_tables")
  # A cross build names a generator built for the build machine; otherwise it is this build's.
  set(generator shell-command-gen)
  if(SHELL_COMMAND_GEN)
    set(generator "${SHELL_COMMAND_GEN}")
  endif()
  add_custom_command(
    OUTPUT "${out_dir}/${stem}_commands.hpp" "${out_dir}/${stem}_commands.cpp"
    COMMAND ${generator} "${table}" "${out_dir}"
    DEPENDS ${generator} "${table}"
    COMMENT "Generating the command table of ${name}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out_dir}/${stem}_commands.hpp" "${out_dir}/${stem}_commands.cpp")
  target_include_directories(${target} PUBLIC "${out_dir}")
endfunction()

function(shell_add_context target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "CONFIG;NAMESPACE" "OVERLAY;DEPENDS_STAMP;DEPENDS_TARGETS;FACILITIES;CAPABILITIES")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "shell_add_context: unexpected arguments: ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_CONFIG OR NOT ARG_NAMESPACE)
    message(FATAL_ERROR "shell_add_context(${target}): CONFIG and NAMESPACE are required")
  endif()
  if(NOT TARGET shell-context-gen)
    message(FATAL_ERROR "shell_add_context(${target}): the shell-context-gen target does not exist yet")
  endif()

  cmake_path(ABSOLUTE_PATH ARG_CONFIG BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE OUTPUT_VARIABLE config)
  cmake_path(GET config PARENT_PATH config_dir)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${config}")

  # Only what the dependency list needs is read here; every check is the generator's.
  set(inputs "${config}")
  if(EXISTS "${config}")
    file(READ "${config}" document)
    string(JSON frontend ERROR_VARIABLE json_error GET "${document}" build frontendDir)
    if(NOT json_error)
      cmake_path(ABSOLUTE_PATH frontend BASE_DIRECTORY "${config_dir}" NORMALIZE)
      _shell_context_glob(frontend_files GLOB_RECURSE "${frontend}/*")
      list(APPEND inputs ${frontend_files})
    endif()
    string(JSON icon_count ERROR_VARIABLE json_error LENGTH "${document}" bundle icons)
    if(NOT json_error AND icon_count GREATER 0)
      math(EXPR last "${icon_count} - 1")
      foreach(i RANGE ${last})
        string(JSON icon GET "${document}" bundle icons ${i})
        cmake_path(ABSOLUTE_PATH icon BASE_DIRECTORY "${config_dir}" NORMALIZE)
        _shell_context_glob(icon_file GLOB "${icon}")
        list(APPEND inputs ${icon_file})
      endforeach()
    endif()
  endif()

  set(overlay_args)
  foreach(overlay IN LISTS ARG_OVERLAY)
    if(NOT overlay MATCHES "^(/[^=]+)=(.+)$")
      message(FATAL_ERROR "shell_add_context(${target}): OVERLAY \"${overlay}\" is not /prefix=directory")
    endif()
    set(prefix "${CMAKE_MATCH_1}")
    cmake_path(ABSOLUTE_PATH CMAKE_MATCH_2 BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE
               OUTPUT_VARIABLE overlay_dir)
    list(APPEND overlay_args --overlay "${prefix}=${overlay_dir}")
    if(IS_DIRECTORY "${overlay_dir}")
      _shell_context_glob(overlay_files GLOB_RECURSE "${overlay_dir}/*")
      list(APPEND inputs ${overlay_files})
    endif()
  endforeach()
  foreach(stamp IN LISTS ARG_DEPENDS_STAMP)
    cmake_path(ABSOLUTE_PATH stamp BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" NORMALIZE)
    list(APPEND inputs "${stamp}")
  endforeach()

  # The bridge and the access table: the core's permission definitions and script, then each
  # registered facility's command table (shell/facilities/<name>/commands.json, from which its
  # permission definitions and bridge members are made) with the page behaviour of its bridge.js,
  # and the application's capabilities.
  set(shell_dir "${SHELL_CONTEXT_SHELL_DIR}")
  # core:app is the builder's own facility: only its permission definitions come from here.
  set(access_args --permissions "${shell_dir}/permissions/core.json" --permissions "${shell_dir}/permissions/core-app.json")
  list(APPEND inputs "${shell_dir}/permissions/core.json" "${shell_dir}/permissions/core-app.json")
  list(APPEND access_args --bridge-script "core=${shell_dir}/bridge/core.js")
  list(APPEND inputs "${shell_dir}/bridge/core.js")
  foreach(facility IN LISTS ARG_FACILITIES)
    set(dir "${shell_dir}/facilities/${facility}")
    list(APPEND inputs "${dir}/commands.json")
    if(EXISTS "${dir}/bridge.js")
      list(APPEND access_args --facility "${dir}/commands.json=${dir}/bridge.js")
      list(APPEND inputs "${dir}/bridge.js")
    else()
      list(APPEND access_args --facility "${dir}/commands.json")
    endif()
  endforeach()
  foreach(capability IN LISTS ARG_CAPABILITIES)
    cmake_path(ABSOLUTE_PATH capability BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)
    list(APPEND access_args --capability "${capability}")
    list(APPEND inputs "${capability}")
  endforeach()

  string(REPLACE "::" "_" stem "${ARG_NAMESPACE}")
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  set(source "${out_dir}/${stem}_context.cpp")
  set(header "${out_dir}/${stem}_context.hpp")
  set(stamp "${out_dir}/${stem}_context.stamp")

  # The sources are byproducts rather than outputs: the generator leaves them untouched when
  # nothing in them changed, and Ninja then skips recompiling them. Their text names every
  # stream file by its content, so a changed stream always changes the source.
  add_custom_command(
    OUTPUT "${stamp}"
    BYPRODUCTS "${source}" "${header}"
    COMMAND shell-context-gen --config "${config}" --namespace "${ARG_NAMESPACE}" --out-dir "${out_dir}"
            --stamp "${stamp}" ${overlay_args} ${access_args}
    DEPENDS shell-context-gen ${inputs}
    COMMENT "Generating the application context ${ARG_NAMESPACE}"
    VERBATIM)
  add_custom_target(${target}_generate DEPENDS "${stamp}")
  if(ARG_DEPENDS_TARGETS)
    add_dependencies(${target}_generate ${ARG_DEPENDS_TARGETS})
  endif()

  add_library(${target} STATIC "${source}" "${header}")
  add_dependencies(${target} ${target}_generate)
  target_include_directories(${target} PUBLIC "${out_dir}")
  target_link_libraries(${target} PUBLIC shell_core)
endfunction()
