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

"$run" "$helper" states &
states=$!
"$run" "$helper" hung "Varnoke hung helper" &
hung=$!
trap 'kill $states $hung 2>/dev/null; wait' EXIT

# Wait until the helpers' windows are listed and the hung one reads as not responding (after
# 5 s without reading its messages).
list=""
for _ in $(seq 1 30); do
  list=$("$run" "$varnoke" --windows-list)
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
kill $states 2>/dev/null
wait $states 2>/dev/null
dump=$("$run" "$varnoke" --dump)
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
trap 'kill $states $hung $closable 2>/dev/null; wait' EXIT
pid=""
for _ in $(seq 1 30); do
  pid=$("$run" "$varnoke" --windows-list | sed -nE 's/.*pid ([0-9]+) +Varnoke closable helper .*/\1/p' | head -1)
  [ -n "$pid" ] && break
  sleep 1
done
if [ -z "$pid" ]; then
  fail "the closable helper's window is not listed"
else
  data=$(mktemp -d)
  stop=$("$run" "$varnoke" --act safe-stop --pid "$pid" --wait 20 --data-dir "Z:$data")
  code=$?
  echo "--act safe-stop (exit code $code):"
  echo "$stop"
  [ "$code" = 0 ] || fail "--act safe-stop exit code $code"
  printf '%s\n' "$stop" | grep -q '^Result: Asked .* to close\. It closed\. It closed by itself\.$' ||
    fail "no closed result line"
  rm -rf "$data"
fi

# On a display the shell takes the test balloon.
alert=$("$run" "$varnoke" --alert-test)
code=$?
echo "--alert-test (exit code $code): $alert"
[ "$code" = 0 ] || fail "--alert-test exit code $code"
[ "$alert" = "Windows took the alert." ] || fail "the alert was not taken"

exit $failed
