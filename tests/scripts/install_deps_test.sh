#!/usr/bin/env bash
# `install-deps --print-sources ROOT` over a table of apt layouts a Debian 12 machine may have:
# each case writes its files below a fresh ROOT and compares what the script would add.
set -euo pipefail
INSTALL_DEPS=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

MIRROR=http://mirror.test/debian
KEY=/usr/share/keyrings/debian-archive-keyring.gpg
SECURITY="deb $MIRROR-security bookworm-security main"
DEB822_MAIN="Types: deb
URIs: $MIRROR
Suites: bookworm bookworm-updates
Components: main
Signed-By: $KEY

Types: deb
URIs: $MIRROR-security
Suites: bookworm-security
Components: main
Signed-By: $KEY"
ENTRY_FOR_BOTH_SUITES="Types: deb
URIs: $MIRROR
Suites: bookworm bookworm-updates
Components: non-free"

passed=0 failed=0
# check NAME EXPECTED FILE CONTENT [FILE CONTENT ...]: FILE is below ROOT/etc/apt.
check() {
  local name=$1 expected=$2 root
  shift 2
  root=$WORK/$name
  mkdir -p "$root/etc/apt/sources.list.d"
  printf 'VERSION_CODENAME=bookworm\n' >"$root/etc/os-release"
  while [ $# -gt 0 ]; do
    printf '%s\n' "$2" >"$root/etc/apt/$1"
    shift 2
  done
  local actual
  actual=$(bash "$INSTALL_DEPS" --print-sources "$root")
  if [ "$actual" = "$expected" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAILED %s\n--- expected\n%s\n--- actual\n%s\n' "$name" "$expected" "$actual"
  fi
}

check one-line "$ENTRY_FOR_BOTH_SUITES" sources.list \
  "# written by the installer
deb $MIRROR bookworm main
deb-src $MIRROR bookworm main
$SECURITY
deb $MIRROR bookworm-updates main"

check one-line-with-options "Types: deb
URIs: $MIRROR
Suites: bookworm
Components: non-free
Signed-By: $KEY" sources.list \
  "deb [arch=amd64 signed-by=$KEY] $MIRROR bookworm main contrib
$SECURITY"

check deb822 "$ENTRY_FOR_BOTH_SUITES
Signed-By: $KEY" sources.list.d/debian.sources "$DEB822_MAIN"

check both "Types: deb
URIs: $MIRROR
Suites: bookworm
Components: non-free" sources.list "deb $MIRROR bookworm main" \
  sources.list.d/debian.sources "# moved to the one-line file
Types: deb
URIs: $MIRROR
Suites: bookworm
Components: main
Enabled: no"

check other-files "$ENTRY_FOR_BOTH_SUITES" \
  sources.list.d/vendor.list "deb https://vendor.test/apt nodistro main" \
  sources.list.d/mirror.list "deb $MIRROR bookworm main
deb $MIRROR bookworm-updates main" \
  sources.list.d/security.sources "Types: deb
URIs: $MIRROR-security
Suites: bookworm-security
Components: main"

check non-free-listed "non-free is listed already" sources.list \
  "deb $MIRROR bookworm main contrib non-free non-free-firmware"

check non-free-in-deb822 "non-free is listed already" \
  sources.list.d/debian.sources "$DEB822_MAIN" \
  sources.list.d/halcyra-non-free.sources "$ENTRY_FOR_BOTH_SUITES"

check firmware-is-not-non-free "Types: deb
URIs: $MIRROR
Suites: bookworm
Components: non-free" sources.list "deb $MIRROR bookworm main non-free-firmware"

check no-debian-entry "no main Debian archive entry" \
  sources.list "$SECURITY" \
  sources.list.d/vendor.list "deb https://vendor.test/apt nodistro main"

check nothing-at-all "no main Debian archive entry"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
