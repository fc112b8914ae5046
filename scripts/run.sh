#!/usr/bin/env bash
# Builds and starts the client against the demo enterprise on this machine.
#   scripts/run.sh                 a desktop window when a display is available, else headless:
#                                  the demo tour, its snapshots in $OBRIN_HOME/snapshots
#   scripts/run.sh --fresh         the same from an empty temporary home (removed at exit
#                                  unless --keep-home; it wins over OBRIN_HOME and says so)
#   scripts/run.sh --headless --script FILE --snapshots DIR    (other arguments go to obrin)
#   scripts/run.sh --help          options, environment, ports and the demo login
# The home is $OBRIN_HOME (default ~/.obrin). The demo server is stopped when the client exits
# (Ctrl-C ends both).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

usage() {
  cat <<'USAGE'
usage: scripts/run.sh [--fresh [--keep-home]] [--headless] [--script FILE] [--snapshots DIR]
                      [--help]

Builds the client (obrin) and the demo enterprise, starts the demo enterprise on 127.0.0.1,
runs the client against it and stops the server when the client ends (Ctrl-C ends both).

Options:
  --fresh            start from an empty temporary home, removed when the client ends (its
                     snapshots and the server's log with it); it is used even when
                     OBRIN_HOME is set, and run.sh says so
  --keep-home        with --fresh: keep the temporary home at exit (run.sh prints where)
  --headless         no window: play the demo tour (or --script FILE), snapshots in
                     $OBRIN_HOME/snapshots (or --snapshots DIR)
  --script FILE      the host script to play headless
  --snapshots DIR    where the script's snapshots go
  --help             print this and exit (nothing is built or started)
Other arguments go to obrin.

Environment:
  OBRIN_HOME         the client's home, which must be writable (default ~/.obrin; --fresh
                     uses a temporary one instead); the server's log is
                     $OBRIN_HOME/demo-enterprise.log, each run appended after a
                     line with its start time
  OBRIN_POSITION     the device's position (default 23.1250,113.2850, in the demo city)
  DISPLAY            the X display of the window; unset or unusable: headless
  OBRIN_SANITIZE     build with sanitizers (address,undefined or thread)
  OBRIN_BUILD_DIR    the build folder (default build, or build-<sanitizers>)
  OBRIN_JOBS         build parallelism (default: the processor count)
  OBRIN_UNITY        OFF for one object per source (default: unity sources, as
                     scripts/test.sh and CI build)

Ports on 127.0.0.1: gateway 17001, enterprise server 17002, file server 17004, balancers
17005 and 17006, HTTP downloads 17080, push (XMPP) 5222. When only the push port is taken
the demo enterprise runs with --no-push (no pushed notices).

Demo login: 13800138001 / demo1234 (the salesperson; the manager is 13800138002).
USAGE
}

fresh=0
keep_home=0
args=()
for arg in "$@"; do
  case "$arg" in
    --help | -h) usage; exit 0 ;;
    --fresh) fresh=1 ;;
    --keep-home) keep_home=1 ;;
    *) args+=("$arg") ;;
  esac
done
if [ "$keep_home" = 1 ] && [ "$fresh" = 0 ]; then
  echo "run.sh: --keep-home goes with --fresh (a home of your own is always kept)" >&2
  exit 2
fi

# What the script started or made, undone when it ends however it ends.
server_pid=""
fresh_home=""
cleanup() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  if [ -n "$fresh_home" ]; then
    if [ "$keep_home" = 1 ]; then
      echo "run.sh: the fresh home is kept in $fresh_home"
    else
      rm -rf -- "$fresh_home"
      echo "run.sh: removed the fresh home $fresh_home (--keep-home keeps it)"
    fi
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ "$fresh" = 1 ]; then
  if [ -n "${OBRIN_HOME:-}" ]; then
    echo "run.sh: --fresh wins over OBRIN_HOME=$OBRIN_HOME, which this run leaves alone"
  fi
  fresh_home="$(mktemp -d -t obrin-home.XXXXXX)"
  OBRIN_HOME="$fresh_home"
  if [ "$keep_home" = 1 ]; then
    echo "run.sh: a fresh home in $OBRIN_HOME (kept at exit)"
  else
    echo "run.sh: a fresh home in $OBRIN_HOME (removed at exit; --keep-home keeps it)"
  fi
