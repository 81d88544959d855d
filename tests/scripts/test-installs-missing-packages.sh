#!/usr/bin/env bash
# scripts/test on a machine where every package is missing: it installs
# them before it builds. The package tools, the build and ctest are stand-ins
# that record their calls.
set -euo pipefail
root="$1"
stubs="$(mktemp -d)"
trap 'rm -rf "$stubs"' EXIT
log="$stubs/calls"
for tool in dpkg-query apt-get sudo cmake ctest; do
  cat >"$stubs/$tool" <<STUB
#!/usr/bin/env bash
echo "$tool \$*" >>"$log"
[ "$tool" = dpkg-query ] && exit 1
[ "$tool" = sudo ] && exec "\$@"
exit 0
STUB
  chmod +x "$stubs/$tool"
done

PATH="$stubs:$PATH" TENSIWIN_BUILD_DIR="$stubs/build" bash "$root/scripts/test" >/dev/null

install_line=$(grep -n '^apt-get install' "$log" | head -1 | cut -d: -f1)
build_line=$(grep -n '^cmake ' "$log" | head -1 | cut -d: -f1)
if [ -z "$install_line" ] || [ -z "$build_line" ] || [ "$install_line" -gt "$build_line" ]; then
  echo "scripts/test did not install the missing packages before building:" >&2
  cat "$log" >&2
  exit 1
fi
grep -q '^apt-get install .*libsqlite3-dev' "$log"
grep -q '^ctest ' "$log"
