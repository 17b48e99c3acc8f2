#!/usr/bin/env bash
# Runs the built program in its own X server as a user would: browses to the database file,
# connects, picks a relation, searches, reads and closes the end message, copies the result list
# and compares it with the expected statements, closes the window. A second start types the
# path, with a letter composed from a dead key by the input method, and checks that SIGTERM
# ends the program with exit code 0. Then it starts once more without the client library and
# expects only the start-up error box and exit code 1.
# Usage: e2e.sh PROGRAM SOURCE_DIR
set -euo pipefail
exe=$(realpath "$1")
src=$(realpath "$2")
work=$(mktemp -d)
xpid=
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "e2e: $*" >&2
  [ -s "$work/app.log" ] && sed 's/^/e2e: program: /' "$work/app.log" >&2
  exit 1
}

# Own X server on a free display number.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -auth /dev/null >"$work/xvfb.log" 2>&1 &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
unset QT_QPA_PLATFORM WAYLAND_DISPLAY QT_IM_MODULE XMODIFIERS
# The input method is Qt's own on X (compose); its table comes with the locale.
export LC_ALL=C.UTF-8

title='Firebird - Quenlith'
# Waits for a window of the title other than the ones given, and prints its id.
await_window() {
  local known=" $* " id
  for _ in $(seq 200); do
    for id in $(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null); do
      [[ $known == *" $id "* ]] || { echo "$id"; return 0; }
    done
    sleep 0.05
  done
  return 1
}
# Waits for a window named exactly so, and prints its id.
await_named() {
  local id
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.2; }
clipboard() { xclip -o -selection clipboard 2>/dev/null || true; }
# Ctrl+C on a message box copies its text to the clipboard; waits for it to arrive.
box_text() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  printf '' | xclip -selection clipboard >/dev/null 2>&1
  xdotool key ctrl+c
  local text
  for _ in $(seq 100); do
    text=$(clipboard)
    [ -n "$text" ] && break
    sleep 0.05
  done
  printf '%s' "$text"
}
# Waits until the program shows more windows than given (a drop-down list's popup, say).
await_more_windows() {
  for _ in $(seq 200); do
    [ "$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | wc -l)" -gt "$1" ] && return 0
    sleep 0.05
  done
  return 1
}

# A blank and a letter that only the input method composes from a dead key.
db="$work/demão db.fdb"
"$src/scripts/make-demo-db" "$db"

# Starts the program with the arguments given; sets app and main.
start() {
  "$exe" "$@" 2>>"$work/app.log" &
  app=$!
  main=$(await_window) || fail "the main window did not show"
  sleep 0.5
}
# The file-name field's text, copied as a user would.
field_text() {
  click "$main" 100 36
  printf '' | xclip -selection clipboard >/dev/null 2>&1
  xdotool key ctrl+a ctrl+c
  for _ in $(seq 100); do [ -n "$(clipboard)" ] && break; sleep 0.05; done
  clipboard
}
connect() { click "$main" 375 33; }
# Types the path; its "ã" by the keys given, as a key of its own (xdotool's fast typing drops
# letters that are not on the keyboard map).
type_path() {
  xdotool type --delay 2 "${db%%ã*}"
  xdotool key "$@"
  xdotool type --delay 2 "${db#*ã}"
}

# The browse button sits inside the right end of the file-name field (16,26 321x21); the
# dialog starts with the focus in its file name.
start
click "$main" 326 36
await_named Browse >/dev/null || fail "the Browse dialog did not show"
sleep 0.3
type_path atilde
xdotool key Return
sleep 0.3
got=$(field_text)
[ "$got" == "\"$db\"" ] || fail "browsed path: [$got]"
connect
shown=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | wc -l)
click "$main" 91 82       # the relation list opens
await_more_windows "$shown" || fail "the relation list did not open"
xdotool key Up Return     # the first item, "EXP <-> LAU"
sleep 0.2
click "$main" 205 80      # Procurar
box=$(await_window "$main") || fail "no end message"
text=$(box_text "$box")
[[ $text == *"Processo finalizado com sucesso."* ]] || fail "end message: $text"
xdotool key Return
sleep 0.3

click "$main" 200 280     # the result list
printf '' | xclip -selection clipboard >/dev/null 2>&1
xdotool key ctrl+a ctrl+c
for _ in $(seq 100); do [ -n "$(clipboard)" ] && break; sleep 0.05; done
expected=$'delete from LAU_LAUDO where PED_COD = 41 and EXP_COD = 1;\ndelete from LAU_LAUDO where PED_COD = 41 and EXP_COD = 2;\ndelete from LAU_LAUDO where PED_COD = 57 and EXP_COD = 9;'
got=$(clipboard)
[ "$got" == "$expected" ] || fail "result list: [$got]"

/usr/bin/python3 "$src/tests/e2e/xclose.py" "$main"
code=0
wait "$app" || code=$?
app=
[ "$code" == 0 ] || fail "exit code $code after closing the window"

# The path typed into the field (unquoted: it names an existing file), its "ã" composed by the
# input method from a dead key; a system shutdown's SIGTERM then ends it like a close.
start
click "$main" 100 36
type_path dead_tilde a
got=$(field_text)
[ "$got" == "$db" ] || fail "typed path: [$got]"
connect
[ "$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | wc -l)" == 1 ] ||
  fail "connecting to the typed path opened a box"
kill -TERM "$app"
code=0
wait "$app" || code=$?
app=
[ "$code" == 0 ] || fail "exit code $code after SIGTERM"

# Without the client library: a private mount namespace hides it from the program alone.
lib=$(readlink -f "$(ldconfig -p | awk '$1 == "libfbclient.so.2" { print $NF; exit }')")
[ -f "$lib" ] || fail "libfbclient.so.2 not found"
unshare -m bash -c "mount --bind /dev/null '$lib' && exec '$exe'" 2>>"$work/app.log" &
app=$!
id=$(await_named 'Erro do aplicativo') || fail "no start-up error box"
[ -z "$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null)" ] ||
  fail "the main window showed without the client library"
text=$(box_text "$id")
[[ $text == *"Exceção EIBClientError no modulo orphan-checker not "* ]] || fail "start-up box: $text"
[[ $text == *"Biblioteca gds32.dll não encontrada. Por favor instale InterBase para usar esta funcionalidade."* ]] || fail "start-up box: $text"
xdotool key Return
code=0
wait "$app" || code=$?
app=
[ "$code" == 1 ] || fail "exit code $code after the start-up box"
echo "e2e: passed"
