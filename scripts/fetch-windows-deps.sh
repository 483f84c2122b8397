#!/usr/bin/env bash
# Fetches the sources the Windows build compiles itself: pugixml, yaml-cpp, RE2 and libarchive
# from Debian's source packages, their checksums verified by dpkg-source; and the header-only CLI11 of the installed libcli11-dev,
# copied alone, so that the cross compiler never reads the system's include directory. Nothing is installed and the system's apt configuration
# is not touched: a private sources file and package lists live under the target directory.
# Prints nothing and changes nothing once the source is there.
#   scripts/fetch-windows-deps.sh [DIR]   (default build/windows-deps)
set -euo pipefail
cd "$(dirname "$0")/.."
dir="$(realpath -m "${1:-build/windows-deps}")"
if [ ! -f "$dir/cli11/CLI/CLI.hpp" ]; then
    mkdir -p "$dir/cli11"
    cp -r /usr/include/CLI "$dir/cli11/"
fi

# The runner's libraries, yaml-cpp, RE2 and libarchive, from Debian's source packages of the
# same versions as the Linux build's -dev packages; CMake compiles only the library targets the
# runner links (cmake/WindowsRunnerDeps.cmake). zlib is Debian's libz-mingw-w64-dev.
runner_apt_ready=0
runner_source() {  # runner_source PACKAGE DIR: the package's source unpacked into DIR
    local package="$1" target="$2"
    [ -f "$target/CMakeLists.txt" ] && return 0
    local apt_dir="$dir/apt"
    local options=(-o Dir::Etc::sourcelist="$apt_dir/s.sources" -o Dir::Etc::sourceparts=/dev/null
                   -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
                   -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
    if [ "$runner_apt_ready" = 0 ]; then
        mkdir -p "$apt_dir/lists/partial" "$dir/download"
        printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" "Suites: bookworm" \
            "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" \
            >"$apt_dir/s.sources"
        apt-get -qq "${options[@]}" update
        runner_apt_ready=1
    fi
    echo "Fetching $package's Debian source package into $dir"
    (cd "$dir/download" && apt-get -qq "${options[@]}" source --download-only "$package")
    local dsc
    dsc="$(ls "$dir/download/${package}"_*.dsc | head -n 1)"
    rm -rf "$target.tmp"
    # dpkg-source checks every file against the .dsc's checksums before it unpacks.
    if ! dpkg-source --require-strong-checksums -x "$dsc" "$target.tmp" >"$dir/unpack.log" 2>&1; then
        cat "$dir/unpack.log" >&2
        exit 1
    fi
    rm -rf "$target"
    mv "$target.tmp" "$target"
}
runner_source yaml-cpp "$dir/yaml-cpp"
runner_source libarchive "$dir/libarchive"
# Debian's RE2 source leaves out its generated tables; they are made as Debian's build makes
# them, from the unicode-data package, with Debian's own Python and its python3-six
# (scripts/deps.sh windows).
if [ ! -f "$dir/re2/re2/unicode_groups.cc" ]; then
    runner_source re2 "$dir/re2.src"
    (cd "$dir/re2.src" && perl re2/make_perl_groups.pl >re2/perl_groups.cc &&
        /usr/bin/python3 re2/make_unicode_casefold.py >re2/unicode_casefold.cc &&
        /usr/bin/python3 re2/make_unicode_groups.py >re2/unicode_groups.cc)
    rm -rf "$dir/re2"
    mv "$dir/re2.src" "$dir/re2"
fi

[ -f "$dir/pugixml/src/pugixml.cpp" ] && exit 0

apt_dir="$dir/apt"
mkdir -p "$apt_dir/lists/partial" "$dir/download"
cat >"$apt_dir/s.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt_options=(-o Dir::Etc::sourcelist="$apt_dir/s.sources" -o Dir::Etc::sourceparts=/dev/null
             -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
             -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
echo "Fetching pugixml's Debian source package into $dir"
apt-get -qq "${apt_options[@]}" update
(cd "$dir/download" && apt-get -qq "${apt_options[@]}" source --download-only pugixml)
dsc="$(ls "$dir"/download/pugixml_*.dsc | head -n 1)"
rm -rf "$dir/pugixml.tmp"
# dpkg-source checks every file of the .dsc against its checksums before it unpacks.
# (The .dsc came through the signed package index, so its own inline signature needs no key.)
if ! dpkg-source --require-strong-checksums -x "$dsc" "$dir/pugixml.tmp" >"$dir/unpack.log" 2>&1; then
    cat "$dir/unpack.log" >&2
    exit 1
fi
rm -rf "$dir/pugixml"
mv "$dir/pugixml.tmp" "$dir/pugixml"
echo "pugixml source: $(basename "$dsc") in $dir/pugixml"
