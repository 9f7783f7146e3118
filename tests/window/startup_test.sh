#!/usr/bin/env bash
# The program from a fresh folder in a real window: it opens "Tarnwick Tolvane"
# at 1800 x 600 with the whole panel drawn, its lists in LookAndFeel_V3's white,
# and the slot table of patch 0 on it, and closing it through the window
# manager's close request writes the settings file next to the program before
# it quits.
#
# Usage: startup_test.sh PATH_TO_VELMORA   (runs itself under Xvfb when no display is set)
set -euo pipefail

# Sets program, and window with its origin_x, origin_y, width and height.
source "$(dirname "$0")/window_session.sh" "$@"
[ "$width" = 1800 ] && [ "$height" = 600 ] || fail "the window's client area is ${width} x ${height}, not 1800 x 600"

# The first run of the event loop writes the settings once; remove them, so that
# only the close button can bring them back.
settings="$work/VelmoraSettings.tcs"
wait_for test -f "$settings" || fail "the start-up wrote no settings file"
rm "$settings"

# At 1800 x 600 the canvas is not scaled: each canvas point is one pixel.
shoot screen
read_pixels screen

background=444444
white=ffffff
# Background where no control stands; just outside the box and beside each line.
expect_pixels "$background"  5 5   470 300   470 395   1795 595   1750 300   489 200   1680 200   1000 111   1000 402 \
                             1600 104   1600 106   470 406   470 408   470 439   470 441   1686 300   741 60
# The white box from (490, 112) to (1680, 402), corners included.
expect_pixels "$white"       490 112   1679 112   490 401   1679 401
# The lines at y = 105, 407 and 440 (x 0 to 1685), y = 53 (x 740 to 1685), x = 1685 and x = 740.
expect_pixels "$white"       0 105   470 105   1600 105   1684 105   0 407   470 407   1600 407   0 440   470 440   1600 440 \
                             1000 53   1685 300   1685 599   740 30

# The standard controls are drawn by LookAndFeel_V3: a list's face is white (LookAndFeel_V4's is
# dark), beside the arrows and clear of any text, in the "KEY HIGH", "MODE" and "CHANNEL" note
# boxes and the library list; the name field is white too.
v3_face=ffffff
expect_pixels "$v3_face"     450 165   90 365   1760 168   672 23   1005 424

# Patch 0's slot table is written on the box in black.
darkest="$(convert "$work/screen.png" -crop "1190x290+$((origin_x + 490))+$((origin_y + 112))" -colorspace Gray \
    -format "%[fx:int(255*minima)]" info:)"
[ "$darkest" -lt 64 ] || fail "the white box holds no text (darkest grey $darkest)"

# The window manager's close request reaches the window's close button.
wmctrl -i -c "$window" || fail "the window manager found no window to close"
wait_for process_ended "$program_pid" || fail "the program did not quit after its close button"
wait "$program_pid" || fail "the program ended with status $?"

settings_record "" >"$work/expected.tcs"
[ -f "$settings" ] || fail "closing the window wrote no settings file"
cmp "$work/expected.tcs" "$settings" || fail "the settings file is not the expected one: $(od -An -tx1 "$settings")"

passed=true
echo "PASS: window, canvas, list faces and slot table in place; settings written at the close button"
