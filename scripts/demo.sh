#!/usr/bin/env bash
# Sets everything up and runs the tool against the unit simulator on a pseudo-terminal.
# Usage: scripts/demo.sh [controller|booster|production|activator|controller-board|booster-board|dashboard|wallboard]
#   controller: customer mode (1); booster: booster service mode (20); production: the production line with
#   the sample order database (9); activator: the activator-unit station (15) with an activator unit;
#   controller-board / booster-board: the controller-board (14) / booster-board (13) station with a bare board;
#   dashboard: the office's results mode (30) over the sample results; wallboard: the wall board alone (31)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
kind=${1:-controller}
work=${VELOCON_WORKDIR:-$PWD/demo}
bash scripts/demo-run.sh "$kind" "$work"
