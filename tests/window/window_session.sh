# Shared by the real-window tests: a scratch folder, a window manager, the
# program started from a fresh copy in its window, and small helpers. Source it
# with the test's arguments (the path of the program); without a display, it
# runs the whole test again under Xvfb.

program="$(realpath "$1")"

# An X server resets itself whenever its last client leaves, and drops a client
# that connects meanwhile: it cannot open the display, or dies of a broken pipe
# on its first request. The test's own server never resets.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" bash "$0" "$@"
fi

work="$(realpath "$(mktemp -d)")"
started=()
passed=false

# Waits for what it stops: a window manager still going away would look to the
# next test on this display as one that runs.
finish() {
    for pid in "${started[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if $passed; then
        rm -rf "$work"
    else
        echo "screenshots and log kept in $work" >&2
    fi
}
trap finish EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Polls a command for up to SECONDS seconds.
wait_up_to() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# Polls a command for a full minute before it counts as failed: a busy machine
# may take that long to draw or answer, and a passing run waits no longer than
# what it waits for takes.
wait_for() {
    wait_up_to 61 "$@"
}

process_ended() {
    ! kill -0 "$1" 2>/dev/null
}

# Whether the process PID has ended, or else the command succeeds.
ended_or() {
    process_ended "$1" || "${@:2}"
}

# Polls a command like wait_for, but gives up as soon as the process PID has
# ended: one that could not connect to the display does so before it shows
# anything. Once a poll has seen the process running and the command succeed,
# that is the answer: a second look could miss what it saw, such as a
# short-lived window.
wait_while_running() {
    wait_up_to 61 ended_or "$@" && ! process_ended "$1"
}

# Starts the command in the background, again while it ends before CHECK
# succeeds, at most TRIES times in all: a client that could not connect to the
# display ends at once. One that goes on running without passing the check is
# not started again. Sets started_pid.
start_until() {
    local tries="$1" check="$2"
    shift 2
    for _ in $(seq "$tries"); do
        "$@" &
        started_pid=$!
        started+=("$started_pid")
        wait_while_running "$started_pid" "$check" && return 0
        process_ended "$started_pid" || return 1
    done
    return 1
}

# Keeps a client of ours connected to the display for the whole test, so that
# a server shared with other tests cannot reset under the test's own clients
# either. It prints the property once it is connected.
spy_on_display() {
    exec xprop -root -spy _NET_SUPPORTING_WM_CHECK >"$work/display-holder.log" 2>&1
}

display_held() {
    grep -q "^_NET_SUPPORTING_WM_CHECK" "$work/display-holder.log"
}

hold_display() {
    start_until 5 display_held spy_on_display \
        || fail "could not stay connected to the display: $(cat "$work/display-holder.log")"
}

# The root window's mark outlives a window manager that was stopped; its check
# window does not.
window_manager_runs() {
    local check
    check="$(xprop -root _NET_SUPPORTING_WM_CHECK | awk '/window id/ {print $NF}')"
    [ -n "$check" ] && xwininfo -id "$check" >/dev/null 2>&1
}

# The close button needs a window manager to deliver the close request. One
# that could not connect quits at once ("Failed to open the display"), and is
# started again.
ensure_window_manager() {
    window_manager_runs || start_until 5 window_manager_runs start_window_manager || fail "no window manager came up"
}

start_window_manager() {
    exec openbox >>"$work/openbox.log" 2>&1
}

# Whether a window of exactly this title shows.
window_shows() {
    xdotool search --onlyvisible --name "^$1\$" >/dev/null
}

# The program keeps its settings file beside itself: a copy in a fresh folder
# starts from none, unless the test defines prepare_program_folder, which then
# lays the folder out before each start. One that could not connect ends before
# its window shows, and is started again. Sets program_pid, and window with its
# origin_x, origin_y, width and height to its main window once that has been drawn.
open_main_window() {
    cp "$program" "$work/Velmora"
    ! declare -F prepare_program_folder >/dev/null || prepare_program_folder
    start_until 3 main_window_shows start_program || fail "the main window did not open: $(tail -n 5 "$work/program.log")"
    program_pid=$started_pid
    wait_for find_drawn_main_window || fail "the main window was never drawn to its far corner"
}

# A test may run the program under another one, such as a debugger: the
# command and its arguments, to which the program's path is added.
declare -a program_runner

