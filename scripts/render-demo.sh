#!/usr/bin/env bash
# Renders the demo file through the built VST2 deliverable with the offline host.
set -euo pipefail
build=${1:-build/release}
exec "$(dirname "$0")/../tools/render-demo.sh" "$build"
