#!/usr/bin/env bash
# Sets up the machine, builds everything and shows the plug-in at work.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh
build/host/vorlak-host info build/VorlakK52.vst3