fi
export OBRIN_HOME="${OBRIN_HOME:-$HOME/.obrin}"
# The home is checked before anything is built: one that cannot be written is named with the
# system's reason (the last part of the failing command's message, e.g. "Read-only file
# system", "Permission denied"; a file where the folder should be is "Not a directory").
home_reason() {
  local message
  if [ -e "$OBRIN_HOME" ] && [ ! -d "$OBRIN_HOME" ]; then
    echo "Not a directory"
    return 0
  fi
  if ! message="$(mkdir -p -- "$OBRIN_HOME" 2>&1)" ||
    ! message="$(touch -- "$OBRIN_HOME/.run-write-check" 2>&1)"; then
    message="${message%%$'\n'*}"
    echo "${message##*: }"
    return 0
  fi
  rm -f -- "$OBRIN_HOME/.run-write-check"
  return 1
}
if reason="$(home_reason)"; then
  echo "run.sh: the home folder $OBRIN_HOME cannot be written ($reason); set OBRIN_HOME to a folder you can write." >&2
  exit 1
fi

# The same build folder and configuration as scripts/test.sh.
source scripts/configure.sh
cmake --build "$build" -j "$jobs" --target obrin demo-enterprise

export OBRIN_BUNDLE="$root/$build/resources"
# The location stand-in reports a position in the demo city (青禾大道 at 中山路).
export OBRIN_POSITION="${OBRIN_POSITION:-23.1250,113.2850}"

# The demo enterprise on the ports of the bundle's configuration (and its push server on 5222).
ports=(17001 17002 17004 17005 17006 17080)
port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for port in "${ports[@]}"; do
  if port_open "$port"; then
    echo "run.sh: port $port on 127.0.0.1 is already in use; the demo enterprise needs it." >&2
    echo "run.sh: stop what listens there (e.g. an earlier run: ss -ltnp 'sport = :$port')." >&2
    exit 1
  fi
done
server_args=()
if port_open 5222; then
  echo "run.sh: the push port 5222 on 127.0.0.1 is already in use; the demo enterprise runs with --no-push (no pushed notices)." >&2
  server_args+=(--no-push)
fi
# The server's log is kept from run to run: each run appends its own part after a line with
# the time it starts, so what an earlier run logged is still there to read after the next
# start (the log of a --fresh home goes with the home). What this script reads back is this
# run's part only.
server_log="$OBRIN_HOME/demo-enterprise.log"
echo "=== $(date '+%Y-%m-%d %H:%M:%S') run.sh: demo enterprise starting" >>"$server_log"
log_start=$(($(wc -c <"$server_log") + 1))
this_run_log() { tail -c "+$log_start" "$server_log"; }
"$build/tools/demo-enterprise/demo-enterprise" ${server_args[@]+"${server_args[@]}"} >>"$server_log" 2>&1 &
server_pid=$!
for _ in $(seq 1 300); do
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "run.sh: the demo enterprise did not start:" >&2
    this_run_log >&2
    exit 1
  fi
  ready=1
  this_run_log | grep '^Stop it with' >/dev/null || ready=0
  for port in "${ports[@]}"; do port_open "$port" || { ready=0; break; }; done
  [ "$ready" = 1 ] && break
  sleep 0.1
done
if [ "$ready" != 1 ]; then
  echo "run.sh: the demo enterprise's ports did not open (log: $server_log)" >&2
  exit 1
fi
echo "run.sh: demo enterprise running (pid $server_pid, log $server_log)"
# The accounts the demo enterprise printed as it started.
this_run_log | sed -n '/^Accounts:/,/^Stop it/p' | sed '$d'
# Whether pushes run, as the demo enterprise said.
this_run_log | grep '^\[demo\] push:' | sed 's/^\[demo\] /run.sh: demo enterprise: /' >&2 || true
echo "run.sh: log in as 13800138001 / demo1234"

# The client runs as a child the script waits for, so that a signal to the script alone (kill
# with its pid) reaches the client too: a shell runs its traps only between commands, and would
# otherwise wait for the client to end before stopping the server. A background child of a
# script starts with SIGINT ignored; obrin takes Ctrl-C back itself (its window's handler, or
# the default action when headless), so SIGINT to the process group ends the client, the
# server and the script at once, with status 130. Standard input stays the terminal's.
"$build/src/app/obrin" ${args[@]+"${args[@]}"} <&0 &
client_pid=$!
stop_client() {
  kill "-$1" "$client_pid" 2>/dev/null || true
  wait "$client_pid" 2>/dev/null || true
  exit "$2"
}
trap 'stop_client INT 130' INT
trap 'stop_client TERM 143' TERM
status=0
wait "$client_pid" || status=$?
exit "$status"
