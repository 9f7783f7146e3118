#!/usr/bin/env bash
# The program's window maximised and restored through the window manager: at
# either size the whole canvas fills the window, so back at 1800 x 600 the
# command column's buttons stand at their places, drawn and answering there.
# "Send Bank" without a MIDI output says so in a message box.
#
# Usage: resize_test.sh PATH_TO_VELMORA   (runs itself under Xvfb when no display is set)
set -euo pipefail

# Sets program, and window with its origin_x, origin_y, width and height.
source "$(dirname "$0")/window_session.sh" "$@"
[ "$width" = 1800 ] && [ "$height" = 600 ] || fail "the window's client area is ${width} x ${height}, not 1800 x 600"

# A button's face, 90 x 24 at the canvas point x, y: lighter above its caption,
# and beside it at mid height. No caption reaches any of these points.
expect_button_face() {
    expect_pixels d8d8e4 $(($1 + 45)) $(($2 + 3))
    expect_pixels c7c7d2 $(($1 + 3)) $(($2 + 12))   $(($1 + 87)) $(($2 + 12))
}

wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz || fail "the window manager found no window to maximise"
wait_for_new_geometry || fail "the window kept its size when maximised"
[ "$width" -gt 1800 ] && [ "$height" -gt 600 ] || fail "maximised, the window's client area is only ${width} x ${height}"
shoot_when_drawn maximised ffffff 1675 397
# The slot table's box near its far corner, and the command column's background
# in the canvas's far corners, where an unscaled canvas would leave the window's grey.
expect_pixels ffffff 1675 397
expect_pixels 444444 1795 595   1795 5

wmctrl -i -r "$window" -b remove,maximized_vert,maximized_horz || fail "the window manager found no window to restore"
wait_for_new_geometry 1800 600 || fail "restored, the window's client area is not 1800 x 600: $(geometry "$window")"
send_bank_x=1700 send_bank_y=365
shoot_when_drawn restored d8d8e4 $((send_bank_x + 45)) $((send_bank_y + 3))
expect_button_face "$send_bank_x" "$send_bank_y"
expect_button_face 1700 565        # "Change Midi Ch", the lowest of the column

if window_shows Error; then fail "a message box showed before the click"; fi
click_at "$(screen_x $((send_bank_x + 45)))" "$(screen_y $((send_bank_y + 12)))"
wait_for window_shows Error || fail "\"Send Bank\" at its place showed no message box"

passed=true
echo "PASS: maximised and restored, the canvas fills the window and \"Send Bank\" answers at its place"
