#!/usr/bin/env bash
# The program's real save dialog, used with the mouse and keyboard. The dialog
# asks nothing itself: the program asks once, after the dialog has closed, about
# the file that the save will write, and only when that file exists.
# - An existing Upper.TCB, which the dialog shows since its filter ignores
#   letter case, asks no question: it keeps its bytes, and Upper.TCB.tcb holds the bank.
# - An existing Band.tcb asks one question, whose buttons read "Overwrite" and
#   "Cancel": "Cancel", as Escape, keeps it as it was; "Overwrite", as Return,
#   writes the bank into it.
#
# Usage: save_dialog_test.sh PATH_TO_VELMORA   (runs itself under Xvfb when no display is set)
set -euo pipefail

# Sets program, and window with its origin_x, origin_y, width and height.
source "$(dirname "$0")/window_session.sh" "$@"

dialog_title="Select a Lib File To Write"
question_title="File already exists"

gone() {
    ! window_shows "$1"
}

# Whether a window stands where it stood at the last call: the window manager
# may still place one that has just shown.
last_geometry=""
holds_still() {
    local now
    now="$(geometry "$1")"
    [ "$now" = "$last_geometry" ] && return 0
    last_geometry="$now"
    return 1
}

# Presses "Save", types NAME into the dialog's file box and presses Return.
save_as() {
    click_at "$(screen_x 1745)" "$(screen_y 122)"
    local dialog dialog_x dialog_y dialog_width dialog_height
    wait_for window_shows "$dialog_title" || fail "\"Save\" opened no save dialog"
    dialog="$(xdotool search --onlyvisible --name "^$dialog_title\$" | head -n 1)"
    last_geometry=""
    wait_for holds_still "$dialog" || fail "the save dialog kept moving"
    read -r dialog_x dialog_y dialog_width dialog_height < <(geometry "$dialog")
    click_at $((dialog_x + 323)) $((dialog_y + dialog_height - 63))   # the "file:" box
    xdotool type --delay 30 "$1"
    xdotool key Return
    wait_for gone "$dialog_title" || fail "the save dialog stayed open after Return on $1"
}

# The sans-serif face that JUCE draws its text with: the first of its choices
# that is installed.
sans_face() {
    local family file
    for family in "Verdana" "Bitstream Vera Sans" "Luxi Sans" "Liberation Sans" "DejaVu Sans"; do
        file="$(fc-list -f '%{file}\n' "$family:regular:roman:width=100" | head -n 1)"
        [ -n "$file" ] && { echo "$file"; return 0; }
    done
    fc-match -f '%{file}' sans-serif
}

# The words a button of the question may read, drawn in that face at the size
# of JUCE's button text (15 pixels from ascent to descent, 13 to the em).
for word in Overwrite Cancel; do
    convert -font "$(sans_face)" -pointsize 13 "label:$word" -colorspace Gray -normalize -fuzz 30% -trim +repage \
        "$work/word-$word.png"
done

# Finds the question's buttons on the screenshot NAME, as the outlines of box
# size in the lower half of the question: JUCE draws them itself, so they are
# no windows. Prints "x y width height" of each in screen pixels, left to right.
question_buttons() {
    local question question_x question_y question_width question_height
    question="$(xdotool search --onlyvisible --name "^$question_title\$" | head -n 1)" || return 1
    read -r question_x question_y question_width question_height < <(geometry "$question")
    convert "$work/$1.png" -crop "${question_width}x${question_height}+$question_x+$question_y" +repage \
        -colorspace Gray -threshold 75% -negate -define connected-components:verbose=true -connected-components 8 null: |
        awk -v x="$question_x" -v y="$question_y" -v half=$((question_height / 2)) '
            $NF == "gray(255)" && split($2, b, /[x+]/) == 4 && b[1] >= 40 && b[2] >= 20 && b[2] <= 40 && b[4] > half {
                print b[3] + x, b[4] + y, b[1], b[2]
            }' | sort -n
}

# Whether the button "x y width height" on the screenshot NAME reads WORD, and
# not OTHER: its text, cut to its ink and brought to the size of each word as
# drawn above, correlates well with WORD, and clearly better than with OTHER.
reads() {
    local name="$1" word="$3" other="$4" bx by bw bh
    read -r bx by bw bh <<<"$2"
    convert "$work/$name.png" -crop "$((bw - 8))x$((bh - 8))+$((bx + 4))+$((by + 4))" +repage \
        -colorspace Gray -normalize -fuzz 30% -trim +repage "$work/$name-$word.png"
    local own against
    own="$(likeness "$work/$name-$word.png" "$work/word-$word.png")"
    against="$(likeness "$work/$name-$word.png" "$work/word-$other.png")"
    awk -v own="$own" -v against="$against" 'BEGIN {exit !(own >= 0.6 && own >= against + 0.2)}' ||
        { echo "its text is like \"$word\" by $own, like \"$other\" by $against"; return 1; }
}

