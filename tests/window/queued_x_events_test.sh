#!/usr/bin/env bash
# X events that Xlib has read off the connection while the program waited for
# a reply are handled at once, not when the server next sends something. The
# program is held at the start of an XQueryPointer call (its tooltip asks for
# the mouse every tenth of a second) while the window manager asks it to close,
# and in a second run while it maximises it. Let go, that call reads the
# waiting events into Xlib's queue and leaves the connection empty; nothing
# else comes. Closed, the program ends within 2 s; maximised, it draws its
# whole canvas at the new size within 2 s. The window manager sends several
# events for each of these, so in a third run the program is sent one close
# request and nothing else: a single waiting event is handled as well.
#
# Usage: queued_x_events_test.sh PATH_TO_VELMORA PATH_TO_SEND_CLOSE_REQUEST
# (runs itself under Xvfb when no display is set)
set -euo pipefail

# The hold below reads the arguments and result of XEventsQueued from x86-64's
# registers; elsewhere they lie in others, and the test would read nonsense.
if [ "$(uname -m)" != x86_64 ]; then
    echo "SKIP: this test reads x86-64 registers in gdb, and this machine is $(uname -m)"
    exit 77
fi

command -v gdb >/dev/null || { echo "FAIL: gdb is missing (scripts/setup installs it)" >&2; exit 1; }

# The program runs under gdb, started by it, so that no permission to attach
# is needed. On SIGUSR1, and only once the test has asked with hold-requested,
# gdb stops the program at its next XQueryPointer, says so with held, and lets
# it go once released exists. gdb's shell runs in the program's folder.
# The hold begins just after the queue watch has looked: the program's timers
# count the hold as time gone by, so a hold begun later would leave the watch
# due at once when let go, however seldom it looks, and the bound below would
# say nothing of how often that is. When the watch next counts the events
# that Xlib holds (XEventsQueued with QueuedAlready: 0 in the second argument,
# $rsi on x86-64), gdb writes the count ($eax) to the log.
# LeakSanitizer cannot work under a debugger, so a build with it looks for no leaks here.
program_runner=(env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    gdb -q -batch -nx -iex "set debuginfod enabled off"
    -ex "handle SIGPIPE nostop noprint pass"
    -ex "handle SIGUSR1 stop print nopass"
    -ex run
    -ex "break XEventQueueWatch::timerCallback"
    -ex continue
    -ex delete
    -ex "break XQueryPointer"
    -ex continue
    -ex "shell [ ! -e hold-requested ] || { touch held; until [ -e released ]; do sleep 0.1; done; }"
    -ex delete
    -ex "break *XEventsQueued if \$rsi == 0"
    -ex continue
    -ex finish
    -ex "printf \"events the watch found queued in Xlib after the hold: %d\\n\", \$eax"
    -ex delete
    -ex continue
    --args)

[ -x "${2:-}" ] || { echo "FAIL: no close-request sender was given" >&2; exit 1; }
send_close_request="$(realpath "$2")"

# Sets program, and window with its origin_x, origin_y, width and height.
source "$(dirname "$0")/window_session.sh" "$@"

holds=0

hold_in_xquerypointer() {
    holds=$((holds + 1))
    rm -f "$work/held" "$work/released"
    touch "$work/hold-requested"
    kill -USR1 "$program_process"
    wait_for test -e "$work/held" || fail "the program never came to XQueryPointer"
}

# Notes when, in microseconds since the epoch.
let_go() {
    rm "$work/hold-requested"
    let_go_at="${EPOCHREALTIME/[.,]/}"
    touch "$work/released"
}

# The bound on how long after being let go the program may take to handle
# what waits for it. The watch looks every 50 ms; the rest is room for gdb,
# which looks for the word to let go every tenth of a second, and for a busy
# machine.
bound_ms=2000

# Polls a command until it succeeds on a poll begun within the bound of the
# program being let go. A poll counts by when it began, so that a screenshot
# that a busy machine makes slowly is not held against the program. Sets
# seen_after_ms to when the poll that succeeded began.
seen_in_time() {
    local began
    while :; do
        began="${EPOCHREALTIME/[.,]/}"
        if "$@" >/dev/null 2>&1; then
            seen_after_ms=$(( (began - let_go_at) / 1000 ))
            return 0
        fi
        [ $(( (began - let_go_at) / 1000 )) -lt "$bound_ms" ] || return 1
        sleep 0.05
    done
}

ended_normally() {
    wait_for grep -q "(process $program_process) exited normally" "$work/program.log"
}

# What the watch found after the latest hold; each run is held once.
queued_when_let_go() {
    grep "^events the watch found queued in Xlib after the hold: " "$work/program.log" | sed -n "${holds}s/.* //p"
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
seen_in_time process_ended "$program_process" \
    || fail "the program did not quit within $bound_ms ms of being let go after the window manager's close request"
ended_normally || fail "the program did not end normally: $(tail -n 5 "$work/program.log")"
echo "closed by the window manager: ended ${seen_after_ms} ms after being let go, $(queued_when_let_go) events queued"

open_main_window
find_program_process
hold_in_xquerypointer
wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz || fail "the window manager found no window to maximise"
wait_for_new_geometry || fail "the window kept its size when maximised"
[ "$width" -gt 1800 ] && [ "$height" -gt 600 ] || fail "maximised, the window's client area is only ${width} x ${height}"
window_manager_has_caught_up
let_go
seen_in_time whole_canvas_drawn \
    || fail "the canvas was not drawn at ${width} x ${height} within $bound_ms ms of the program being let go"
echo "maximised: drawn ${seen_after_ms} ms after being let go, $(queued_when_let_go) events queued"
wmctrl -i -c "$window" || fail "the window manager found no maximised window to close"
wait_for process_ended "$program_process" || fail "the maximised program did not quit when closed"

# The close request comes straight from another client, which returns once the
# server has queued it for the program: ahead of the reply that the held call
# waits for, and alone. As it starts, the program sets its size hints several
# times and the window manager answers each, at times after the first paint:
# the window manager is made to catch up first, while the program still reads.
# Even so, on a busy machine the program may not have read all that it was
# sent as it starts before it is held; a run in which the close request was
# not alone shows nothing of a lone one, and is made again from the start.
close_by_lone_request() {
    open_main_window
    find_program_process
    window_manager_has_caught_up
    hold_in_xquerypointer
    "$send_close_request" "$window" || fail "the close request could not be sent"
    let_go
    seen_in_time process_ended "$program_process" \
        || fail "the program did not quit within $bound_ms ms of being let go with a close request in Xlib's queue"
    ended_normally || fail "the program did not end normally: $(tail -n 5 "$work/program.log")"
    echo "closed by a close request: ended ${seen_after_ms} ms after being let go, $(queued_when_let_go) events queued"
    [ "$(queued_when_let_go)" = 1 ]
}

for attempt in 1 2 3 4 5 0; do
    [ "$attempt" != 0 ] || fail "the close request was never alone in Xlib's queue in five runs"
    ! close_by_lone_request || break
done

passed=true
echo "PASS: held in XQueryPointer, the program quit at a close request, alone or among other events, and drew its canvas at a new size at once"
