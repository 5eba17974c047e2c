#!/usr/bin/env bash
# The Debian package as a person installs it: lintian finds no error, the
# desktop entry and the manual pages are well formed, it holds what it should
# and depends on the Qt libraries the program links, and the kestro unpacked
# from it docks its icon on a virtual display and ends on Exit.
# Usage: tests/package/check_package.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "$1")
session=$(realpath "$(dirname "$0")/../../scripts/session")
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    "$session" stop "$work/session" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "package: $*" >&2
    exit 1
}

echo "-- lintian"
lintian --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || true
grep -v 'root privileges' "$work/lintian.txt" || true
if grep -q '^E: ' "$work/lintian.txt"; then
    fail "lintian reports errors"
fi

root=$work/root
dpkg-deb -x "$deb" "$root"

echo "-- contents"
for f in usr/bin/kestro usr/bin/kestro-menu-check usr/bin/kestro-menu-dump \
    usr/share/applications/kestro.desktop \
    usr/share/man/man1/kestro.1.gz usr/share/man/man1/kestro-menu-check.1.gz \
    usr/share/doc/kestro/copyright usr/share/doc/kestro/README.md \
    usr/share/doc/kestro/examples/menu.dat; do
    [ -f "$root/$f" ] || fail "$f is missing"
done
for size in 16 22 24 32 48 64 128 256; do
    icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/kestro.png
    [ -f "$icon" ] || fail "the ${size}px icon is missing"
    [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "the ${size}px icon is not ${size}px"
done

echo "-- desktop entry and manual pages"
desktop-file-validate "$root/usr/share/applications/kestro.desktop"
for page in "$root"/usr/share/man/man1/*.1.gz; do
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

echo "-- dependencies"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in $(objdump -p "$root/usr/bin/kestro" | awk '/NEEDED/ && /libQt6/ {print $2}'); do
    # libQt6Widgets.so.6 comes in libqt6widgets6
    name=$(echo "$lib" | sed -E 's/^lib(Qt6[A-Za-z]+)\.so\.([0-9]+).*/lib\1\2/' | tr 'A-Z' 'a-z')
    case "$depends" in
    *"$name "* | *"$name,"* | *"$name") ;;
    *) fail "Depends does not name $name for $lib: $depends" ;;
    esac
done
# Qt loads its Wayland plugin itself: no library of the program names it.
case "$depends" in
*qt6-wayland*) ;;
*) fail "Depends does not name qt6-wayland: $depends" ;;
esac
# OPEN items go through xdg-open, which no library names either.
case "$depends" in
*xdg-utils*) ;;
*) fail "Depends does not name xdg-utils: $depends" ;;
esac

echo "-- the unpacked kestro on a virtual display"
# A private session: a virtual display with trayer, no session bus (Kestro
# docks over XEmbed), private runtime and configuration folders.
"$session" start "$work/session" --host trayer --size 800x600 >"$work/env" 2>"$work/session.log" ||
    fail "no virtual display: $(cat "$work/session.log")"
. "$work/env"

"$root/usr/bin/kestro" >"$work/kestro.log" 2>&1 &
kestro=$!
pids+=($kestro)

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
    local tenths=$1
    shift
    for _ in $(seq "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
windows() { xdotool search --onlyvisible --classname kestro 2>/dev/null || true; }
icon_docked() { [ -n "$(windows)" ]; }
popup_open() { [ "$(windows | wc -l)" -ge 2 ]; }
ended() { ! kill -0 "$kestro" 2>/dev/null; }

wait_for 100 icon_docked || fail "the icon did not dock: $(cat "$work/kestro.log")"
icon=$(windows | head -n 1)
[ "$(xdotool getwindowgeometry "$icon" | awk '/Geometry/ {print $2}')" = "22x30" ] ||
    fail "the docked window is no tray icon"
# A right click is lost now and then: one more try.
for _ in 1 2; do
    xdotool mousemove --window "$icon" 11 15 click 3
    wait_for 50 popup_open && break
done
popup_open || fail "the popup did not open"
xdotool key e
wait_for 100 ended || fail "kestro did not end on Exit"
status=0
wait "$kestro" || status=$?
[ "$status" -eq 0 ] || fail "kestro ended with $status: $(cat "$work/kestro.log")"
# With no session bus it started none (the message-bus library's autolaunch).
for pid in $(pgrep -x dbus-launch; pgrep -x dbus-daemon); do
    if tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qx "XDG_CONFIG_HOME=$XDG_CONFIG_HOME"; then
        kill "$pid"
        fail "kestro left a session bus running (process $pid)"
    fi
done
echo "package checks passed"
