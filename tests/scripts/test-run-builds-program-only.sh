#!/usr/bin/env bash
# What a newcomer's scripts/run builds: the program, the meter library and
# the registration tool it runs, and no test or benchmark; scripts/test
# still builds everything. The package tools, the build, the registration
# and the program are stand-ins that record their calls; the targets that
# scripts/run asks for are then looked up in the real build tree.
#
#   test-run-builds-program-only.sh <source folder> <build folder (Ninja)>
set -euo pipefail
root="$1"
tree="$2"
stubs="$(mktemp -d)"
trap 'rm -rf "$stubs"' EXIT
log="$stubs/calls"
mkdir -p "$stubs/bin" "$stubs/build/bin"
stub() {
  cat >"$1" <<STUB
#!/usr/bin/env bash
echo "$(basename "$1") \$*" >>"$log"
$2
STUB
  chmod +x "$1"
}
stub "$stubs/bin/dpkg-query" "printf 'install ok installed'"
stub "$stubs/bin/cmake" "exit 0"
stub "$stubs/bin/ctest" "exit 0"
stub "$stubs/bin/id" "echo 1000"  # not root: the udev rule stays where it is
stub "$stubs/build/bin/tensiwin-regsvr" "exit 0"
stub "$stubs/build/bin/Tensiwin" "exit 0"

run() { PATH="$stubs/bin:$PATH" TENSIWIN_BUILD_DIR="$stubs/build" AppData="$stubs/data" bash "$@" >/dev/null; }
fail() {
  echo "$1" >&2
  cat "$log" >&2
  exit 1
}

run "$root/scripts/run"
build_call=$(grep '^cmake --build' "$log") || fail "scripts/run built nothing"
grep -q '^Tensiwin' "$log" || fail "scripts/run did not start the program"
[[ "$build_call" == *" --target "* ]] || fail "scripts/run builds every target"
read -r -a targets <<<"${build_call#* --target }"

# Everything those targets need, in the real build tree.
inputs=$(ninja -C "$tree" -t inputs "${targets[@]}")
strays=$(grep -E "^(tests|bench)/|^$root/(tests|bench)/" <<<"$inputs" || true)
[ -z "$strays" ] || fail "scripts/run's build pulls in tests or benchmarks: $(head -5 <<<"$strays")"
commands=$(ninja -C "$tree" -t commands "${targets[@]}")
for made in bin/Tensiwin bin/libCuffport.so bin/tensiwin-regsvr; do
  grep -q -- "-o $made\b" <<<"$commands" || fail "scripts/run's build does not make $made"
done

: >"$log"
run "$root/scripts/test"
test_build=$(grep '^cmake --build' "$log") || fail "scripts/test built nothing"
[[ "$test_build" != *"--target"* ]] || fail "scripts/test builds only some targets"
