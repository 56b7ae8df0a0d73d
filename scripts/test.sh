#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and runs every test: the normal build,
# the Debian package (installed, run, then removed), the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz targets for
# a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh test

jobs=$(nproc)
runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
# Every tool the tests use was installed above: a test that finds one
# missing fails instead of showing as skipped.
export EKX_REQUIRE_ALL=1
# Qt would start a session bus of its own that outlives the tests.
unset DBUS_SESSION_BUS_ADDRESS
# Tests start their own virtual displays and sessions: never use the
# caller's desktop (in a Wayland session, the session type alone would make
# the program read the screen through the portal).
unset DISPLAY WAYLAND_DISPLAY XDG_SESSION_TYPE

run_ctest() { # build dir
  dbus-run-session -- ctest --test-dir "$1" --output-on-failure -j"$jobs" --timeout 600 -LE desktop
}

echo "== Build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
run_ctest build

echo "== Desktop sessions (GNOME Shell, KWin): started now, beside the stages below"
desktop_log=$root/build/desktop-tests.log
(
  dbus-run-session -- ctest --test-dir build --output-on-failure -j"$jobs" --timeout 900 -L desktop \
    >"$desktop_log" 2>&1
) &
desktop_pid=$!

echo "== Debian package: built, installed, run, removed"
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DEKRANIX_TESTS=OFF -DEKRANIX_BENCH=OFF >/dev/null
cmake --build build-package --target ekranix -j"$jobs"
rm -f build-package/ekranix_*.deb
(cd build-package && cpack -G DEB >/dev/null)
bash tests/e2e/test_package.sh build-package/ekranix_*.deb
bash tests/e2e/test_debian_hardening.sh build-package/ekranix_*.deb

echo "== Fuzzing the readers of outside bytes"
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEKRANIX_FUZZ=ON \
  -DEKRANIX_TESTS=ON -DEKRANIX_BENCH=OFF -DEKRANIX_SANITIZE=address,undefined >/dev/null
for target in $(cd tests/fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//'); do
  cmake --build build-fuzz --target "$target" -j"$jobs"
  corpus=$(mktemp -d)
  cp -r tests/fuzz/corpus/"${target#fuzz_}"/. "$corpus"/ 2>/dev/null || true
  # One allocation above what the largest picture within the limits needs
  # (512 MiB of pixels, a third more for an interlaced PNG's rows) is a
  # finding: a 47-byte file must not cost gigabytes.
  (cd build-fuzz && ./tests/"$target" -max_total_time="${EKRANIX_FUZZ_SECONDS:-60}" -rss_limit_mb=2048 \
    -malloc_limit_mb=800 "$corpus" >"$root/build-fuzz/$target.log" 2>&1) \
    || { tail -50 "$root/build-fuzz/$target.log"; exit 1; }
  tail -1 "$root/build-fuzz/$target.log"
  rm -rf "$corpus"
done

echo "== The same tests under AddressSanitizer and UndefinedBehaviorSanitizer"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DEKRANIX_SANITIZE=address,undefined \
  -DEKRANIX_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
run_ctest build-asan

echo "== Desktop sessions"
desktop_status=0
wait "$desktop_pid" || desktop_status=$?
cat "$desktop_log"
exit "$desktop_status"
