#!/usr/bin/python3
"""What a program shows, read as a screen reader reads it: through AT-SPI.

    accessible_tree.py PROGRAM FOLDER

Runs in a session whose bus has the accessibility bus (scripts/session's
`a11y` host). It first turns accessibility on as a screen reader does
(org.a11y.Status IsEnabled on the session bus: toolkits started from then on
expose their widgets), then follows PROGRAM's windows until it is ended:

  FOLDER/tree.txt   the windows shown now, rewritten whole (by rename) every
                    tenth of a second and after every event; its first line
                    is "# N", N counting the rewrites, then "# PROGRAM" once
                    the program is in the tree (its toolkit has joined the
                    accessibility bus: what it shows from then on is told)
  FOLDER/shown.txt  every window as it was when it first showed, appended,
                    each followed by an empty line

A window is its line and the lines of everything in it, depth first, two
spaces further in per level:

    role<TAB>name<TAB>states<TAB>x,y,width,height<TAB>text

role and states as AT-SPI names them ("push-button"; "focused,showing"
sorted, comma-separated), the extents on the screen, and text the content of
an editable text (empty for all else). Tabs, line ends and backslashes in
names and texts are written \\t, \\n and \\\\.

A popup menu is no child of its application in the tree (toolkits leave
popups out): it is found as screen readers find it, by the event of its
showing, and followed until it hides.
"""

import os
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

PROGRAM, FOLDER = sys.argv[1], sys.argv[2]
TREE = os.path.join(FOLDER, "tree.txt")
SHOWN = os.path.join(FOLDER, "shown.txt")

popups = {}  # path -> accessible, the top-level popups shown now
seen = set()  # paths of the windows shown in the last rewrite
serial = 0
pending = False


def escaped(text):
    return (text or "").replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def path_of(accessible):
    return f"{accessible.get_process_id()}{accessible.path}"


def describe(accessible, depth, lines):
    """The lines of `accessible` and all in it; False when it is gone."""
    try:
        role = accessible.get_role_name().replace(" ", "-")
        states = accessible.get_state_set()
        names = sorted(Atspi.StateType(s).value_nick for s in states.get_states())
        if "defunct" in names:
            return False
        box = accessible.get_extents(Atspi.CoordType.SCREEN)
        text = ""
        if accessible.get_role() in (Atspi.Role.TEXT, Atspi.Role.ENTRY,
                                     Atspi.Role.PASSWORD_TEXT):
            text = Atspi.Text.get_text(accessible, 0, -1) or ""
        lines.append("  " * depth + "\t".join(
            [role, escaped(accessible.get_name()), ",".join(names),
             f"{box.x},{box.y},{box.width},{box.height}", escaped(text)]))
        for i in range(accessible.get_child_count()):
            child = accessible.get_child_at_index(i)
            if child is not None:
                describe(child, depth + 1, lines)
        return True
    except GLib.Error:
        return False


def windows():
    """(path, accessible) of every window of the program shown now; None
    while the program is not in the tree."""
    found = None
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is None or app.get_name() != PROGRAM:
                continue
            found = found or []
            # Asked afresh every time: nothing the reader holds goes stale.
            app.set_cache_mask(Atspi.Cache.NONE)
            for j in range(app.get_child_count()):
                window = app.get_child_at_index(j)
                if window is not None:
                    found.append((path_of(window), window))
        except GLib.Error:
            continue
    if found is not None:
        found.extend(popups.items())
    return found


def write(path, text):
    with open(path + ".new", "w") as f:
        f.write(text)
    os.rename(path + ".new", path)


def rewrite():
    global serial, seen, pending
    pending = False
    blocks, now, new = [], set(), []
    shown = windows()
    for path, window in shown or []:
        lines = []
        if not describe(window, 0, lines):
            popups.pop(path, None)
            continue
        now.add(path)
        blocks.append("\n".join(lines) + "\n")
        if path not in seen:
            new.append(blocks[-1])
    serial += 1
    joined = f"# {PROGRAM}\n" if shown is not None else ""
    write(TREE, f"# {serial}\n{joined}" + "".join(blocks))
    if new:
        with open(SHOWN, "a") as f:
            f.write("".join(block + "\n" for block in new))
    seen = now
    return True


def soon():
    global pending
    if not pending:
        pending = True
        GLib.timeout_add(20, lambda: rewrite() and False)


def on_event(event):
    source = event.source
    try:
        if event.type.startswith("object:state-changed:showing") and source.get_role() in (
                Atspi.Role.POPUP_MENU, Atspi.Role.MENU):
            parent = source.get_parent()
            # A submenu is read as part of the menu it opens from.
            if parent is None or parent.get_role() == Atspi.Role.APPLICATION:
                if event.detail1:
                    popups[path_of(source)] = source
                else:
                    popups.pop(path_of(source), None)
    except GLib.Error:
        pass
    soon()


def turn_accessibility_on():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled",
                                         GLib.Variant("b", True))),
                  None, Gio.DBusCallFlags.NONE, 5000, None)


def main():
    os.makedirs(FOLDER, exist_ok=True)
    turn_accessibility_on()
    # A program that does not answer holds the reader up for a second at most.
    Atspi.set_timeout(1000, 5000)
    listener = Atspi.EventListener.new(on_event)
    for kind in ("object:state-changed:", "object:children-changed:",
                 "object:property-change:", "window:", "focus:"):
        listener.register(kind)
    open(SHOWN, "a").close()
    rewrite()
    GLib.timeout_add(100, rewrite)
    Atspi.event_main()


if __name__ == "__main__":
    main()
