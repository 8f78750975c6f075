#!/bin/sh
# One X server for the GUI tests of a ctest run (the "xvfb" fixture).
#
#   xvfb.sh start <dir>   unless DISPLAY is set, starts Xvfb on a display it picks itself and writes ":<n>" to
#                         <dir>/display, where the GUI tests read it; the server ends with the ctest run that
#                         started it, even one that is interrupted
#   xvfb.sh stop <dir>    stops that server
set -eu

command=${1:?start or stop}
dir=${2:?folder}
mkdir -p "$dir"

stop() {
    for name in watchdog xvfb; do
        if [ -f "$dir/$name.pid" ]; then
            kill "$(cat "$dir/$name.pid")" 2>/dev/null || true
            rm -f "$dir/$name.pid"
        fi
    done
    rm -f "$dir/display"
}

case $command in
stop)
    stop
    ;;
start)
    stop # what an interrupted run left behind
    if [ -n "${DISPLAY:-}" ]; then
        echo "GUI tests use DISPLAY=$DISPLAY"
        exit 0
    fi
    owner=$PPID
    rm -f "$dir/ready"
    mkfifo "$dir/ready"
    # -displayfd: the server takes the first free display and writes its number once it accepts clients.
    setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/ready" </dev/null >"$dir/xvfb.log" 2>&1 &
    echo $! >"$dir/xvfb.pid"
    number=$(head -n 1 "$dir/ready" || true)
    rm -f "$dir/ready"
    if [ -z "$number" ]; then
        echo "Xvfb did not start:" >&2
        cat "$dir/xvfb.log" >&2
        stop
        exit 1
    fi
    echo ":$number" >"$dir/display"
    # Ends the server once the ctest run has gone, should its cleanup step never run.
    setsid sh -c "while kill -0 $owner 2>/dev/null; do sleep 2; done; kill $(cat "$dir/xvfb.pid") 2>/dev/null" \
        </dev/null >/dev/null 2>&1 &
    echo $! >"$dir/watchdog.pid"
    echo "GUI tests use Xvfb on DISPLAY=:$number"
    ;;
*)
    echo "usage: xvfb.sh start|stop <dir>" >&2
    exit 2
    ;;
esac
