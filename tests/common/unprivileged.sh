#!/usr/bin/env bash
# Runs a command with rights that file permissions bind: as root, as the user nobody (with no groups and a
# temporary folder of its own); as anyone else, as they are.
set -euo pipefail
if [ "$(id -u)" != 0 ]; then
  exec "$@"
fi
tmp=$(mktemp -d /tmp/velocon-unprivileged.XXXXXX)
chown nobody: "$tmp"
trap 'rm -rf "$tmp"' EXIT
HOME=$tmp TMPDIR=$tmp XDG_RUNTIME_DIR=$tmp setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
