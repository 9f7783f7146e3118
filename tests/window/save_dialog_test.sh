#!/usr/bin/env bash
# The program's real save dialog, used with the mouse and keyboard. The dialog
# asks nothing itself: the program asks once, after the dialog has closed, about
# the file that the save will write, and only when that file exists.
# - An existing Upper.TCB, which the dialog shows since its filter ignores
#   letter case, asks no question: it keeps its bytes, and Upper.TCB.tcb holds the bank.
# - An existing Band.tcb asks one question: "Cancel" keeps it as it was,
#   "Overwrite" writes the bank into it.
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

# Presses "Save", types NAME into the dialog's file box and presses Return.
save_as() {
    click_at "$(screen_x 1745)" "$(screen_y 122)"
    local dialog dialog_x dialog_y dialog_width dialog_height
    dialog="$(timeout 20 xdotool search --sync --onlyvisible --name "^$dialog_title\$" | head -n 1)" \
        || fail "\"Save\" opened no save dialog"
    read -r dialog_x dialog_y dialog_width dialog_height < <(geometry "$dialog")
    click_at $((dialog_x + 323)) $((dialog_y + dialog_height - 63))   # the "file:" box
    xdotool type --delay 30 "$1"
    xdotool key Return
    wait_for gone "$dialog_title" || fail "the save dialog stayed open after Return on $1"
}

# Waits for the question and checks that the dialog had closed before it came:
# the program asks, not the dialog.
expect_question() {
    wait_for window_shows "$question_title" || fail "choosing $1 asked no question"
    gone "$dialog_title" || fail "the question about $1 came from the dialog, which is still open"
    shoot "question-$2"
}

# Answers the question with a key and checks that no second one follows.
answer() {
    xdotool key "$1"
    wait_for gone "$question_title" || fail "the question stayed after $1"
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
same_bytes "$work/Band.tcb" "$work/Band.before" || fail "Band.tcb changed though the question was cancelled"

save_as Band.tcb
expect_question Band.tcb overwrite
answer Return
wait_for same_bytes "$work/Band.tcb" "$work/Upper.TCB.tcb" || fail "Band.tcb does not hold the bank after \"Overwrite\""

passed=true
echo "PASS: the program asked once, about the file it writes, and only when that file existed"
