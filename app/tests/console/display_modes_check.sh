#!/bin/sh
# --windows-list, --dump and --alert-test beside helper windows, on a display (ctest runs this under
# cmake/with-display). Arguments: the Wine runner, varnoke.exe and window_helper.exe.
set -u
run="$1"
varnoke="$2"
helper="$3"
failed=0
fail() {
  echo "FAILED: $1"
  failed=1
}
# Runs varnoke.exe with the arguments given, ended after two minutes: a mode that never returns
# is named here, and its exit code fails the check, instead of holding the test until its time
# limit. (Called in command substitutions, so it reports on standard error.)
run_varnoke() {
  timeout -s KILL 120 "$run" "$varnoke" "$@"
  status=$?
  [ "$status" = 137 ] && echo "FAILED: varnoke.exe $* did not end within two minutes" >&2
  return "$status"
}
# Wine takes SIGTERM as the end of one thread only, so a helper with threads of its own would
# live on: helpers are killed outright, and whatever else runs in this prefix is ended with them.
end_helpers() {
  [ $# -gt 0 ] || return 0
  kill -KILL "$@" 2>/dev/null
  wait "$@" 2>/dev/null
}
states=""
hung=""
closable=""
trap 'end_helpers $states $hung $closable; /usr/lib/wine/wineserver -k 2>/dev/null' EXIT

"$run" "$helper" states &
states=$!
"$run" "$helper" hung "Varnoke hung helper" &
hung=$!

# Wait until the helpers' windows are listed and the hung one reads as not responding (after
# 5 s without reading its messages).
list=""
for _ in $(seq 1 30); do
  list=$(run_varnoke --windows-list)
  code=$?
  if printf '%s\n' "$list" | grep -q "Helper maximised" &&
    printf '%s\n' "$list" | grep -q "Not responding.*Varnoke hung helper"; then
    break
  fi
  sleep 1
done
echo "--windows-list (exit code $code):"
echo "$list"
[ "$code" = 0 ] || fail "--windows-list exit code $code"

expect_line() {
  printf '%s\n' "$list" | grep -qE "$1" || fail "no line matching: $1"
}
expect_line '^On screen  .*pid [0-9]+ +Helper on screen  \[300 × 200\]$'
expect_line '^On screen  (Has the keyboard, )?On top +pid [0-9]+ +Helper on top  \[300 × 200\]$'
expect_line '^Off screen Off screen pid [0-9]+ +Helper off screen  \[Off screen, at -6000, -6000\]$'
expect_line '^Hidden +pid [0-9]+ +Helper hidden  \[Hidden by its program\]$'
expect_line '^Minimised +pid [0-9]+ +Helper minimised  \[Minimised\]$'
expect_line '^On screen .*pid [0-9]+ +Helper maximised  \[Maximised\]$'
expect_line '^On screen  (Has the keyboard, )?Not responding pid [0-9]+ +Varnoke hung helper  \[300 × 200\]$'
printf '%s\n' "$list" | grep -qE '(Default IME|Program Manager)' && fail "a shell window is listed"

# Both helpers run the same program, so they would share one app line whose lead may be either:
# the dump runs beside the hung one alone.
end_helpers $states
states=""
dump=$(run_varnoke --dump)
code=$?
[ "$code" = 0 ] || fail "--dump exit code $code"
explained=$(printf '%s\n' "$dump" | grep -B1 '^    wait chain: ' | head -1)
echo "--dump, the line before the first wait chain:"
echo "$explained"
printf '%s\n' "$explained" | grep -qE '^    It is not responding\. .* (It has not responded for .*|It was already not responding when Varnoke started)\.$' ||
  fail "no explanation line before the wait chain"

# A windowed child asked to close by --act safe-stop closes, and the close is logged.
"$run" "$helper" closable "Varnoke closable helper" &
closable=$!
pid=""
for _ in $(seq 1 30); do
  pid=$(run_varnoke --windows-list | sed -nE 's/.*pid ([0-9]+) +Varnoke closable helper .*/\1/p' | head -1)
  [ -n "$pid" ] && break
  sleep 1
done
if [ -z "$pid" ]; then
  fail "the closable helper's window is not listed"
else
  data=$(mktemp -d)
  stop=$(run_varnoke --act safe-stop --pid "$pid" --wait 20 --data-dir "Z:$data")
  code=$?
  echo "--act safe-stop (exit code $code):"
  echo "$stop"
  [ "$code" = 0 ] || fail "--act safe-stop exit code $code"
  printf '%s\n' "$stop" | grep -q '^Result: Asked .* to close\. It closed\. It closed by itself\.$' ||
    fail "no closed result line"
  rm -rf "$data"
fi

# On a display the shell takes the test balloon.
alert=$(run_varnoke --alert-test)
code=$?
echo "--alert-test (exit code $code): $alert"
[ "$code" = 0 ] || fail "--alert-test exit code $code"
[ "$alert" = "Windows took the alert." ] || fail "the alert was not taken"

exit $failed
