#!/usr/bin/env bash
# Packs the build tree into a .deb, as packaging/build-deb.sh does with the release tree, and
# checks it with lintian: no error or warning tag. The package differs from the release one in
# its build flags (the hardening info tags show here) and, below, in the plug-in's directory.
#
# package-test.sh CPACK BUILD_DIR SOURCE_DIR PLUGIN_DIR (PLUGIN_DIR relative to the prefix)
set -euo pipefail
cpack_command="$1" build="$2" source="$3" plugin_dir="$4"

work="$(mktemp -d "${TMPDIR:-/tmp}/tillbridge-package.XXXXXX")"
trap 'rm -rf "$work"' EXIT

"$cpack_command" --config "$build/CPackConfig.cmake" -B "$work" >/dev/null
debs=("$work"/*.deb)
[ -f "${debs[0]}" ] || { echo "package-test: cpack made no .deb" >&2; exit 1; }

extra=()
# A tree configured for /usr/local has the plug-in in lib/tillbridge, not lib/<arch>/tillbridge,
# and CPack then adds an ldconfig call for it that the release package does not have.
[ "$(dirname "$plugin_dir")" = lib ] && extra+=(--suppress-tags maintscript-calls-ldconfig)
"$source/packaging/lint-deb.sh" "${debs[0]}" "${extra[@]}"
echo "package-test: ${debs[0]##*/} is lintian clean"
