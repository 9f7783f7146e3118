#!/usr/bin/env bash
# X events that Xlib has read off the connection while the program waited for
# a reply are handled at once, not when the server next sends something. The
# program is held at the start of an XQueryPointer call (its tooltip asks for
# the mouse every tenth of a second) while the window manager asks it to close,
# and in a second run while it maximises it. Let go, that call reads the
# waiting events into Xlib's queue and leaves the connection empty; nothing
# else comes. Closed, the program ends within 10 s; maximised, it draws its
# whole canvas at the new size within 10 s.
#
# Usage: queued_x_events_test.sh PATH_TO_VELMORA   (runs itself under Xvfb when no display is set)
set -euo pipefail

command -v gdb >/dev/null || { echo "FAIL: gdb is missing (scripts/setup installs it)" >&2; exit 1; }

# The program runs under gdb, started by it, so that no permission to attach
# is needed. On SIGUSR1, and only once the test has asked with hold-requested,
# gdb stops the program at its next XQueryPointer, says so with held, and lets
# it go once released exists. gdb's shell runs in the program's folder.
# LeakSanitizer cannot work under a debugger, so a build with it looks for no leaks here.
program_runner=(env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    gdb -q -batch -nx -iex "set debuginfod enabled off"
    -ex "handle SIGPIPE nostop noprint pass"
    -ex "handle SIGUSR1 stop print nopass"
    -ex run
    -ex "break XQueryPointer"
    -ex continue
    -ex "shell [ ! -e hold-requested ] || { touch held; until [ -e released ]; do sleep 0.1; done; }"
    -ex delete
    -ex continue
    --args)

# Sets program, and window with its origin_x, origin_y, width and height.
source "$(dirname "$0")/window_session.sh" "$@"

hold_in_xquerypointer() {
    rm -f "$work/held" "$work/released"
    touch "$work/hold-requested"
    kill -USR1 "$program_process"
    wait_for test -e "$work/held" || fail "the program never came to XQueryPointer"
}

let_go() {
    rm "$work/hold-requested"
    touch "$work/released"
}

# The window manager handles requests in turn: once it has made the window stay
# above the others, it has sent the program all it had to send for the request
# before. The program, held, reads none of it.
window_manager_has_caught_up() {
    wmctrl -i -r "$window" -b add,above || fail "the window manager found no window to keep above"
    wait_for stays_above || fail "the window manager never kept the window above"
}

stays_above() {
    xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE
}

# Whether the canvas fills the window at its new size: the slot table's box
# near its far corner, and the command column's background in the canvas's far
# corners, where a canvas not drawn again shows something else.
whole_canvas_drawn() {
    import -window root "$work/maximised.png"
    read_pixels maximised
    [ "$(pixel 1675 397)" = ffffff ] && [ "$(pixel 1795 595)" = 444444 ] && [ "$(pixel 1795 5)" = 444444 ]
}

# The program itself, not the gdb that runs it (and ends it when stopped
# itself): the one whose window it is.
find_program_process() {
    program_process="$(xdotool getwindowpid "$window")"
}

find_program_process
hold_in_xquerypointer
wmctrl -i -c "$window" || fail "the window manager found no window to close"
window_manager_has_caught_up
let_go
wait_up_to 10 process_ended "$program_process" || fail "the program did not quit within 10 s of being let go after the close request"
wait_for grep -q "exited normally" "$work/program.log" || fail "the program did not end normally: $(tail -n 5 "$work/program.log")"

open_main_window
find_program_process
hold_in_xquerypointer
wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz || fail "the window manager found no window to maximise"
wait_for_new_geometry || fail "the window kept its size when maximised"
[ "$width" -gt 1800 ] && [ "$height" -gt 600 ] || fail "maximised, the window's client area is only ${width} x ${height}"
window_manager_has_caught_up
let_go
wait_up_to 10 whole_canvas_drawn || fail "the canvas was not drawn at ${width} x ${height} within 10 s of the program being let go"

passed=true
echo "PASS: held in XQueryPointer, the program quit at a close request and drew its canvas at a new size at once"
