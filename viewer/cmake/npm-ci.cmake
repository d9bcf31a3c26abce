# Installs the viewer's kits from its lock file, once for all build directories of this source
# tree: builds running at the same time take turns, and whoever comes second finds the stamp
# already newer than the lock file and leaves the installation alone.
# Usage: cmake -DNPM=<npm> -DVIEWER_SOURCE=<viewer dir> -DSTAMP=<stamp file> -P npm-ci.cmake
file(LOCK ${VIEWER_SOURCE}/.npm-ci.lock GUARD PROCESS TIMEOUT 900)
if(NOT EXISTS ${STAMP}
   OR ${VIEWER_SOURCE}/package-lock.json IS_NEWER_THAN ${STAMP}
   OR ${VIEWER_SOURCE}/package.json IS_NEWER_THAN ${STAMP})
  execute_process(COMMAND ${NPM} ci --no-audit --no-fund --loglevel=error
    WORKING_DIRECTORY ${VIEWER_SOURCE} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "npm ci in ${VIEWER_SOURCE} failed (${result})")
  endif()
endif()
# Touched also when up to date, so that this build's own rule sees its output as current.
file(TOUCH ${STAMP})
