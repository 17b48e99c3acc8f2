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
say() { echo "e2e: $*" >&2; }
fail() {
  say "$*"
  [ -s "$work/app.log" ] && sed 's/^/e2e: program: /' "$work/app.log" >&2
  exit 1
}

# Every wait below is for something the X server or the program shows, never for a time: a
# loaded machine only makes them longer. The deadline bounds a failure alone.
# Runs the command until it succeeds, and passes on what it printed the last time.
poll() {
  local deadline=$((SECONDS + 60)) out
  until out=$("$@"); do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
  printf '%s' "$out"
}
xtool() { /usr/bin/python3 "$src/tests/e2e/xtool.py" "$@"; }

# Own X server on a free display number. It must not reset when its last client leaves (between
# two starts of the program): a program connecting during the reset finds no display, and the
# reset would undo the key bindings below.
exec 3>"$work/display"
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp -auth /dev/null \
  >"$work/xvfb.log" 2>&1 &
xpid=$!
poll test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$(cat "$work/display")
unset QT_QPA_PLATFORM WAYLAND_DISPLAY QT_IM_MODULE XMODIFIERS
# The input method is Qt's own on X (compose); its table comes with the locale.
export LC_ALL=C.UTF-8
# The keys that make the "ã", on the keyboard map before the program reads it, as on a keyboard
# that has them.
xtool bind atilde dead_tilde || fail "could not bind the keys"

title='Firebird - Quenlith'
# Prints a window of the title other than the ones given, if one shows.
new_window() {
  local known=" $* " id
  for id in $(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null); do
    [[ $known == *" $id "* ]] || { echo "$id"; return 0; }
  done
  return 1
}
await_window() { poll new_window "$@"; }
# Prints a window named exactly so, if one shows.
named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 | grep .; }
await_named() { poll named "$1"; }
# The program's windows that show (a drop-down list's popup among them).
windows() { xdotool search --onlyvisible --pid "$app" 2>/dev/null || true; }
shows() { windows | grep -qx "$1"; }
gone() { ! shows "$1"; }
fewer_windows() { [ "$(windows | wc -l)" -lt "$1" ]; }
more_windows() { [ "$(windows | wc -l)" -gt "$1" ]; }
# The program gives the keyboard focus to a dialog as it opens and to a window when it is
# clicked; keys sent before then reach the window left behind, which may be blocked by a box, or
# not yet active (the input method composes only in the active window).
focused() { [ "$(xdotool getwindowfocus -f 2>/dev/null)" == "$1" ]; }
await_focus() { poll focused "$1" || { say "$2 did not take the keyboard focus"; return 1; }; }
# Once a focused box has closed, the focus may stay on the root window, and keys go to the window
# under the pointer; the program already counts the window behind as active and does not ask for
# the focus when it is clicked. Enough for keys that only copy.
await_keys() { poll xtool keys-reach "$1" || { say "keys do not reach $2"; return 1; }; }
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }
clipboard() {
  local text
  text=$(xclip -o -selection clipboard 2>/dev/null) && [ -n "$text" ] && printf '%s' "$text"
}
# Presses the keys given (that copy something) and prints what they put on the clipboard: the
# copy comes after every key sent before, so it also shows that those have been taken.
copy() {
  xtool clear-clipboard || return 1
  xdotool key "$@"
  poll clipboard || { say "nothing reached the clipboard after $*"; return 1; }
}
# Ctrl+C on a message box copies its text to the clipboard. The focus is put on the box, as a
# click on it would.
box_text() {
  xdotool windowfocus "$1" 2>/dev/null || true
  await_focus "$1" "the box" && copy ctrl+c
}
# The text of the focused field; End then leaves the cursor where typing goes on.
typed_text() { copy ctrl+a ctrl+c && xdotool key End; }

# A blank and a letter that only the input method composes from a dead key.
db="$work/demão db.fdb"
"$src/scripts/make-demo-db" "$db"

