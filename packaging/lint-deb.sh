#!/usr/bin/env bash
# Checks a .deb with lintian and fails on any error or warning tag; info tags are shown too.
# The info tags a release package may still carry, and why, are in README.md (Install).
#
# lint-deb.sh DEB [LINTIAN OPTION...]
set -euo pipefail
deb="$1"
shift
lintian --display-info --fail-on error,warning "$@" "$deb"
