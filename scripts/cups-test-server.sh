#!/usr/bin/env bash
# A throw-away CUPS print service with one queue that writes PDF files (cups-pdf), for the printing tests.
#   eval "$(bash scripts/cups-test-server.sh start)"   starts one with its configuration, spool and socket in
#                                                      a new folder under /tmp and prints the variables the
#                                                      tests read (CUPS_SERVER, VELOCON_TEST_CUPS_*)
#   bash scripts/cups-test-server.sh stop "$VELOCON_TEST_CUPS_DIR"   stops it and removes the folder
# Nothing of the machine's own print service is used or changed, except one cups-pdf settings file named after
# the folder (cups-pdf reads its settings from /etc/cups only), which stop removes again. Needs root: the
# cups-pdf backend runs as root.
set -euo pipefail

cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
lpadmin=$(command -v lpadmin || echo /usr/sbin/lpadmin)
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd
if [ ! -x "$cupsd" ] || [ ! -x /usr/lib/cups/backend/cups-pdf ] || [ ! -f "$ppd" ]; then
  echo "CUPS or cups-pdf not installed (packages cups, printer-driver-cups-pdf)" >&2
  exit 1
fi
if [ "$(id -u)" != 0 ]; then
  echo "the test print service needs root (the cups-pdf backend runs as root)" >&2
  exit 1
fi

case "${1:-}" in
start)
  dir=$(mktemp -d /tmp/velocon-cups.XXXXXX)
  chmod 755 "$dir"
  tag=$(basename "$dir" | tr -c 'A-Za-z0-9\n' '_')
  mkdir -p "$dir/conf/ppd" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" "$dir/out"
  chmod 1777 "$dir/out"
  cat >"$dir/conf/cups-files.conf" <<CONF
ServerRoot $dir/conf
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
SystemGroup root
CONF
  cat >"$dir/conf/cupsd.conf" <<CONF
Listen $dir/cups.sock
Browsing No
LogLevel warn
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
  cat >"/etc/cups/cups-pdf-$tag.conf" <<CONF
Out $dir/out
AnonDirName $dir/out
UserUMask 0000
Label 0
TitlePref 0
CONF
  "$cupsd" -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" -f >"$dir/log/cupsd.out" 2>&1 &
  echo $! >"$dir/cupsd.pid"
  export CUPS_SERVER=$dir/cups.sock
  for _ in $(seq 1 100); do
    [ -S "$dir/cups.sock" ] && lpstat -r >/dev/null 2>&1 && break
    sleep 0.1
  done
  if ! "$lpadmin" -p VeloconPDF -E -v "cups-pdf:/$tag" -P "$ppd" >"$dir/log/lpadmin.out" 2>&1; then
    cat "$dir/log/lpadmin.out" "$dir/log/error_log" >&2 2>/dev/null || true
    kill "$(cat "$dir/cupsd.pid")" 2>/dev/null || true
    rm -f "/etc/cups/cups-pdf-$tag.conf"
    exit 1
  fi
  echo "export CUPS_SERVER=$dir/cups.sock VELOCON_TEST_CUPS_DIR=$dir VELOCON_TEST_CUPS_QUEUE=VeloconPDF" \
       "VELOCON_TEST_CUPS_OUT=$dir/out"
  ;;
stop)
  dir=${2:?usage: cups-test-server.sh stop FOLDER}
  case "$dir" in /tmp/velocon-cups.*) ;; *) echo "not a test print service folder: $dir" >&2; exit 1 ;; esac
  tag=$(basename "$dir" | tr -c 'A-Za-z0-9\n' '_')
  if [ -f "$dir/cupsd.pid" ]; then
    kill "$(cat "$dir/cupsd.pid")" 2>/dev/null || true
  fi
  rm -f "/etc/cups/cups-pdf-$tag.conf"
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start | stop FOLDER" >&2
  exit 2
  ;;
esac
