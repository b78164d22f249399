#!/usr/bin/env bash
# host-example.sh BUILD EXAMPLE LIBDIR DEMO_FIRM [C_FLAGS]: installs BUILD into a temporary
# prefix, builds the host EXAMPLE against it with find_package and with pkg-config, and runs
# each build on a demo firm under the offscreen platform, where no one can see the dialog and
# the call returns at once. Everything happens in a temporary folder, removed at the end.
set -euo pipefail
build=$1 example=$2 libdir=$3 demo_firm=$4 extra_flags=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
# The header must build as strict C, warnings as errors.
c_flags="-std=c99 -Wall -Wextra -Wpedantic -Werror $extra_flags"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install"; }

"$demo_firm" --folder "$work/firm" --clients 20 --seed 1 >/dev/null
export XDG_CONFIG_HOME=$work/config
settings="$XDG_CONFIG_HOME/Kestrelon/Norvane/Ledgrove/Ledgrove Client.conf"
mkdir -p "$(dirname "$settings")"
cat >"$settings" <<CONF
[General]
LocalDataPath="$work/local"
HandheldPassphrase="install-test-passphrase-34-letters"
CONF
chmod 600 "$settings"

# run NAME PROGRAM: one call on the demo firm; it returns, reaches the dialog and writes pref.dat.
run() {
  local name=$1 program=$2
  rm -rf "$work/local" && mkdir "$work/local"
  QT_QPA_PLATFORM=offscreen "$program" "$work/firm" E001 >"$work/$name.out" 2>"$work/$name.err" ||
    { cat "$work/$name.out" "$work/$name.err" >&2; fail "$name: the host exited with $?"; }
  cat "$work/$name.out" "$work/$name.err"
  grep -qx "HandheldDataSelection returned." "$work/$name.out" || fail "$name: the call did not return"
  grep -q "PDA Data Selection" "$work/$name.err" || fail "$name: the call never reached the dialog"
  [ -f "$work/local/PDA/pref.dat" ] || fail "$name: no pref.dat"
}

cmake -S "$example" -B "$work/with-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="$c_flags" >"$work/cmake.log" || { cat "$work/cmake.log" >&2; fail "configure"; }
cmake --build "$work/with-cmake" >"$work/cmake.log" || { cat "$work/cmake.log" >&2; fail "build"; }
run find_package "$work/with-cmake/host"

export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
# shellcheck disable=SC2046,SC2086 # the flags are words
cc $c_flags -o "$work/host-pkg-config" "$example/main.c" $(pkg-config --cflags --libs pdaselect)
LD_LIBRARY_PATH=$prefix/$libdir run pkg-config "$work/host-pkg-config"
