#!/usr/bin/env bash
# Runs an already built tool against the unit simulator in a working folder of its own.
# Usage: scripts/demo-run.sh controller|booster|production|activator WORKDIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-controller}
work=${2:-$root/demo}
bin=$root/build/bin

case "$kind" in
  controller) mode=1;  simargs=(--device-type 1 --mode-switch 3) ;;
  booster)    mode=20; simargs=(--device-type 9 --mode-switch 8 --eeprom "$root/samples/settings/StandardTabel.dbi") ;;
  # The production line with the sample order database: a controller on the line, as a product would be.
  production) mode=9;  simargs=(--device-type 1 --mode-switch 0) ;;
  # The activator-unit station: an activator unit on the line, whose supply the station switches.
  activator)  mode=15; simargs=(--activator --device-type 1) ;;
  *) echo "unknown unit kind '$kind' (controller, booster, production or activator)" >&2; exit 2 ;;
esac

mkdir -p "$work/inifiles" "$work/settings"
if [ "$kind" = activator ]; then
  # The unit types of the buttons and the order database script; files already there are kept.
  cp -n "$root"/samples/inifiles/ACTUNITS.ini "$root"/samples/inifiles/production.sql "$work/inifiles/"
  echo "Sample order with an activator unit type (Enter looks it up):" >&2
  sed -n "s/^ *('\([0-9]*\)', 'ACT_UNIT_TYPE', '\([^']*\)'.*/  \1  \2/p" "$root/samples/inifiles/production.sql" >&2
fi
if [ "$kind" = production ]; then
  # The sample device-type, EEPROM, language files and order database script (the database is made from it
  # at the first start); files already there are kept, so edits survive a restart.
  cp -n "$root"/samples/inifiles/* "$work/inifiles/"
  echo "Sample orders to scan into the order number (Enter looks them up):" >&2
  sed -n "s/^ *('\([0-9]*\)', 'MXC_BESTELREF', '\([^']*\)'.*/  \1  \2/p" "$root/samples/inifiles/production.sql" >&2
fi
# Sample settings tables: the default table and a demonstration table (clamping off).
cp -n "$root"/samples/settings/*.dbi "$root"/samples/settings/*.DBI "$work/settings/" 2>/dev/null || true
link="$work/unit-port"
rm -f "$link"
"$bin/unitsim" --link "$link" "${simargs[@]}" >"$work/unitsim.out" 2>"$work/unitsim.log" &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT INT TERM
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done

# A settings file that says this is not the first start and names the simulator's port.
printf '[Communication]\r\nComport=%s\r\nVER=1\r\nAUTOREADEEPROM=0\r\n' "$link" >"$work/inifiles/setings.ini"

cd "$work"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running on a virtual one (xvfb-run)." >&2
  xvfb-run -a -s "-screen 0 1366x900x24" "$bin/velocon" "$mode"
else
  "$bin/velocon" "$mode"
fi
