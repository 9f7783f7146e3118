#!/usr/bin/env bash
# The program beside a settings file that has a second name and whose lock
# another program holds all along: it shows its window, quits within 40 s of
# the window manager's close request, and leaves the file as it was, one file
# under both names.
#
# Usage: locked_settings_test.sh PATH_TO_VELMORA   (runs itself under Xvfb when no display is set)
set -euo pipefail

# Run by window_session.sh in the program's fresh folder before it starts.
prepare_program_folder() {
    settings="$work/VelmoraSettings.tcs"
    second_name="$work/Second name.tcs"
    # An input port that no machine here has: the program writes no input port
    # back, so any write of its own would change the file.
    settings_record "Gone Port" >"$settings"
    cp "$settings" "$work/expected.tcs"
    ln "$settings" "$second_name"
    hold_lock &
    started+=("$!")
    wait_for lock_held || fail "the other program never took the settings file's lock"
}

# One process that holds the lock until it is stopped: the shell takes it on
# its own descriptor and hands that to sleep.
hold_lock() {
    exec 9<>"$settings"
    flock 9
    exec sleep 600
}

lock_held() {
    ! flock -n "$second_name" true
}

# Sets program, and window with its origin_x, origin_y, width and height.
source "$(dirname "$0")/window_session.sh" "$@"

lock_held || fail "the lock was let go while the program started"
wmctrl -i -c "$window" || fail "the window manager found no window to close"
wait_up_to 40 process_ended "$program_pid" || fail "the program did not quit within 40 s of the close request"
wait "$program_pid" || fail "the program ended with status $?"
cmp -s "$work/expected.tcs" "$settings" || fail "the settings file changed though another program held its lock: $(od -An -tx1 "$settings")"
[ "$settings" -ef "$second_name" ] && [ "$(stat -c %h "$settings")" = 2 ] || fail "the settings file's two names are no longer one file"

passed=true
echo "PASS: beside a linked settings file locked by another program, the window showed and the program quit at the close request"
