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

# Prints the id of the program's main window once it shows.
main_window() {
    timeout 20 xdotool search --sync --onlyvisible --name "^Tarnwick Tolvane$" | head -n 1
}

# Prints a window's client origin and size: x y width height.
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                             /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}

ensure_window_manager
start_program
window="$(main_window)" || fail "the main window did not open"
read -r origin_x origin_y width height < <(geometry "$window")
