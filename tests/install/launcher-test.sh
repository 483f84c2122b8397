#!/usr/bin/env bash
# The menu entry's launcher in an installed tree whose paths hold spaces: the console runs
# offscreen in the data folder (made when missing) and leaves its files there and nowhere else;
# a simulator the launcher started is stopped when the console ends, one that already ran is
# used and left running. Each case ends the console another way: a SIGTERM to the launcher (a
# session that ends) or to the console itself (its close box).
#
# launcher-test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake_command="$1" build="$2"

work="$(mktemp -d "${TMPDIR:-/tmp}/tillbridge launch.XXXXXX")"
sim_pid=""
launcher_pid=""
# The launcher's console and simulator: a launcher that failed may leave them behind.
launched=()
cleanup() {
    for pid in "$launcher_pid" "$sim_pid" "${launched[@]}"; do
        if [ -n "$pid" ]; then kill -TERM "$pid" 2>/dev/null || true; fi
    done
    wait || true
    rm -rf "$work"
}
trap cleanup EXIT
# A time-out of ctest ends the test with a signal; the cleanup still runs.
trap 'exit 1' INT TERM HUP
fail() { echo "launcher-test: $*" >&2; exit 1; }

prefix="$work/installed prefix"
"$cmake_command" --install "$build" --prefix "$prefix" >/dev/null
# Started as the menu starts it: the program the desktop entry's Exec line names.
exec_line="$(sed -n 's/^Exec=//p' "$prefix/share/applications/tillbridge-console.desktop")"
launcher="$prefix/bin/$exec_line"
[ -x "$launcher" ] || fail "the desktop entry runs '$exec_line', which is not installed"
sim="$prefix/bin/tillgate-sim"
# A name space of its own, so no simulator or console of this user is met or stopped.
export TILLGATE_NAMESPACE="launcher-test-$$"
export QT_QPA_PLATFORM=offscreen

# wait_for PID COMMAND...: waits up to 20 s for the command to succeed while PID runs.
wait_for() {
    local pid="$1"
    shift
    for _ in $(seq 400); do
        "$@" && return 0
        kill -0 "$pid" 2>/dev/null || fail "process $pid ended while waiting for: $*"
        sleep 0.05
    done
    fail "timed out waiting for: $*"
}

# The process id of the launcher's child with this command name (cut to 15 characters).
launcher_child() {
    ps -o pid= -o comm= --ppid "$launcher_pid" | awk -v name="$1" '$2 == name { print $1 }'
}

# name | XDG_DATA_HOME below the case's folder (-: unset; relative: that relative path, which
# must be ignored) | the data folder below the case's folder | a simulator already runs | whom
# the SIGTERM goes to
cases=(
    "fresh xdg|xdg data|xdg data/tillbridge|no|launcher"
    "no xdg|-|home/.local/share/tillbridge|yes|console"
    "relative xdg|relative|home/.local/share/tillbridge|no|console"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name xdg data_rel running signal_to <<<"$entry"
    dir="$work/$name"
    mkdir -p "$dir/home" "$dir/start"
    data="$dir/$data_rel"
    environment=(HOME="$dir/home")
    case "$xdg" in
        -) ;;
        relative) environment+=(XDG_DATA_HOME="$xdg") ;;
        *) environment+=(XDG_DATA_HOME="$dir/$xdg") ;;
    esac

    ! "$sim" --check || fail "$name: a simulator runs before the case"
    if [ "$running" = "yes" ]; then
        "$sim" --speed instant >/dev/null &
        sim_pid=$!
        wait_for "$sim_pid" "$sim" --check
    fi

    (cd "$dir/start" &&
        exec env -u LD_LIBRARY_PATH -u XDG_DATA_HOME "${environment[@]}" "$launcher") &
    launcher_pid=$!
    # The console makes its log directory once its termination signals are handled.
    wait_for "$launcher_pid" test -d "$data/HALVORN_LOGS"
    console_pid="$(launcher_child tillbridge-cons)"
    launched_sim="$(launcher_child tillgate-sim)"
    launched=("$console_pid" "$launched_sim")
    [ -n "$console_pid" ] || fail "$name: no console among the launcher's children"
    "$sim" --check || fail "$name: no simulator runs beside the console"
    if [ "$running" = "yes" ]; then
        [ -z "$launched_sim" ] || fail "$name: the launcher started a second simulator"
    else
        [ -n "$launched_sim" ] || fail "$name: the launcher started no simulator"
    fi
    if [ "$signal_to" = "launcher" ]; then
        kill -TERM "$launcher_pid"
    else
        kill -TERM "$console_pid"
    fi
    status=0
    wait "$launcher_pid" || status=$?
    launcher_pid=""
    [ "$status" -eq 0 ] || fail "$name: the launcher ended with status $status"

    [ -f "$data/settings.dat" ] || fail "$name: no settings.dat in $data"
    [ -z "$(ls -A "$dir/start")" ] || fail "$name: files in the directory it started in"
    [ ! -e "$dir/home/settings.dat" ] || fail "$name: settings.dat in HOME"
    [ "$(stat -c %a "$data")" = 700 ] || fail "$name: the data folder is not private"
    if [ "$running" = "yes" ]; then
        { kill -0 "$sim_pid" 2>/dev/null && "$sim" --check; } ||
            fail "$name: the simulator that already ran was stopped"
        kill -TERM "$sim_pid"
        wait "$sim_pid" || fail "$name: the simulator ended with a failure"
        sim_pid=""
    else
        { ! kill -0 "$launched_sim" 2>/dev/null && ! "$sim" --check; } ||
            fail "$name: the simulator the launcher started still runs"
    fi
    ! kill -0 "$console_pid" 2>/dev/null || fail "$name: the console still runs"
    launched=()
    echo "launcher-test: $name: ok"
done