# The normalised cross-correlation of an image brought to the size of a reference with it.
likeness() {
    convert "$1" -resize "$(identify -format "%wx%h" "$2")!" "$work/resized.png"
    compare -metric NCC "$2" "$work/resized.png" null: 2>&1 || true
}

# Waits for the question and checks that the dialog had closed before it came:
# the program asks, not the dialog. Shoots it once its two buttons are drawn,
# reads them, and sets overwrite_button and cancel_button to the points to click.
expect_question() {
    wait_for window_shows "$question_title" || fail "choosing $1 asked no question"
    gone "$dialog_title" || fail "the question about $1 came from the dialog, which is still open"
    local name="question-$2" buttons=() deadline=$((SECONDS + 61)) why
    while :; do
        shoot "$name"
        mapfile -t buttons < <(question_buttons "$name")
        [ "${#buttons[@]}" = 2 ] && break
        [ "$SECONDS" -lt "$deadline" ] || fail "the question about $1 does not show two buttons, but ${#buttons[@]}"
    done
    why="$(reads "$name" "${buttons[0]}" Overwrite Cancel)" || fail "the question's first button does not read \"Overwrite\": $why"
    why="$(reads "$name" "${buttons[1]}" Cancel Overwrite)" || fail "the question's second button does not read \"Cancel\": $why"
    overwrite_button="$(centre ${buttons[0]})"
    cancel_button="$(centre ${buttons[1]})"
}

centre() {
    echo $(($1 + $3 / 2)) $(($2 + $4 / 2))
}

question_has_focus() {
    [ "$(xdotool getwindowfocus)" = "$(xdotool search --onlyvisible --name "^$question_title\$" | head -n 1)" ]
}

# Answers the question with a key, once the question has the keyboard, or
# with a click at a point, and checks that no second question follows.
# A key or click that the question took as none, now and then even on an idle
# display, is given again while the question still shows; once it has gone, a
# second one reaches nothing of it.
answer() {
    local deadline=$((SECONDS + 61))
    until
        if [ $# -eq 1 ]; then
            wait_for question_has_focus || fail "the question never had the keyboard for $1"
            xdotool key "$1"
        else
            click_at "$1" "$2"
        fi
        wait_up_to 10 gone "$question_title"
    do
        [ "$SECONDS" -lt "$deadline" ] || fail "the question stayed after $*"
    done
    sleep 1
    gone "$question_title" || fail "a second question followed the first"
}

same_bytes() {
    cmp -s "$1" "$2"
}

bank_size=36864
head -c "$bank_size" /dev/urandom >"$work/Upper.TCB"
head -c "$bank_size" /dev/urandom >"$work/Band.tcb"
cp "$work/Upper.TCB" "$work/Upper.before"
cp "$work/Band.tcb" "$work/Band.before"
sleep 1

save_as Upper.TCB
wait_for test -s "$work/Upper.TCB.tcb" || fail "choosing Upper.TCB wrote no Upper.TCB.tcb"
sleep 1
gone "$question_title" || fail "choosing Upper.TCB asked a question, though Upper.TCB.tcb did not exist"
[ "$(stat -c %s "$work/Upper.TCB.tcb")" = "$bank_size" ] || fail "Upper.TCB.tcb does not hold one bank"
same_bytes "$work/Upper.TCB" "$work/Upper.before" || fail "Upper.TCB, which the save does not write, changed"

save_as Band.tcb
expect_question Band.tcb cancel
answer Escape
same_bytes "$work/Band.tcb" "$work/Band.before" || fail "Band.tcb changed though the question was cancelled with Escape"

save_as Band.tcb
expect_question Band.tcb cancel-button
answer $cancel_button
same_bytes "$work/Band.tcb" "$work/Band.before" || fail "Band.tcb changed though \"Cancel\" was clicked"

save_as Band.tcb
expect_question Band.tcb overwrite-button
answer $overwrite_button
wait_for same_bytes "$work/Band.tcb" "$work/Upper.TCB.tcb" || fail "Band.tcb does not hold the bank after \"Overwrite\" was clicked"

cp "$work/Band.before" "$work/Band.tcb"
save_as Band.tcb
expect_question Band.tcb overwrite
answer Return
wait_for same_bytes "$work/Band.tcb" "$work/Upper.TCB.tcb" || fail "Band.tcb does not hold the bank after Return"

passed=true
echo "PASS: the program asked once, about the file it writes, and only when that file existed; \"Overwrite\", the default, writes and \"Cancel\" keeps"
