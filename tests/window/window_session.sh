# Shared by the real-window tests: a scratch folder, a window manager, the
# program started from a fresh copy in its window, and small helpers. Source it
# with the test's arguments (the path of the program); without a display, it
# runs the whole test again under Xvfb.

program="$(realpath "$1")"

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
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

# Polls a command for up to ten seconds.
wait_for() {
    for _ in $(seq 100); do
        if "$@" >/dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    return 1
}

# The root window's mark outlives a window manager that was stopped; its check
# window does not.
window_manager_runs() {
    local check
    check="$(xprop -root _NET_SUPPORTING_WM_CHECK | awk '/window id/ {print $NF}')"
    [ -n "$check" ] && xwininfo -id "$check" >/dev/null 2>&1
}

# The close button needs a window manager to deliver the close request.
ensure_window_manager() {
    if ! window_manager_runs; then
        openbox >/dev/null 2>&1 &
        started+=($!)
        wait_for window_manager_runs || fail "no window manager came up"
    fi
}

# The program keeps its settings file beside itself: a copy in a fresh folder
# starts from none. Sets program_pid.
start_program() {
    cp "$program" "$work/Velmora"
    (cd "$work" && exec ./Velmora >"$work/program.log" 2>&1) &
    program_pid=$!
    started+=("$program_pid")
}

# Whether a window of exactly this title shows.
window_shows() {
    xdotool search --onlyvisible --name "^$1\$" >/dev/null
}

# Prints the id of the program's main window once it shows.
main_window() {
    timeout 20 xdotool search --sync --onlyvisible --name "^Tarnwick Tolvane$" | head -n 1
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

# Shoots NAME and reads it, again and again for up to ten seconds until the
# canvas point (x, y) has COLOUR: a slow build may take a while to draw the
# window at a new size. The checks that follow say what is wrong, if anything.
shoot_when_drawn() {
    local name="$1" colour="$2" x="$3" y="$4"
    for _ in $(seq 10); do
        shoot "$name"
        read_pixels "$name"
        [ "$(pixel "$x" "$y")" = "$colour" ] && return 0
    done
    return 0
}

# Waits until the window's client area is no longer the one last read (and has the
# size WIDTH HEIGHT, when given) and holds still, then reads it again.
wait_for_new_geometry() {
    local before="$origin_x $origin_y $width $height" now previous="" size=""
    [ $# -eq 2 ] && size=" $1 $2"
    for _ in $(seq 100); do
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

ensure_window_manager
start_program
window="$(main_window)" || fail "the main window did not open"
read -r origin_x origin_y width height < <(geometry "$window")
