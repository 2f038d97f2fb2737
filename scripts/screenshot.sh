#!/usr/bin/env bash
# Takes a picture of the main window running against the unit simulator on a virtual display, or of the
# production window on the line with the sample order database; "query" draws the order query window after a
# lookup of the sample database (no display needed); "pelmo" draws the production window's Pelmo page at the
# red-LED check and "statistics" the statistics window over samples/records (no display needed either);
# "stations" draws the activator-unit station, the UID window and the two board stations into the folder OUTPUT
# (no display needed);
# "dashboard" draws the statistics window's dashboard over four weeks of made-up results (no display needed);
# "wallboard" draws the wall board over the same results (no display needed);
# "duvan" draws the Duvan page at steps 1, 8 and 11 and the PASS window into the folder OUTPUT (no display needed);
# "labels" draws the label window with a composed DV label and the printed page of that label into the folder
# OUTPUT (no display needed).
# Usage: scripts/screenshot.sh controller|booster|production|query|pelmo|statistics|dashboard|wallboard OUTPUT.png [seconds to wait, default 12]
#        scripts/screenshot.sh stations|duvan|labels [FOLDER, default docs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-controller}
out=$(realpath -m "${2:-$root/docs/$kind.png}")
wait=${3:-12}
if [ "$kind" = stations ]; then
  # OUTPUT is a folder: the activator-unit station during a run and after STOP, the UID window, and each board
  # station during its EEPROM write and after PASS.
  exec "$root/build/bin/stationshots" "$root/samples/inifiles" "$(realpath -m "${2:-$root/docs}")"
fi
if [ "$kind" = duvan ]; then
  exec "$root/build/bin/productionshots" duvan "$root/samples/inifiles" "$(realpath -m "${2:-$root/docs}")"
fi
if [ "$kind" = labels ]; then
  exec "$root/build/bin/labelshots" "$(realpath -m "${2:-$root/docs}")"
fi
if [ "$kind" = query ]; then
  mkdir -p "$(dirname "$out")"
  exec "$root/build/bin/windowshots" "$root/samples/inifiles" "$out"
fi
if [ "$kind" = dashboard ] || [ "$kind" = wallboard ]; then
  mkdir -p "$(dirname "$out")"
  exec "$root/build/bin/productionshots" "$kind" - "$out"
fi
case "$kind" in
  pelmo | statistics)
    mkdir -p "$(dirname "$out")"
    input=$root/samples/inifiles
    [ "$kind" = statistics ] && input=$root/samples/records
    exec "$root/build/bin/productionshots" "$kind" "$input" "$out" ;;
esac
for p in xvfb xauth imagemagick x11-utils; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    { DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends xvfb xauth imagemagick x11-utils; break; }
done

work=$(mktemp -d)
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1
DISPLAY=$display VELOCON_UNATTENDED=1 bash "$root/scripts/demo-run.sh" "$kind" "$work" >/dev/null 2>&1 &
demo=$!
sleep "$wait"
mkdir -p "$(dirname "$out")"
# The window alone: the main window's caption names the mode ("Customer mode", "KVB mode").
case "$kind" in controller) caption="Customer mode" ;; production) caption="Production page" ;; *) caption="KVB mode" ;; esac
win=$(DISPLAY=$display xwininfo -root -tree | awk -v c="\"$caption\"" 'index($0, c) {print $1; exit}')
DISPLAY=$display import -window "${win:-root}" "$out"
kill $demo 2>/dev/null || true
pkill -P $demo 2>/dev/null || true
echo "$out"
