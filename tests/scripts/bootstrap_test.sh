#!/usr/bin/env bash
# scripts/bootstrap against a dpkg and an apt of our own: which packages it
# takes for missing, and how it waits for apt's lock. Nothing is installed.
# Usage: tests/scripts/bootstrap_test.sh SCRIPTS/BOOTSTRAP
set -euo pipefail
bootstrap=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# dpkg-query prints the lines of status/NAME (none: "install ok installed";
# an empty file: a package dpkg does not know). apt-get and sleep write what
# they were asked to the log; the updates answer with the lines of
# update-answers in turn, "ok" or an error for stderr, and "ok" after them.
# id says FAKE_UID, root unless told.
mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<'EOF'
#!/usr/bin/env bash
name=${!#}
file=$FAKE/status/$name
if [ ! -e "$file" ]; then
    echo "install ok installed"
elif [ ! -s "$file" ]; then
    echo "dpkg-query: no packages found matching $name" >&2
    exit 1
else
    cat "$file"
fi
EOF
cat >"$work/bin/apt-get" <<'EOF'
#!/usr/bin/env bash
echo "apt-get $*" >>"$FAKE/log"
if [[ " $* " == *" update "* ]]; then
    mapfile -t answers <"$FAKE/update-answers"
    calls=0
    [ ! -e "$FAKE/updates" ] || read -r calls <"$FAKE/updates"
    echo $((calls + 1)) >"$FAKE/updates"
    if [ "${answers[calls]:-ok}" != ok ]; then
        echo "${answers[calls]}" >&2
        exit 100
    fi
fi
EOF
cat >"$work/bin/sleep" <<'EOF'
#!/bin/sh
echo "sleep $*" >>"$FAKE/log"
EOF
cat >"$work/bin/id" <<'EOF'
#!/bin/sh
echo "$FAKE_UID"
EOF
chmod +x "$work/bin/"*

# Runs bootstrap on a fresh fake: each of statuses is "NAME=status" (status
# may hold "\n" between architectures, or be empty), answers the update's.
run() {
    rm -rf "$work/fake" && mkdir -p "$work/fake/status"
    local line text
    for line in "${statuses[@]}"; do
        text=${line#*=}
        : >"$work/fake/status/${line%%=*}"
        [ -z "$text" ] || printf '%b\n' "$text" >"$work/fake/status/${line%%=*}"
    done
    : >"$work/fake/update-answers"
    [ ${#answers[@]} -eq 0 ] || printf '%s\n' "${answers[@]}" >"$work/fake/update-answers"
    touch "$work/fake/log"
    status=0
    FAKE=$work/fake FAKE_UID=${uid:-0} PATH=$work/bin:$PATH "$bootstrap" >"$work/fake/out" 2>"$work/fake/err" ||
        status=$?
    log=$(cat "$work/fake/log")
    err=$(cat "$work/fake/err")
}

expect() {
    local what=$1 got=$2 want=$3
    if [ "$got" != "$want" ]; then
        printf 'FAIL %s: %s\n  got:  %s\n  want: %s\n' "$name" "$what" "$got" "$want" >&2
        failures=$((failures + 1))
    fi
}

lock="-o DPkg::Lock::Timeout=600"
install="apt-get $lock install -y --no-install-recommends"

name="installed, whatever the triggers or the selection say"
statuses=(
    "desktop-file-utils=install ok triggers-pending"
    "man-db=install ok triggers-awaited"
    "cmake=hold ok installed"
    "libgtest-dev=deinstall ok config-files\ninstall ok installed"
)
answers=()
run
expect status "$status" 0
expect "apt's calls" "$log" ""

name="not installed, half there, or unknown"
statuses=(
    "cmake=unknown ok not-installed"
    "xterm=deinstall ok config-files"
    "man-db=install ok half-configured"
    "lintian=install reinstreq half-installed"
    "dunst=install ok unpacked"
    "scdoc="
)
answers=()
run
expect status "$status" 0
expect "apt's calls" "$log" "apt-get $lock update -qq
$install cmake dunst xterm scdoc lintian man-db -qq"

name="another update holds the lists' lock for a while"
held="E: Could not get lock /var/lib/apt/lists/lock. It is held by process 7 (apt-get)"
answers=("$held" "$held" ok)
statuses=("xterm=")
run
expect status "$status" 0
expect "apt's calls" "$log" "apt-get $lock update -qq
sleep 5
apt-get $lock update -qq
sleep 5
apt-get $lock update -qq
$install xterm -qq"

name="a lock never let go: the update gives up once the timeout is waited out"
answers=()
for ((i = 0; i < 400; ++i)); do answers+=("$held"); done
run
expect status "$status" 1
expect "sleeps" "$(grep -c '^sleep 5$' <<<"$log")" 120
expect "what it says" "${err##*$'\n'}" "$held"

name="an update that fails for another reason"
answers=("E: The repository 'http://deb.example.org bookworm Release' does not have a Release file.")
run
expect status "$status" 1
expect "apt's calls" "$log" "apt-get $lock update -qq"
expect "what it says" "${err##*$'\n'}" "${answers[0]}"

name="a user is shown the line to run as root"
statuses=("xterm=")
answers=()
uid=1000 run
expect status "$status" 1
expect "apt's calls" "$log" ""
expect "the line" "${err##*$'\n'}" \
    "  apt-get $lock update && DEBIAN_FRONTEND=noninteractive $install xterm"

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "bootstrap: all cases passed"
