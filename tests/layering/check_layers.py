#!/usr/bin/env python3
"""Includes must point down the layers.

Every include of the tree names its folder from the repository root ("framework/IParam.h"), so
the folder of an include is the layer it reaches. The build links the layers in one direction, but
a header can be included without linking anything; this check fails when a file includes a folder
of a higher layer, of another format or of another profile.

    dsp <- framework <- vst3, aax <- state, editor, core (per format) <- win, mac <- modules
    platform/ serves the format and profile layers; tools, hosts and tests stand outside.
"""

import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCES = {".h", ".hpp", ".cpp", ".cc", ".mm"}

PRODUCT_SHARED = {"core/ParamIndex.h"}  # the parameter indexes every part of the product names

# Folder of the including file -> folders (or single headers) it may include.
ALLOWED = {
    "dsp": {"dsp"},
    "framework": {"framework", "dsp"},
    "vst3": {"vst3", "framework", "dsp", "platform/vst3"},
    "aax": {"aax", "framework", "dsp", "platform/aax"},
    "state": {"state", "framework", "dsp"} | PRODUCT_SHARED,
    "editor": {"editor", "state", "framework", "dsp"} | PRODUCT_SHARED,
    "core": {"core", "state", "editor", "framework", "dsp"},
    "win": {"win", "core", "state", "editor", "framework", "dsp", "platform"},
    "mac": {"mac", "core", "state", "editor", "framework", "dsp", "platform"},
}

# Stand-ins built on other stand-ins: WebView2 sits on the web engines, on the message loop and, like
# the system's runtime, on the Windows calls (its text conversions); WebKit on the web engines, the run
# loop and Foundation's objects.
PLATFORM_BUILT_ON = {
    "platform/webview2": {"platform/webengine", "platform/loop", "platform/win32"},
    "platform/webkit": {"platform/webengine", "platform/loop", "platform/foundation"},
}

# Each profile reaches only its own platform's stand-ins, never the other profile's.
PROFILE_REFUSED = {
    "win": {"platform/foundation", "platform/webkit"},
    "mac": {"platform/win32", "platform/webview2"},
}

# The product is compiled once per format: only these files know which format they are built for.
FORMAT_FILES = {
    "core/FormatBase.h": {"vst3", "aax"},
    "core/vst3": {"vst3", "platform/vst3"},
    "core/aax": {"aax", "platform/aax"},
}


def layer_of(relative: str) -> str:
    parts = relative.split("/")
    if parts[0] == "platform" and len(parts) > 2:
        return "platform/" + parts[1]
    return parts[0]


def allowed(source: str, target: str) -> bool:
    source_layer = layer_of(source)
    target_layer = layer_of(target)
    if source_layer.startswith("platform/"):
        return target_layer == source_layer or target_layer in PLATFORM_BUILT_ON.get(source_layer, set())
    for prefix, extra in FORMAT_FILES.items():
        if source == prefix or source.startswith(prefix + "/"):
            if target_layer in extra:
                return True
    if target_layer in PROFILE_REFUSED.get(source_layer, set()):
        return False
    rules = ALLOWED.get(source_layer)
    if rules is None:
        return True  # tools, hosts, tests, benchmarks, fuzz targets: outside the layers
    if target in rules:
        return True
    if target_layer in rules:
        return True
    return "platform" in rules and target_layer.startswith("platform/")


