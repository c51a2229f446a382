#!/usr/bin/env bash
# Renders the generated loud test file through the built VST2 deliverable with the offline
# host and prints what the host measured. Usage: tools/render-demo.sh <build dir>
set -euo pipefail
build=${1:-build/release}
host="$build/tools/velquin-host"
plugin="$build/deliverables/VST2/Velquin.so"
demo="$build/demo"

if [ ! -x "$host" ]; then
  echo "render-demo: $host is not built" >&2
  exit 1
fi
if [ ! -f "$plugin" ]; then
  echo "render-demo: $plugin is not built" >&2
  exit 1
fi

mkdir -p "$demo"
"$host" generate "$demo/loud-mix.wav" --seconds 6 --rate 48000 --peak-dbfs 6
"$host" render "$plugin" "$demo/loud-mix.wav" "$demo/loud-mix-limited.wav"
echo "output: $demo/loud-mix-limited.wav"
