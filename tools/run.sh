#!/usr/bin/env bash
# Sets up the machine, builds everything and shows the plug-in at work: the built module's
# identity, then a drum loop compressed with the factory preset "Drums Bus".
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh
build/host/vorlak-host info build/VorlakK52.vst3
build/host/vorlak-drum-loop build/drum-loop.wav 4
build/host/vorlak-host render build/drum-loop.wav build/drum-loop-compressed.wav --preset "Drums Bus"