# What the rules must say, so that a change to them that opens a hole shows.
CASES = [
    ("framework/IParam.cpp", "dsp/Decibels.h", True),
    ("framework/IParam.cpp", "core/VorlakK52.h", False),
    ("dsp/AnalogStage.cpp", "framework/IParam.h", False),
    ("vst3/IPlugVST3.cpp", "aax/IPlugAAX.h", False),
    ("vst3/IPlugVST3.cpp", "platform/aax/AAX.h", False),
    ("vst3/IPlugVST3.cpp", "core/VorlakK52.h", False),
    ("state/StateChunk.cpp", "core/ParamIndex.h", True),
    ("state/StateChunk.cpp", "core/VorlakK52.h", False),
    ("editor/EditorSync.cpp", "vst3/IPlugVST3.h", False),
    ("core/VorlakK52.cpp", "vst3/IPlugVST3.h", False),
    ("core/FormatBase.h", "vst3/IPlugVST3.h", True),
    ("core/FormatBase.h", "aax/IPlugAAX.h", True),
    ("core/vst3/Vst3Description.cpp", "vst3/Vst3Module.h", True),
    ("core/vst3/Vst3Description.cpp", "aax/IPlugAAX.h", False),
    ("core/aax/FormatConfig.cpp", "vst3/IPlugVST3.h", False),
    ("core/Processing.cpp", "win/Profile.h", False),
    ("win/Profile.cpp", "mac/Profile.h", False),
    ("mac/Profile.cpp", "win/Profile.h", False),
    ("win/Profile.cpp", "core/Profile.h", True),
    ("platform/vst3/Types.h", "framework/IParam.h", False),
    ("platform/aax/AAX.h", "platform/vst3/Types.h", False),
    ("host/Module.cpp", "platform/vst3/Vst3.h", True),
    ("platform/webview2/src/Environment.cpp", "platform/webengine/ChromiumEngine.h", True),
    ("platform/webview2/WebView2.h", "platform/loop/WinLoop.h", True),
    ("platform/webview2/WebView2.h", "framework/IWebView.h", False),
    ("platform/webview2/src/Text.cpp", "platform/win32/Strings.h", True),
    ("platform/win32/src/Strings.cpp", "platform/webview2/WebView2.h", False),
    ("platform/webengine/WebEngine.h", "platform/webview2/WebView2.h", False),
    ("platform/loop/WinLoop.h", "platform/webview2/WebView2.h", False),
    ("win/WebViewImpl.cpp", "platform/webview2/WebView2.h", True),
    ("vst3/IPlugVST3View.cpp", "platform/webview2/WebView2.h", False),
    ("win/SettingsFolder.cpp", "platform/win32/Shell.h", True),
    ("win/SettingsFolder.cpp", "platform/foundation/Foundation.h", False),
    ("mac/SettingsFolder.cpp", "platform/foundation/Foundation.h", True),
    ("mac/SettingsFolder.cpp", "platform/win32/Files.h", False),
    ("platform/win32/src/Files.cpp", "platform/win32/Strings.h", True),
    ("platform/win32/src/Files.cpp", "platform/foundation/Foundation.h", False),
    ("platform/foundation/src/Foundation.cpp", "framework/Files.h", False),
    ("framework/PresetFile.cpp", "platform/win32/Files.h", False),
    ("state/Settings.cpp", "platform/foundation/Foundation.h", False),
    ("state/Settings.cpp", "win/Profile.h", False),
    ("platform/webkit/src/WebView.cpp", "platform/webengine/StandInKit.h", True),
    ("platform/webkit/WebKit.h", "platform/foundation/Foundation.h", True),
    ("platform/webkit/src/StandIn.cpp", "platform/loop/CFRunLoop.h", True),
    ("platform/webkit/WebKit.h", "platform/webview2/WebView2.h", False),
    ("platform/webkit/WebKit.h", "framework/IWebView.h", False),
    ("platform/webview2/StandIn.h", "platform/webkit/StandIn.h", False),
    ("platform/webengine/StandInKit.h", "platform/webkit/WebKit.h", False),
    ("platform/foundation/Foundation.h", "platform/webkit/WebKit.h", False),
    ("mac/WebViewImpl.cpp", "platform/webkit/WebKit.h", True),
    ("mac/WebViewImpl.cpp", "platform/webview2/Com.h", False),
    ("mac/WebViewImpl.cpp", "platform/webview2/StandIn.h", False),
    ("win/WebViewImpl.cpp", "platform/webkit/WebKit.h", False),
    ("vst3/IPlugVST3View.cpp", "platform/webkit/WebKit.h", False),
]


def self_test() -> int:
    wrong = [c for c in CASES if allowed(c[0], c[1]) != c[2]]
    for source, target, expected in wrong:
        print(f"rule wrong: {source} -> {target} should be {'allowed' if expected else 'refused'}")
    print(f"{len(CASES)} rule cases, {len(wrong)} wrong")
    return 1 if wrong else 0


def main() -> int:
    checked = 0
    faults = []
    for path in sorted(ROOT.rglob("*")):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        relative = path.relative_to(ROOT).as_posix()
        if relative.split("/")[0] in {"build", "node_modules"} or relative.startswith("build-"):
            continue
        if layer_of(relative) not in ALLOWED and not relative.startswith("platform/"):
            continue
        checked += 1
        for target in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            if "/" not in target:
                continue  # a file beside the includer
            if not allowed(relative, target):
                faults.append(f"{relative}: includes {target}")
    for fault in faults:
        print(fault)
    print(f"{checked} files checked, {len(faults)} includes against the layers")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(self_test() if "--self-test" in sys.argv else main())
