#!/usr/bin/env bash
# Runs an already built tool against the unit simulator in a working folder of its own.
# Usage: scripts/demo-run.sh controller|booster|production|activator|controller-board|booster-board WORKDIR
#        scripts/demo-run.sh dashboard|wallboard WORKDIR   (no unit: the office's results mode, 30, or the wall board, 31)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-controller}
work=${2:-$root/demo}
bin=$root/build/bin

run_velocon() {
  cd "$work"
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: running on a virtual one (xvfb-run)." >&2
    xvfb-run -a -s "-screen 0 1366x900x24" "$bin/velocon" "$1"
  else
    "$bin/velocon" "$1"
  fi
}

if [ "$kind" = dashboard ] || [ "$kind" = wallboard ]; then
  # The office PC: no unit and no port. It reads the results where the line of "demo.sh production" sends
  # them, the order database that setings.ini names (made from the sample script, with a few weeks of
  # made-up results written into it once); the products run in the production demo join them.
  mkdir -p "$work/inifiles"
  cp -n "$root"/samples/inifiles/production.sql "$work/inifiles/"
  "$bin/sampleresults" "$work/inifiles/production.db" >&2 || echo "no sample results for the dashboard" >&2
  ini=$work/inifiles/setings.ini
  if [ ! -f "$ini" ] || ! grep -q '^\[Database\]' "$ini"; then
    # Not the first start, and the lines' database; a port named by another demo is left, and never opened.
    [ -f "$ini" ] || printf '[Communication]\r\nVER=1\r\nAUTOREADEEPROM=0\r\n' >"$ini"
    printf '[Database]\r\nDriver=SQLITE\r\nFile=production.db\r\n' >>"$ini"
  fi
  mode=30
  [ "$kind" = wallboard ] && mode=31
  run_velocon "$mode"
  exit 0
fi

case "$kind" in
  controller) mode=1;  simargs=(--device-type 1 --mode-switch 3) ;;
  booster)    mode=20; simargs=(--device-type 9 --mode-switch 8 --eeprom "$root/samples/settings/StandardTabel.dbi") ;;
  # The production line with the sample order database: a controller on the line as a DV product carries it,
  # its EEPROM holding the DV defaults and its mode knob on 2, the mode of the sample DV orders (MXC.DV22), so
  # the knob check passes; the console turns the knob and unplugs the PC link.
  production) mode=9;  simargs=(--device-type 1 --mode-switch 2 --eeprom "$root/samples/inifiles/EEPROM_DV.ini") ;;
  # The activator-unit station: an activator unit on the line, whose supply the station switches.
  activator)  mode=15; simargs=(--activator --device-type 1) ;;
  # The board stations: a bare board on the jig whose self-test moves a step every 1.5 s after Start; its
  # DIP switch stands at 0.
  controller-board) mode=14; simargs=(--device-type 1 --mode-switch 0 --selftest-interval 1500) ;;
  booster-board)    mode=13; simargs=(--device-type 9 --mode-switch 0 --selftest-interval 1500) ;;
  *) echo "unknown unit kind '$kind' (controller, booster, production, activator, controller-board, booster-board, dashboard or wallboard)" >&2
     exit 2 ;;
esac

mkdir -p "$work/inifiles" "$work/settings"
if [ "$kind" = activator ]; then
  # The unit types of the buttons and the order database script; files already there are kept.
  cp -n "$root"/samples/inifiles/ACTUNITS.ini "$root"/samples/inifiles/production.sql "$work/inifiles/"
  echo "Sample order with an activator unit type (Enter looks it up):" >&2
  sed -n "s/^ *('\([0-9]*\)', 'ACT_UNIT_TYPE', '\([^']*\)'.*/  \1  \2/p" "$root/samples/inifiles/production.sql" >&2
fi
if [ "$kind" = controller-board ] || [ "$kind" = booster-board ]; then
  # The sample device-type file: the stations' firmware version, EEPROM plans, label offsets and line number;
  # a file already there is kept.
  cp -n "$root"/samples/inifiles/Toestellen.ini "$work/inifiles/"
fi
if [ "$kind" = production ]; then
  # The sample device-type, EEPROM, language files and order database script (the database is made from it
  # at the first start); files already there are kept, so edits survive a restart.
  cp -n "$root"/samples/inifiles/* "$work/inifiles/"
  # The yield dashboard (Statistiek, page "Dashboard") shows a few weeks of made-up results: written once into
  # the line's database, which holds the results beside the orders (made from production.sql first when it is
  # not there yet); the products of the demo join them.
  "$bin/sampleresults" "$work/inifiles/production.db" >&2 || echo "no sample results for the dashboard" >&2
  echo "Sample orders to scan into the order number (Enter looks them up):" >&2
  sed -n "s/^ *('\([0-9]*\)', 'MXC_BESTELREF', '\([^']*\)'.*/  \1  \2/p" "$root/samples/inifiles/production.sql" >&2
fi
# Sample settings tables: the default table and a demonstration table (clamping off).
cp -n "$root"/samples/settings/*.dbi "$root"/samples/settings/*.DBI "$work/settings/" 2>/dev/null || true
link="$work/unit-port"
rm -f "$link"
# The simulator's console: a named pipe in the working folder, so a second terminal can turn the knob or unplug
# the PC link (echo 'pc-link off' >demo/unit-console); its answers go to unitsim.out. The simulator holds the
# pipe open for writing too, so it never reads an end of input between two commands.
console="$work/unit-console"
rm -f "$console"
mkfifo "$console"
"$bin/unitsim" --link "$link" "${simargs[@]}" <>"$console" >"$work/unitsim.out" 2>"$work/unitsim.log" &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT INT TERM
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done

# A settings file that says this is not the first start and names the simulator's port.
printf '[Communication]\r\nComport=%s\r\nVER=1\r\nAUTOREADEEPROM=0\r\n' "$link" >"$work/inifiles/setings.ini"
if [ "$kind" = production ]; then
  # The line's network folders, here beside the working folder: records are copied to network/, TO-number
  # files are looked for in 000_TONUMMERS/.
  mkdir -p "$work/network" "$work/000_TONUMMERS"
  printf '[PATH]\r\nsServerLogfileDir=%s/network/\r\nsServerTONrDir=%s/000_TONUMMERS/\r\n' "$work" "$work" \
    >>"$work/inifiles/setings.ini"
  echo "Unplug the PC link at step 10 from another terminal: echo 'pc-link off' >$console" >&2
  echo "(and 'pc-link on' before the next product; 'mode-switch N' turns the mode knob)" >&2
fi

run_velocon "$mode"