# Starts the program with the arguments given; sets app and main.
start() {
  "$exe" "$@" 2>>"$work/app.log" &
  app=$!
  main=$(await_window) || fail "the main window did not show"
}
# The file-name field's text, copied as a user would.
field_text() {
  click "$main" 100 36
  await_keys "$main" "the main window" && copy ctrl+a ctrl+c
}
connect() { click "$main" 375 33; }
# Types the path into the focused field: the part before its "ã", the "ã" by the keys given
# (pressed on their own), the rest. The field is read back after each part, so that each part
# starts once the program has taken the one before, and a key it did not take is named where it
# was lost.
type_path() {
  local before=${db%%ã*} got
  xdotool type --delay 2 "$before"
  got=$(typed_text) || true
  [ "$got" == "$before" ] || fail "typed [$before], the field shows [$got]"
  xdotool key "$@"
  got=$(typed_text) || true
  [ "$got" == "${before}ã" ] || fail "typed [${before}] and the keys $*, the field shows [$got]"
  xdotool type --delay 2 "${db#*ã}"
}

# The browse button sits inside the right end of the file-name field (16,26 321x21); the
# dialog starts with the focus in its file name.
start
click "$main" 326 36
dialog=$(await_named Browse) || fail "the Browse dialog did not show"
await_focus "$dialog" "the Browse dialog" || fail "cannot type into the Browse dialog"
type_path atilde
got=$(typed_text) || true
[ "$got" == "$db" ] || fail "typed [$db], the dialog's field shows [$got]"
xdotool key Return
poll gone "$dialog" || fail "the Browse dialog did not close"
got=$(field_text) || true
[ "$got" == "\"$db\"" ] || fail "browsed path: [$got]"
connect
shown=$(windows | wc -l)
click "$main" 91 82       # the relation list opens
poll more_windows "$shown" || fail "the relation list did not open"
xdotool key Up Return     # the first item, "EXP <-> LAU"
poll fewer_windows $((shown + 1)) || fail "the relation list did not close"
click "$main" 205 80      # Procurar
box=$(await_window "$main") || fail "no end message"
text=$(box_text "$box") || true
[[ $text == *"Processo finalizado com sucesso."* ]] || fail "end message: $text"
xdotool key Return
poll gone "$box" || fail "the end message did not close"

click "$main" 200 280     # the result list
await_keys "$main" "the main window" || fail "cannot copy the result list"
expected=$'delete from LAU_LAUDO where PED_COD = 41 and EXP_COD = 1;\ndelete from LAU_LAUDO where PED_COD = 41 and EXP_COD = 2;\ndelete from LAU_LAUDO where PED_COD = 57 and EXP_COD = 9;'
got=$(copy ctrl+a ctrl+c) || true
[ "$got" == "$expected" ] || fail "result list: [$got]"

xtool close "$main"
code=0
wait "$app" || code=$?
app=
[ "$code" == 0 ] || fail "exit code $code after closing the window"

# The path typed into the field (unquoted: it names an existing file), its "ã" composed by the
# input method from a dead key; a system shutdown's SIGTERM then ends it like a close.
start
click "$main" 100 36
await_focus "$main" "the main window" || fail "cannot type into the file-name field"
type_path dead_tilde a
got=$(field_text) || true
[ "$got" == "$db" ] || fail "typed path: [$got]"
connect
# The field copied once more answers only after the click on Conectar has been handled: a box it
# opened shows by then, and takes the keys.
if ! field_text >/dev/null ||
  [ "$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | wc -l)" != 1 ]; then
  fail "connecting to the typed path opened a box"
fi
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
text=$(box_text "$id") || true
[[ $text == *"Exceção EIBClientError no modulo orphan-checker not "* ]] || fail "start-up box: $text"
[[ $text == *"Biblioteca gds32.dll não encontrada. Por favor instale InterBase para usar esta funcionalidade."* ]] || fail "start-up box: $text"
xdotool key Return
code=0
wait "$app" || code=$?
app=
[ "$code" == 1 ] || fail "exit code $code after the start-up box"
echo "e2e: passed"
