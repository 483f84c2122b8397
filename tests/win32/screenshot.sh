#!/usr/bin/env bash
# Takes the README's picture of the Win32 console (docs/images/windows-console.png): runs the
# picture test of the windows build under Wine on a screen large enough for the whole window,
# then converts its BMP. Build the windows preset first (cmake --build --preset windows).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
tests="$root/build/windows/tests"
cd "$tests"
xvfb-run -a -s "-screen 0 1280x1200x24" "$root/tests/win32/run-with-display.sh" \
    ./win32_view_tests.exe --gtest_filter='*PictureOfTheWindowAfterASale*'
python3 "$root/tests/win32/bmp_to_png.py" artifacts/windows-console.bmp \
    "$root/docs/images/windows-console.png"
echo "wrote docs/images/windows-console.png"
