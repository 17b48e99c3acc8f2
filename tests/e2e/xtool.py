#!/usr/bin/python3
"""X requests the end-to-end test makes that xdotool and xclip do not.

close WINDOW      asks the window to close the way a window manager does: a WM_DELETE_WINDOW message
clear-clipboard   leaves the clipboard without an owner, so the next text read from it is a new copy
keys-reach WINDOW succeeds if a key pressed now goes to the window
bind KEYSYM...    puts each keysym missing from the keyboard map on a keycode of its own
"""
import sys

from Xlib import X, XK, display, protocol
from Xlib.protocol import request


def close(d, window_id):
    window = d.create_resource_object("window", int(window_id, 0))
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(
        window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)


def clear_clipboard(d):
    # xclip's own way (an xclip holding empty text) takes the clipboard only when its background
    # process gets round to it, which can be after the program's next copy.
    request.SetSelectionOwner(display=d.display, window=X.NONE,
                              selection=d.intern_atom("CLIPBOARD"), time=X.CurrentTime)


def keys_reach(d, window_id):
    # Keys go to the focus window; while the focus is the root (PointerRoot, or the root itself
    # once a focused box has gone), to the window under the pointer.
    window = int(window_id, 0)
    root = d.screen().root
    focus = d.get_input_focus().focus
    focus = getattr(focus, "id", focus)
    if focus in (X.PointerRoot, root.id):
        child = root.query_pointer().child
        focus = getattr(child, "id", child)
    return focus == window


def bind(d, names):
    XK.load_keysym_group("xkb")  # the dead keys
    # xdotool presses a keysym missing from the map by binding it to a spare keycode for the one
    # key press and unbinding it at once; a busy program can come to the key only after the
    # unbinding and take it as nothing. A key that stays on the map reads the same however late.
    first = d.display.info.min_keycode
    mapping = d.get_keyboard_mapping(first, d.display.info.max_keycode - first + 1)
    spare = [first + i for i, syms in enumerate(mapping) if not any(syms)]
    for name in names:
        keysym = XK.string_to_keysym(name)
        if keysym == X.NoSymbol:
            sys.exit(f"xtool: no keysym {name}")
        if d.keysym_to_keycode(keysym):
            continue
        if not spare:
            sys.exit("xtool: no spare keycode")
        d.change_keyboard_mapping(spare.pop(), [(keysym,)])


def main():
    d = display.Display()
    command, args = sys.argv[1], sys.argv[2:]
    if command == "close":
        close(d, *args)
    elif command == "clear-clipboard":
        clear_clipboard(d)
    elif command == "keys-reach":
        sys.exit(0 if keys_reach(d, *args) else 1)
    elif command == "bind":
        bind(d, args)
    else:
        sys.exit(f"xtool: unknown command {command}")
    d.sync()


main()
