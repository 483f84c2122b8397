#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs from the installed tree only: the file
# list, no run path into the build tree, the desktop entry (when desktop-file-validate is
# here), the options in the manual pages, and one scenario through the installed
# tillbridge-run, which starts the installed simulator beside it and must find the installed
# plug-in in its private library directory. launcher-test.sh runs the menu entry.
#
# install-test.sh CMAKE BUILD_DIR SOURCE_DIR PLUGIN_DIR (PLUGIN_DIR relative to the prefix)
set -euo pipefail
cmake_command="$1" build="$2" source="$3" plugin_dir="$4"

work="$(mktemp -d "${TMPDIR:-/tmp}/tillbridge-install.XXXXXX")"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() { echo "install-test: $*" >&2; exit 1; }

"$cmake_command" --install "$build" --prefix "$prefix" >/dev/null

# Exactly these files, so a test control or a test program that gains an install rule shows.
expected=("$plugin_dir/hlvEMVX.so" include/tillbridge/control.h
          share/applications/tillbridge-console.desktop
          share/icons/hicolor/scalable/apps/tillbridge-console.svg share/doc/tillbridge/README.md
          share/doc/tillbridge/copyright share/doc/tillbridge/changelog.gz
          share/tillbridge/rules/default.yaml)
for program in tillbridge-console tillbridge-launch tillbridge-run tillgate-sim; do
    expected+=("bin/$program" "share/man/man1/$program.1.gz")
done
while read -r doc; do expected+=("share/doc/tillbridge/docs/$doc"); done < <(
    cd "$source/docs" && find . -type f \( -name '*.md' -o -name '*.png' -o -name '*.c' \) | sed 's|^\./||')
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) ||
    fail "the installed files differ from the expected list (< expected, > installed)"

if command -v readelf >/dev/null; then
    for binary in bin/tillbridge-console bin/tillbridge-run bin/tillgate-sim "$plugin_dir/hlvEMVX.so"; do
        if readelf -d "$prefix/$binary" | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
            fail "$binary has a run path into the build tree"
        fi
    done
fi

if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/tillbridge-console.desktop" ||
        fail "the desktop entry does not validate"
fi

# Every option a program's --help lists is in its manual page.
for program in tillgate-sim tillbridge-run; do
    page="$(gzip -dc "$prefix/share/man/man1/$program.1.gz")"
    while read -r option; do
        grep -qF -- "${option//-/\\-}" <<<"$page" ||
            fail "the manual page of $program does not name $option"
    done < <("$prefix/bin/$program" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
done

# A directory of its own for settings.dat and HALVORN_LOGS; no loader path into the build.
mkdir "$work/run"
cd "$work/run"
status=0
env -u LD_LIBRARY_PATH "$prefix/bin/tillbridge-run" "$source/scenarios/sale.yaml" \
    --junit junit.xml || status=$?
[ "$status" -eq 0 ] || fail "the installed tillbridge-run ended with status $status"
grep -q '<testsuite ' junit.xml || fail "the installed tillbridge-run wrote no report"
echo "install-test: installed tree under $prefix ran sale.yaml"
