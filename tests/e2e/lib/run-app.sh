#!/bin/sh
# Started by WebKitWebDriver in place of the application: runs the real executable, keeps its
# standard output and standard error in app.stdout and app.stderr, and records its process id
# and exit status for the test, and the address its automation server listens on (a new
# version that the updater starts in its place inherits it).
echo "$WEBKIT_INSPECTOR_SERVER" >"$TARVELA_E2E_DIR/app.inspector"
"$TARVELA_E2E_APP" "$@" >>"$TARVELA_E2E_DIR/app.stdout" 2>>"$TARVELA_E2E_DIR/app.stderr" &
child=$!
echo "$child" >"$TARVELA_E2E_DIR/app.pid"
wait "$child"
echo $? >"$TARVELA_E2E_DIR/app.status"
