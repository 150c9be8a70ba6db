#!/usr/bin/env bash
# Installs what is missing, builds a release and starts the client on the default work directory data/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
dir=$(scripts/build.sh release | tail -n 1)
cd data
if [ -z "${DISPLAY:-}" ]; then
  # Nobody can close a virtual display's window: the default run ends when its replay does.
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "../$dir/src/veskar" --exit-after-replay "$@"
fi
exec "../$dir/src/veskar" "$@"
