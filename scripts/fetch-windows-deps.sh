#!/usr/bin/env bash
# Fetches the sources the Windows build compiles itself: expat, yaml-cpp, RE2 and libarchive from
# Debian's source packages (bookworm with its security updates, the versions the Linux build's
# -dev packages come from), their checksums verified by dpkg-source, which also applies Debian's
# patches; and the header-only CLI11 of the installed libcli11-dev, copied alone, so that the
# cross compiler never reads the system's include directory. Nothing is installed and the system's apt configuration
# is not touched: a private sources file and package lists live under the target directory.
# Prints nothing and changes nothing once the sources are there.
#   scripts/fetch-windows-deps.sh [DIR]   (default build/windows-deps)
set -euo pipefail
cd "$(dirname "$0")/.."
dir="$(realpath -m "${1:-build/windows-deps}")"
if [ ! -f "$dir/cli11/CLI/CLI.hpp" ]; then
    mkdir -p "$dir/cli11"
    cp -r /usr/include/CLI "$dir/cli11/"
fi

apt_dir="$dir/apt"
apt_options=(-o Dir::Etc::sourcelist="$apt_dir/s.sources" -o Dir::Etc::sourceparts=/dev/null
             -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
             -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
lists_fetched=0

# fetch_source PACKAGE: Debian's source package PACKAGE unpacked into $dir/PACKAGE.
fetch_source() {
    local package="$1"
    mkdir -p "$apt_dir/lists/partial" "$dir/download"
    cat >"$apt_dir/s.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    echo "Fetching ${package}'s Debian source package into $dir"
    if ((!lists_fetched)); then
        apt-get -qq "${apt_options[@]}" update
        lists_fetched=1
    fi
    (cd "$dir/download" && apt-get -qq "${apt_options[@]}" source --download-only "$package")
    # The newest version fetched, when an older one is still in the download folder.
    local dsc
    dsc="$(ls "$dir"/download/"${package}"_*.dsc | sort -V | tail -n 1)"
    rm -rf "$dir/$package.tmp"
    # dpkg-source checks every file of the .dsc against its checksums before it unpacks.
    # (The .dsc came through the signed package index, so its own inline signature needs no key.)
    if ! dpkg-source --require-strong-checksums -x "$dsc" "$dir/$package.tmp" \
        >"$dir/unpack-$package.log" 2>&1; then
        cat "$dir/unpack-$package.log" >&2
        exit 1
    fi
    rm -rf "${dir:?}/$package"
    mv "$dir/$package.tmp" "$dir/$package"
    echo "$package source: $(basename "$dsc") in $dir/$package"
}

# expat: the XML processor of both platforms (cmake/Expat.cmake builds it).
[ -f "$dir/expat/expat/lib/xmlparse.c" ] || fetch_source expat

# The runner's libraries, yaml-cpp, RE2 and libarchive; CMake compiles only the library targets
# the runner links (cmake/WindowsRunnerDeps.cmake). zlib is Debian's libz-mingw-w64-dev.
[ -f "$dir/yaml-cpp/CMakeLists.txt" ] || fetch_source yaml-cpp
[ -f "$dir/libarchive/CMakeLists.txt" ] || fetch_source libarchive
# Debian's RE2 source leaves out its generated tables; they are made as Debian's build makes
# them, from the unicode-data package, with Debian's own Python and its python3-six
# (scripts/deps.sh windows).
if [ ! -f "$dir/re2/re2/unicode_groups.cc" ]; then
    fetch_source re2
    (cd "$dir/re2" && perl re2/make_perl_groups.pl >re2/perl_groups.cc.tmp &&
        /usr/bin/python3 re2/make_unicode_casefold.py >re2/unicode_casefold.cc.tmp &&
        /usr/bin/python3 re2/make_unicode_groups.py >re2/unicode_groups.cc.tmp &&
        mv re2/perl_groups.cc.tmp re2/perl_groups.cc &&
        mv re2/unicode_casefold.cc.tmp re2/unicode_casefold.cc &&
        mv re2/unicode_groups.cc.tmp re2/unicode_groups.cc)
fi
