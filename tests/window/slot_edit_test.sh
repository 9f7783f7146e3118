#!/usr/bin/env bash
# The program in a real window, used with the mouse: choose slot 5 in the "SLOT"
# list, choose "Alter" in the "MODE" list, press "WRITE", and check on screenshots
# that the slot table's line of slot 5 changed, and nothing else in the table.
#
# Usage: slot_edit_test.sh PATH_TO_VELMORA   (runs itself under Xvfb when no display is set)
set -euo pipefail

# Sets program, and window with its origin_x, origin_y, width and height.
source "$(dirname "$0")/window_session.sh" "$@"

# The canvas rectangle from (left, top) to (right, bottom) of the screenshot SHOT, as $work/NAME.png.
crop_canvas() {
    local shot="$1" name="$6" left right upper lower
    left="$(screen_x "$2")"; upper="$(screen_y "$3")"
    right="$(screen_x "$4")"; lower="$(screen_y "$5")"
    convert "$work/$shot.png" -crop "$((right - left))x$((lower - upper))+$left+$upper" +repage "$work/$name.png"
}

# The text of a note box (56 x 24 units at the canvas point x, y) on the
# screenshot SHOT, as $work/NAME.png: clear of the box's border and arrow,
# which the keyboard focus changes.
crop_list_text() {
    crop_canvas "$1" $(($2 + 4)) $(($3 + 4)) $(($2 + 32)) $(($3 + 20)) "$4"
}

# Whether the note box at (x, y) shows another text than in $work/list-before.png now.
list_text_changed() {
    import -window root "$work/list-now.png"
    crop_list_text list-now "$1" "$2" list-after
    [ "$(differing_pixels list-before list-after)" != "0" ]
}

menu_closed() {
    ! window_shows menu
}

# Chooses an item of a note box from its pop-up menu, one that the box does not
# show yet, and sees the box show another text. A busy program may take a click
# as none: the menu stays open, and the item is clicked again, or the menu
# closes and the box keeps its text, and the menu is opened again.
choose_item() {
    local x="$1" y="$2" index="$3" count="$4" deadline=$((SECONDS + 61))
    local menu menu_x menu_y menu_width menu_height
    shoot list-before-screen
    crop_list_text list-before-screen "$x" "$y" list-before
    while [ "$SECONDS" -lt "$deadline" ]; do
        if menu_closed; then
            click_at "$(screen_x $((x + 28)))" "$(screen_y $((y + 12)))"
            wait_up_to 10 window_shows menu || continue
        fi
        menu="$(xdotool search --onlyvisible --name "^menu$" | head -n 1)" || continue
        read -r menu_x menu_y menu_width menu_height < <(geometry "$menu")
        [ -n "$menu_height" ] || continue
        click_at $((menu_x + menu_width / 2)) \
                 "$(awk -v y="$menu_y" -v h="$menu_height" -v i="$index" -v n="$count" 'BEGIN {printf "%d", y + h * (i + 0.5) / n}')"
        wait_up_to 10 menu_closed || continue
        wait_up_to 10 list_text_changed "$x" "$y" && return 0
    done
    menu_closed || fail "the menu of the list at ($x, $y) stayed open"
    fail "the list at ($x, $y) still shows what it showed before item $index was chosen"
}

# The part of a screenshot between two canvas heights, across the slot table's box (x 490 to 1680).
crop_table() {
    crop_canvas "$1" 490 "$2" 1680 "$3" "$4"
}

differing_pixels() {
    compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 || true
}

table_region_same() {
    local first="$1" second="$2" top="$3" bottom="$4"
    crop_table "$first" "$top" "$bottom" "a"
    crop_table "$second" "$top" "$bottom" "b"
    [ "$(differing_pixels a b)" = "0" ]
}

sleep 2
slot=5
baseline=$((142 + 17 * slot))     # the baseline of slot 5's line on the canvas
line_top=$((baseline - 15))
line_bottom=$((baseline + 6))

choose_item 75 112 "$slot" 16      # "SLOT" list: slot 5
shoot chosen
choose_item 45 362 2 3             # "MODE" list: "Alter"
shoot edited
table_region_same chosen edited 112 402 || fail "the table changed before WRITE"

line_changed() {
    shoot written
    crop_table written "$line_top" "$line_bottom" after_line
    [ "$(differing_pixels before_line after_line)" != "0" ]
}

crop_table edited "$line_top" "$line_bottom" before_line
click_at "$(screen_x 413)" "$(screen_y 359)"   # the "WRITE" tab
wait_for line_changed || fail "slot $slot's line did not change after WRITE"
table_region_same edited written 112 "$line_top" || fail "the lines above slot $slot changed"
table_region_same edited written "$line_bottom" 402 || fail "the lines below slot $slot changed"

passed=true
echo "PASS: slot $slot's line changed after WRITE, and only that line"