start_program() {
    cd "$work" && exec "${program_runner[@]}" ./Velmora >>"$work/program.log" 2>&1
}

main_window_shows() {
    window_shows "Tarnwick Tolvane"
}

# While the main window is built, JUCE maps a short-lived window of the same
# title, which a search may find, and a close request sent to it is lost. It
# never draws, so the main window is the one whose canvas shows its far corner:
# the tests act on a window drawn there, as a person would, since a request of
# the window manager's that comes before the program's first paint may be lost too.
find_drawn_main_window() {
    local candidate
    import -window root "$work/opened.png"
    read_pixels opened
    for candidate in $(xdotool search --onlyvisible --name "^Tarnwick Tolvane\$"); do
        read -r origin_x origin_y width height < <(geometry "$candidate")
        if [ -n "$height" ] && [ "$(pixel 1795 595)" = 444444 ]; then
            window="$candidate"
            return 0
        fi
    done
    return 1
}

le32() {
    printf "%08x" "$1" | sed -E 's/(..)(..)(..)(..)/\\x\4\\x\3\\x\2\\x\1/'
}

# Prints a settings file as the program writes it: version 1, the input port
# named (none when empty), no output port, channel position 0, and the
# program's own folder.
settings_record() {
    printf "$(le32 1)$(le32 "$(printf %s "$1" | wc -c)")%s$(le32 0)$(le32 0)$(le32 "$(printf %s "$work" | wc -c)")%s" "$1" "$work"
}

# Prints a window's client origin and size: x y width height.
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                             /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}

# The panel is a canvas of 1800 x 600 units stretched over the window's content.
screen_x() { awk -v u="$1" -v o="$origin_x" -v s="$width" 'BEGIN {printf "%d", o + u * s / 1800}'; }
screen_y() { awk -v u="$1" -v o="$origin_y" -v s="$height" 'BEGIN {printf "%d", o + u * s / 600}'; }

click_at() {
    xdotool mousemove "$1" "$2"
    sleep 0.3
    xdotool mousedown 1
    sleep 0.1
    xdotool mouseup 1
}

# A screenshot of the whole screen, $work/NAME.png, once the program has drawn.
shoot() {
    sleep 1
    import -window root "$work/$1.png"
}

# Makes pixel and expect_pixels read the screenshot NAME.
read_pixels() {
    convert "$work/$1.png" -depth 8 "rgb:$work/pixels.rgb"
    pixels_width="$(identify -format %w "$work/$1.png")"
}

# The colour of the canvas point (x, y) as six hex digits.
pixel() {
    od -An -tx1 -v -j $(( ($(screen_y "$2") * pixels_width + $(screen_x "$1")) * 3 )) -N3 "$work/pixels.rgb" | tr -d ' \n'
}

expect_pixels() {
    local colour="$1"; shift
    while [ $# -gt 0 ]; do
        local seen
        seen="$(pixel "$1" "$2")"
        [ "$seen" = "$colour" ] || fail "canvas point ($1, $2) is #$seen, not #$colour"
        shift 2
    done
}

# Shoots NAME and reads it, again and again for a minute until the canvas
# point (x, y) has COLOUR: a slow build or a busy machine may take a while to
# draw the window at a new size. The checks that follow say what is wrong, if anything.
shoot_when_drawn() {
    local name="$1" colour="$2" x="$3" y="$4" deadline=$((SECONDS + 61))
    while :; do
        shoot "$name"
        read_pixels "$name"
        [ "$(pixel "$x" "$y")" = "$colour" ] && return 0
        [ "$SECONDS" -lt "$deadline" ] || return 0
    done
}

# Waits until the window's client area is no longer the one last read (and has the
# size WIDTH HEIGHT, when given) and holds still, then reads it again.
wait_for_new_geometry() {
    local before="$origin_x $origin_y $width $height" now previous="" size="" deadline=$((SECONDS + 61))
    [ $# -eq 2 ] && size=" $1 $2"
    while [ "$SECONDS" -lt "$deadline" ]; do
        now="$(geometry "$window")"
        if [ "$now" != "$before" ] && [ "$now" = "$previous" ] && [[ "$now" == *"$size" ]]; then
            read -r origin_x origin_y width height <<<"$now"
            return 0
        fi
        previous="$now"
        sleep 0.2
    done
    return 1
}

hold_display
ensure_window_manager
open_main_window
