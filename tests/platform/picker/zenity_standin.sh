#!/bin/sh
# A stand-in for the zenity file dialog in the picker's tests, which copy it
# into their scratch folder and name it as the dialog program. Beside itself
# it records its arguments, one a line, in "argv" and its process id in "pid",
# then answers as the test asked: the bytes of "output" on its standard
# output, and the exit status in "status" ("hang": it waits until killed).
here=$(dirname "$0")
printf '%s\n' "$@" > "$here/argv"
echo $$ > "$here/pid.new" && mv "$here/pid.new" "$here/pid"
status=$(cat "$here/status" 2>/dev/null || echo 1)
if [ "$status" = hang ]; then
    exec sleep 600
fi
[ -f "$here/output" ] && cat "$here/output"
exit "$status"
