#!/usr/bin/env bash
# Renders a demo file through the built plug-in. Until the offline host exists this only
# lists where the deliverables are.
set -euo pipefail
build=${1:-build/release}
echo "Deliverables in $build/deliverables:"
ls -1 "$build/deliverables" 2>/dev/null || echo "  (none built yet)"
