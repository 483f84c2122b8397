#!/usr/bin/env bash
# The evidence pack of each sample scenario's run (by the Windows runner under Wine) unpacked on
# Linux and its manifest checked with sha256sum -c: every file listed, every hash right.
#   verify-packs.sh SCENARIO_DIR RUNS_DIR
set -euo pipefail
scenarios="$1" runs="$2"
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
    echo "$name: $(wc -l <"$work/$name/MANIFEST.sha256") files verified"
done
exit $status
