# shell_add_linux_installer(<target> CONFIG <json> EXECUTABLE <target> OUTPUT <file.run>
#                           [EXTRA_FILES <file>...] [DESKTOP_ENTRY <template>] [ICONS <size>=<png>...]
#                           [MIME_TYPES <shared-mime-info package>] [DEPENDS <target>...])
#
# Adds the target <target>, built by default, that makes a self-extracting installer (makeself)
# of EXECUTABLE with the EXTRA_FILES beside it. The product name, identifier and version come
# from the configuration document. The installer's script takes "--passive" / "--quiet",
# "--relaunch", "--update", "--install-dir DIR" and "--args ..." (see packaging/linux/install.sh);
# the packaged executable is stamped with the installer kind "makeself".
#
# In DESKTOP_ENTRY, "@EXEC@" becomes the installed executable's quoted path and "@ICON@" the
# identifier, under which the ICONS are installed. MIME_TYPES (a shared-mime-info package, the
# file types the application opens) is installed beside the menu entry under the identifier, so
# that the file manager offers the application for those files. The installation holds
# uninstall.sh, which removes it with its menu entry, icons and types.
include_guard(GLOBAL)
set(SHELL_PACKAGING_DIR "${CMAKE_CURRENT_LIST_DIR}/../packaging" CACHE INTERNAL "")

function(shell_add_linux_installer target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "CONFIG;EXECUTABLE;OUTPUT;DESKTOP_ENTRY;MIME_TYPES"
                        "EXTRA_FILES;ICONS;DEPENDS")
  find_program(SHELL_MAKESELF makeself)
  if(NOT SHELL_MAKESELF)
    message(FATAL_ERROR "makeself is needed for the Linux installer")
  endif()
  file(READ ${arg_CONFIG} config)
  string(JSON name GET "${config}" productName)
  string(JSON id GET "${config}" identifier)
  string(JSON version GET "${config}" version)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${arg_CONFIG})

  set(options --name ${name} --id ${id} --version ${version}
              --executable $<TARGET_FILE:${arg_EXECUTABLE}>
              --stamp-tool $<TARGET_FILE:shell-stamp-installer-kind> --output ${arg_OUTPUT})
  set(inputs ${SHELL_PACKAGING_DIR}/linux/install.sh ${SHELL_PACKAGING_DIR}/linux/make-installer.sh
             ${SHELL_PACKAGING_DIR}/linux/uninstall.sh)
  foreach(extra ${arg_EXTRA_FILES})
    list(APPEND options --extra ${extra})
    list(APPEND inputs ${extra})
  endforeach()
  if(arg_DESKTOP_ENTRY)
    list(APPEND options --desktop-entry ${arg_DESKTOP_ENTRY})
    list(APPEND inputs ${arg_DESKTOP_ENTRY})
  endif()
  if(arg_MIME_TYPES)
    list(APPEND options --mime-types ${arg_MIME_TYPES})
    list(APPEND inputs ${arg_MIME_TYPES})
  endif()
  foreach(icon ${arg_ICONS})
    list(APPEND options --icon ${icon})
    string(REGEX REPLACE "^[^=]*=" "" icon_file "${icon}")
    list(APPEND inputs ${icon_file})
  endforeach()

  add_custom_command(
    OUTPUT ${arg_OUTPUT}
    COMMAND sh ${SHELL_PACKAGING_DIR}/linux/make-installer.sh ${options}
    DEPENDS ${inputs} ${arg_EXECUTABLE} shell-stamp-installer-kind ${arg_DEPENDS}
    COMMENT "Packaging ${name} ${version} as ${arg_OUTPUT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${arg_OUTPUT})
endfunction()
