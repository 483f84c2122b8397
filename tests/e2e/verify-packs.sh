#!/usr/bin/env bash
# The evidence pack of each sample scenario's run (by the Windows runner under Wine) unpacked on
# Linux and its manifest checked with sha256sum -c: every file listed, every hash right; and,
# given the JUnit schema (the argument or TILLBRIDGE_JUNIT_SCHEMA), the run's JUnit file and the
# pack's validated against it with xmllint.
#   verify-packs.sh SCENARIO_DIR RUNS_DIR [JUNIT_SCHEMA]
set -euo pipefail
scenarios="$1" runs="$2" schema="${3:-${TILLBRIDGE_JUNIT_SCHEMA:-}}"
[ -f "$schema" ] || { [ -n "$schema" ] && echo "no JUnit schema at $schema: not validated"; schema=""; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
for scenario in "$scenarios"/*.yaml; do
    name="$(basename "$scenario" .yaml)"
    pack="$runs/$name/evidence.tar.gz"
    if [ ! -f "$pack" ]; then
        echo "$name: no evidence pack at $pack" >&2
        status=1
        continue
    fi
    mkdir "$work/$name"
    tar -xzf "$pack" -C "$work/$name"
    if ! (cd "$work/$name" && sha256sum --quiet --strict -c MANIFEST.sha256); then
        echo "$name: the manifest does not verify" >&2
        status=1
    fi
    # Every file of the pack is in its manifest.
    listed="$(cut -c67- "$work/$name/MANIFEST.sha256" | sort)"
    packed="$(cd "$work/$name" && find . -type f ! -name MANIFEST.sha256 | cut -c3- | sort)"
    if [ "$listed" != "$packed" ]; then
        echo "$name: the pack's files and its manifest differ" >&2
        status=1
    fi
    if [ -n "$schema" ]; then
        for junit in "$runs/$name/junit.xml" "$work/$name/junit.xml"; do
            if ! xmllint --noout --schema "$schema" "$junit" 2>"$work/xmllint.txt"; then
                cat "$work/xmllint.txt" >&2
                echo "$name: $junit does not validate against the JUnit schema" >&2
                status=1
            fi
        done
    fi
    echo "$name: $(wc -l <"$work/$name/MANIFEST.sha256") files verified"
done
exit $status
