#!/usr/bin/env python3
"""Real-host checks for a VST 3 bundle, with Ardour 7 as the host.

Subcommands (each exits 0 on success and non-zero with a message on failure):

  scan         run Ardour's VST 3 scanner on the bundle and check what it cached
  instantiate  add the plug-in to a stereo track in a headless session; check its parameters
  render       play a generated drum loop through the plug-in, render it (a bounce of the
               track, or an export of the session) and measure the change
  state        set parameters, save the session, reload it in a fresh process, compare

Every run works in its own temporary folder (HOME and the XDG folders point into it, so no
user configuration or plug-in cache leaks in or out) and removes it afterwards unless
--keep is given. Only the Python standard library is used.
"""

import argparse
import math
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
HOST_LUA = os.path.join(HERE, "host.lua")
EXPORT_DIR = os.path.join(HERE, "export")
EXPORT_PRESET = "6a5ef75f-34c6-47fc-820b-09f9d1542403"
SCANNER = "/usr/lib/ardour7/ardour-vst3-scanner"
ARDOUR_LIBS = "/usr/lib/ardour7"
LUA_SESSION = "ardour7-lua"
RATE = 48000
# Ardour 7 keeps session times in "superclock" units: 282240000 per second.
SUPERCLOCK_RATE = 282240000


class Failure(Exception):
    pass


def log(*a):
    print(*a, flush=True)


# --------------------------------------------------------------------------------------------
# Environment: a private folder per run with its own copy of the bundle and its own caches.

class HostEnv:
    def __init__(self, bundle, workdir, keep, timeout):
        if not os.path.isdir(bundle):
            raise Failure(f"bundle not found: {bundle}")
        if workdir:
            os.makedirs(workdir, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix="ardour-host-", dir=workdir or None)
        self.keep = keep
        self.timeout = timeout
        self.vst3_dir = os.path.join(self.root, "vst3")
        os.makedirs(self.vst3_dir)
        self.bundle = os.path.join(self.vst3_dir, os.path.basename(os.path.normpath(bundle)))
        # A private copy keeps the search path down to this one module, so Ardour cannot pick
        # up a different plug-in of the same name from the system folders.
        shutil.copytree(bundle, self.bundle, symlinks=True)
        # Ardour trusts a cached scan only while the module is strictly older than the cache
        # file, to the second. A freshly copied (or freshly built) module has "now" as its time,
        # which the scan that follows would equal; date the copy back a minute.
        past = time.time() - 60
        for d, _, files in os.walk(self.bundle):
            for f in files:
                os.utime(os.path.join(d, f), (past, past), follow_symlinks=False)
            os.utime(d, (past, past))
        self.env = dict(os.environ)
        for var, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"),
                         ("XDG_CACHE_HOME", "cache"), ("XDG_DATA_HOME", "data")):
            path = os.path.join(self.root, sub)
            os.makedirs(path, exist_ok=True)
            self.env[var] = path
        self.env["VST3_PATH"] = self.vst3_dir
        self.env["ARDOUR_EXPORT_FORMATS_PATH"] = EXPORT_DIR
        self.cache_dir = os.path.join(self.env["XDG_CACHE_HOME"], "ardour7", "vst")

    def cleanup(self):
        if self.keep:
            log(f"kept work folder {self.root}")
        else:
            shutil.rmtree(self.root, ignore_errors=True)

    def run(self, cmd, what, extra_env=None):
        env = dict(self.env)
        env.update(extra_env or {})
        try:
            p = subprocess.run(cmd, env=env, cwd=self.root, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, timeout=self.timeout)
        except subprocess.TimeoutExpired as e:
            text = (e.stdout or b"").decode(errors="replace")
            raise Failure(f"{what} did not finish within {self.timeout} s\n{text}")
        text = p.stdout.decode(errors="replace")
        return p.returncode, text

    def scan(self):
        """Runs Ardour's scanner on the private bundle; returns the parsed cache entry."""
        env = {"LD_LIBRARY_PATH": ARDOUR_LIBS}
        rc, text = self.run([SCANNER, "-f", "-v", self.bundle], "ardour-vst3-scanner", env)
        # The scanner exits 0 even when the module fails to load; the cache file is the result.
        files = [f for f in os.listdir(self.cache_dir)] if os.path.isdir(self.cache_dir) else []
        files = [os.path.join(self.cache_dir, f) for f in files if f.endswith(".v3i")]
        if rc != 0 or len(files) != 1:
            raise Failure(f"scanner exit code {rc}, {len(files)} cache file(s) written "
                          f"(want 1) in {self.cache_dir}\n--- scanner output ---\n{text}")
        try:
            tree = ET.parse(files[0])
        except ET.ParseError as e:
            raise Failure(f"unreadable scanner cache {files[0]}: {e}")
        infos = tree.getroot().findall("VST3Info")
        if not infos:
            raise Failure(f"scanner cache {files[0]} lists no plug-in class\n"
                          f"--- scanner output ---\n{text}")
        return files[0], [dict(i.attrib) for i in infos], text

    def lua(self, steps, what):
        """Runs host.lua with the given steps in a fresh ardour7-lua process."""
        rc, text = self.run([LUA_SESSION, HOST_LUA, "--"] + steps, what)
        records = [l.split("\t")[1:] for l in text.splitlines() if l.startswith("@@\t")]
        if rc != 0 or not records or records[-1] != ["done"]:
            raise Failure(f"{what}: ardour7-lua exit code {rc}\n--- output ---\n{text}")
        return records


def param_table(records):
    """Collects the "param" records of the last "list" step."""
    count, params = None, []
    for r in records:
        if r[0] == "count":
            count, params = int(r[1]), []
        elif r[0] == "param":
            params.append({
                "index": int(r[1]), "name": r[2], "input": r[3] == "in", "value": float(r[4]),
                "lower": float(r[5]), "upper": float(r[6]), "default": float(r[7]),
                "toggle": r[8] == "1", "enum": r[9] == "1"})
    if count is None:
        raise Failure("the session printed no parameter list")
    return count, params


def tables(records):
    """Splits the records into one parameter table per "list" step."""
    out, cur = [], None
    for r in records:
        if r[0] == "count":
            cur = [r]
            out.append(cur)
        elif r[0] == "param" and cur is not None:
            cur.append(r)
    return [param_table(t) for t in out]


def normalised(p, value):
    span = p["upper"] - p["lower"]
    return (value - p["lower"]) / span if span else 0.0


def print_params(params, title):
    log(title)
    log(f"  {'idx':>3}  {'dir':3}  {'name':24} {'value':>14} {'min':>12} {'max':>12} {'default':>12}")
    for p in params:
        log(f"  {p['index']:>3}  {'in' if p['input'] else 'out':3}  {p['name']:24} "
            f"{p['value']:>14.7g} {p['lower']:>12.6g} {p['upper']:>12.6g} {p['default']:>12.6g}")


def parse_sets(items):
    sets = []
    for s in items or []:
        m = re.match(r"^(.+)=([-+0-9.eE]+)$", s)
        if not m:
            raise Failure(f"--set wants NAME=VALUE, got '{s}'")
        sets.append((m.group(1), float(m.group(2))))
    return sets


def find_param(params, name):
    for p in params:
        if p["input"] and (p["name"] == name or f"#{p['index']}" == name):
            return p
    raise Failure(f"no input parameter '{name}'; the plug-in has: "
                  + ", ".join(p["name"] for p in params if p["input"]))


# --------------------------------------------------------------------------------------------
# WAV files: 32-bit float written, PCM or float read (Ardour's export adds its own chunks).

def write_wav_float(path, channels, rate):
    frames = len(channels[0])
    data = bytearray()
    for i in range(frames):
        for ch in channels:
            data += struct.pack("<f", ch[i])
    nch = len(channels)
    fmt = struct.pack("<HHIIHH", 3, nch, rate, rate * nch * 4, nch * 4, 32)
    fact = struct.pack("<I", frames)
    body = (b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
            + b"fact" + struct.pack("<I", len(fact)) + fact
            + b"data" + struct.pack("<I", len(data)) + bytes(data))
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def read_wav(path):
    with open(path, "rb") as f:
        raw = f.read()
    if raw[:4] != b"RIFF" or raw[8:12] != b"WAVE":
        raise Failure(f"{path} is not a RIFF/WAVE file")
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(raw):
        cid, size = raw[pos:pos + 4], struct.unpack("<I", raw[pos + 4:pos + 8])[0]
        body = raw[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt = body
        elif cid == b"data":
            data = body
        pos += 8 + size + (size & 1)
    if fmt is None or data is None:
        raise Failure(f"{path}: missing fmt or data chunk")
    tag, nch, rate, _, align, bits = struct.unpack("<HHIIHH", fmt[:16])
    if tag == 0xFFFE:
        tag = struct.unpack("<H", fmt[24:26])[0]
    width = bits // 8
    n = len(data) // align
    chans = [[0.0] * n for _ in range(nch)]
    if tag == 3 and bits in (32, 64):
        code = "f" if bits == 32 else "d"
        vals = struct.unpack(f"<{n * nch}{code}", data[:n * align])
        for c in range(nch):
            chans[c] = list(vals[c::nch])
    elif tag == 1 and bits in (16, 24, 32):
        scale = float(1 << (bits - 1))
        for i in range(n):
            for c in range(nch):
                o = i * align + c * width
                chans[c][i] = int.from_bytes(data[o:o + width], "little", signed=True) / scale
    else:
        raise Failure(f"{path}: unsupported WAV encoding (format {tag}, {bits} bit)")
    return rate, chans


def drum_loop(seconds, rate, seed=52):
    """A stereo loop of decaying noise bursts: loud kick-like hits on the beat, quieter
    hat-like ticks between them, so a compressor has both peaks to catch and a floor to leave."""
    rnd = random.Random(seed)
    n = int(seconds * rate)
    left, right = [0.0] * n, [0.0] * n
    step = rate // 8                          # eighth notes at 120 bpm
    for k, start in enumerate(range(0, n, step)):
        accent = k % 4 == 0
        amp = 0.9 if accent else (0.5 if k % 2 == 0 else 0.2)
        tau = (0.08 if accent else 0.02) * rate
        for i in range(start, min(n, start + int(6 * tau))):
            env = amp * math.exp(-(i - start) / tau)
            # Mostly shared noise with a little independent part per side: a real stereo
            # image, so swapped or dropped channels show up in the comparison.
            common = rnd.uniform(-1, 1)
            left[i] = env * (0.8 * common + 0.2 * rnd.uniform(-1, 1))
            right[i] = env * (0.8 * common + 0.2 * rnd.uniform(-1, 1))
    return [left, right]


def db(x):
    return 20 * math.log10(x) if x > 0 else -math.inf


def stats(chans):
    peak = max(max(abs(v) for v in c) for c in chans)
    total = sum(sum(v * v for v in c) for c in chans)
    count = sum(len(c) for c in chans)
    return {"peak_db": db(peak), "rms_db": db(math.sqrt(total / count)) if count else -math.inf}


def max_diff(a, b):
    if len(a) != len(b):
        return math.inf
    worst = 0.0
    for ca, cb in zip(a, b):
        n = min(len(ca), len(cb))
        if len(ca) != len(cb):
            return math.inf
        for i in range(n):
            d = abs(ca[i] - cb[i])
            if d > worst:
                worst = d
    return worst


# --------------------------------------------------------------------------------------------
# Session file editing: Ardour 7.3 has no headless import, so the region goes in by hand.

def add_region(session_file, wav_path, frames, channels):
    """Puts the whole of a (multi-channel) WAV file on the session's only track at time 0 and
    sets the session range to cover it. The file is referenced by absolute path, one source
    per channel, as Ardour does for files embedded rather than copied."""
    tree = ET.parse(session_file)
    root = tree.getroot()
    next_id = int(root.get("id-counter")) + 100

    def new_id():
        nonlocal next_id
        next_id += 1
        return str(next_id)

    tracks = [r for r in root.find("Routes") if r.get("audio-playlist")]
    if len(tracks) != 1:
        raise Failure(f"{session_file}: expected one audio track, found {len(tracks)}")
    playlist_id = tracks[0].get("audio-playlist")
    playlist = [p for p in root.find("Playlists") if p.get("id") == playlist_id]
    if not playlist:
        raise Failure(f"{session_file}: playlist {playlist_id} of the track is missing")
    playlist = playlist[0]

    sources = root.find("Sources")
    source_ids = []
    for c in range(channels):
        sid = new_id()
        source_ids.append(sid)
        ET.SubElement(sources, "Source", {
            "name": wav_path, "type": "audio", "flags": "", "id": sid, "channel": str(c),
            "origin": wav_path, "gain": "1"})

    # Positions are "a<superclock>"; a length is a distance plus the position it starts from.
    end = f"a{frames * (SUPERCLOCK_RATE // RATE)}"
    length = f"{end}@a0"
    attrs = {
        "name": "loop", "muted": "0", "opaque": "1", "locked": "0", "video-locked": "0",
        "automatic": "0", "whole-file": "1", "import": "0", "external": "0",
        "sync-marked": "0", "left-of-split": "0", "right-of-split": "0", "hidden": "0",
        "position-locked": "0", "valid-transients": "0", "start": "a0", "length": length,
        "position": "a0", "sync-position": "a0", "ancestral-start": "a0",
        "ancestral-length": "a0@a0", "stretch": "1", "shift": "1", "layering-index": "0",
        "envelope-active": "0", "default-fade-in": "0", "default-fade-out": "0",
        # Region fades would shape the first and last samples; the comparison wants them out.
        "fade-in-active": "0", "fade-out-active": "0", "scale-amplitude": "1",
        "type": "audio", "first-edit": "nothing", "channels": str(channels)}
    for c, sid in enumerate(source_ids):
        attrs[f"source-{c}"] = sid
        attrs[f"master-source-{c}"] = sid
    # The whole-file region lists the sources; the playlist holds its own region on them.
    whole = dict(attrs, id=new_id())
    ET.SubElement(root.find("Regions"), "Region", whole)
    ET.SubElement(playlist, "Region", dict(attrs, id=new_id(), **{"whole-file": "0"}))

    locations = root.find("Locations")
    ET.SubElement(locations, "Location", {
        "id": new_id(), "name": "session", "start": "a0", "end": end,
        "flags": "IsSessionRange", "locked": "0", "timestamp": str(int(time.time())),
        "cue": "0"})
    root.set("id-counter", str(next_id + 1))
    tree.write(session_file, encoding="UTF-8", xml_declaration=True)


def keep_only_plugin_state(session_file):
    """Removes the parameter values Ardour keeps beside a VST 3 plug-in's own state (the <Port>
    entries and the <Controllable> values), leaving the plug-in's state stream (<chunk>) as the
    only source for a reload. Ardour restores from any of the three, so without this a plug-in
    whose getState/setState lose values would still reload "correctly". Returns how many
    values went and the size of the chunk."""
    tree = ET.parse(session_file)
    procs = [p for p in tree.getroot().iter("Processor") if p.get("type") == "vst3"]
    if len(procs) != 1:
        raise Failure(f"{session_file}: expected one VST 3 processor, found {len(procs)}")
    proc = procs[0]
    removed = 0
    for c in [c for c in proc if c.tag == "Controllable" and c.get("parameter") is not None]:
        proc.remove(c)
        removed += 1
    node = proc.find("vst3")
    if node is None:
        raise Failure(f"{session_file}: the plug-in has no <vst3> state node")
    for port in node.findall("Port"):
        node.remove(port)
        removed += 1
    chunk = node.find("chunk")
    size = len((chunk.text or "").strip()) if chunk is not None else 0
    tree.write(session_file, encoding="UTF-8", xml_declaration=True)
    return removed, size


# --------------------------------------------------------------------------------------------
# The four checks.

def cmd_scan(env, a):
    path, infos, text = env.scan()
    log(f"cache file: {path}")
    for i in infos:
        log("  " + " ".join(f'{k}="{v}"' for k, v in i.items()))
    match = [i for i in infos if i.get("name") == a.name]
    if not match:
        raise Failure(f"no class named '{a.name}' in the cache; found: "
                      + ", ".join(i.get("name", "?") for i in infos))
    i = match[0]
    problems = []
    if a.category is not None and i.get("category") != a.category:
        problems.append(f"category is '{i.get('category')}', expected '{a.category}'")
    for key, want in (("n_inputs", a.inputs), ("n_outputs", a.outputs)):
        if want is not None and i.get(key) != str(want):
            problems.append(f"{key} is {i.get(key)}, expected {want}")
    if problems:
        raise Failure("; ".join(problems))
    log(f"scan OK: '{a.name}' category '{i.get('category')}', "
        f"{i.get('n_inputs')} in / {i.get('n_outputs')} out")


def session_dir(env, name):
    return os.path.join(env.root, name)


def cmd_instantiate(env, a):
    env.scan()
    s = session_dir(env, "inst")
    rec = env.lua([f"create={s}|inst", f"plugin={a.name}", "list", "close"], "instantiate")
    count, params = param_table(rec)
    print_params(params, f"'{a.name}': Ardour reports parameter_count {count}")
    inputs = sum(1 for p in params if p["input"])
    log(f"  ({inputs} input / {count - inputs} output or read-only)")
    problems = []
    if a.count is not None and count != a.count:
        problems.append(f"parameter_count is {count}, expected {a.count}")
    if a.inputs is not None and inputs != a.inputs:
        problems.append(f"{inputs} input parameters, expected {a.inputs}")
    for e in a.param or []:
        m = re.match(r"^(\d+)=(.*)$", e)
        if not m:
            raise Failure(f"--param wants INDEX=NAME, got '{e}'")
        idx, name = int(m.group(1)), m.group(2)
        if idx >= len(params):
            problems.append(f"no parameter {idx} (expected '{name}')")
        elif params[idx]["name"] != name:
            problems.append(f"parameter {idx} is '{params[idx]['name']}', expected '{name}'")
    for e in a.default or []:
        m = re.match(r"^(.+)=([-+0-9.eE]+)$", e)
        if not m:
            raise Failure(f"--default wants NAME=VALUE, got '{e}'")
        p = find_param(params, m.group(1))
        if abs(normalised(p, p["value"]) - normalised(p, float(m.group(2)))) > 1e-6:
            problems.append(f"'{p['name']}' starts at {p['value']:.7g}, expected {m.group(2)}")
    if problems:
        raise Failure("; ".join(problems))
    log("instantiate OK")


EXPECT_RE = re.compile(r"^(\w+)\s*(<=|>=|<|>)\s*([-+0-9.eE]+)$")


METRICS = ("rms_change_db", "peak_change_db", "out_rms_db", "out_peak_db", "max_abs_diff")


def check_expectations(items):
    for e in items or []:
        m = EXPECT_RE.match(e)
        if e not in ("differs", "identical") and not (m and m.group(1) in METRICS):
            raise Failure(f"cannot read --expect '{e}' (metrics: {', '.join(METRICS)}, "
                          f"or 'differs' / 'identical')")


def cmd_render(env, a):
    check_expectations(a.expect)
    env.scan()
    sets = parse_sets(a.set)
    loop = drum_loop(a.seconds, RATE)
    frames = len(loop[0])
    wav_in = os.path.join(env.root, "loop.wav")
    write_wav_float(wav_in, loop, RATE)
    s = session_dir(env, "render")
    env.lua([f"create={s}|render", f"plugin={a.name}", "save", "close"], "render: create")
    add_region(os.path.join(s, "render.ardour"), wav_in, frames, 2)

    out_dir = os.path.join(env.root, "out")
    os.makedirs(out_dir)
    if a.method == "bounce":
        def render(name):
            return f"bounce={name}|0|{frames}"
    else:
        def render(name):
            return f"export={out_dir}|{name}|{EXPORT_PRESET}|0|{frames}"
    steps = [f"load={s}|render"]
    # First with the plug-in switched off: the render must give back the loop itself, which
    # proves the region, the routing and the render path leave the signal alone, so any
    # change in the second render is the plug-in's doing.
    steps += ["active=0", render("bypassed"), "active=1"]
    steps += [f"set={n}={v}" for n, v in sets] + ["run=8", "list"]
    steps += [render("processed"), "close"]
    rec = env.lua(steps, f"render: {a.method}")
    _, params = param_table(rec)
    for n, v in sets:
        p = find_param(params, n)
        log(f"  set '{p['name']}' = {p['value']:.7g} (asked for {v:g})")
    bounced = {r[1]: r[3:] for r in rec if r[0] == "bounce"}

    def check_format(name, rate, chans):
        if rate != RATE or len(chans) != 2:
            raise Failure(f"render '{name}': {rate} Hz, {len(chans)} channels; "
                          f"expected {RATE} Hz stereo")
        # An export may run a sample past the range; compare the loop's length.
        if len(chans[0]) < frames:
            raise Failure(f"render '{name}' holds {len(chans[0])} frames, expected {frames}")
        return [c[:frames] for c in chans]

    def exported(name):
        if a.method == "bounce":
            chans, rate = [], None
            for path in bounced.get(name, []):
                rate, c = read_wav(path)
                chans += c
            return check_format(name, rate, chans)
        files = [f for f in os.listdir(out_dir) if f.startswith(name) and f.endswith(".wav")]
        if len(files) != 1:
            raise Failure(f"export '{name}' wrote {files} in {out_dir}")
        return check_format(name, *read_wav(os.path.join(out_dir, files[0])))

    base, proc = exported("bypassed"), exported("processed")
    si, sb, sp = stats(loop), stats(base), stats(proc)
    base_diff, proc_diff = max_diff(loop, base), max_diff(loop, proc)
    log(f"  input       peak {si['peak_db']:8.3f} dBFS  rms {si['rms_db']:8.3f} dBFS")
    log(f"  bypassed    peak {sb['peak_db']:8.3f} dBFS  rms {sb['rms_db']:8.3f} dBFS  "
        f"max |out-in| {base_diff:.3g}")
    log(f"  processed   peak {sp['peak_db']:8.3f} dBFS  rms {sp['rms_db']:8.3f} dBFS  "
        f"max |out-in| {proc_diff:.3g}")
    if base_diff > 1e-6:
        raise Failure(f"with the plug-in off the render differs from the loop by up to "
                      f"{base_diff:.3g}: the test path itself changes the signal")
    metrics = {
        "rms_change_db": sp["rms_db"] - si["rms_db"],
        "peak_change_db": sp["peak_db"] - si["peak_db"],
        "out_rms_db": sp["rms_db"], "out_peak_db": sp["peak_db"],
        "max_abs_diff": proc_diff,
    }
    log("  " + "  ".join(f"{k}={v:.4g}" for k, v in metrics.items()))
    problems = []
    for e in a.expect or []:
        if e == "differs":
            ok = proc_diff > 1e-4
        elif e == "identical":
            ok = proc_diff <= 1e-6
        else:
            m = EXPECT_RE.match(e)
            v, lim = metrics[m.group(1)], float(m.group(3))
            ok = {"<": v < lim, "<=": v <= lim, ">": v > lim, ">=": v >= lim}[m.group(2)]
        if not ok:
            problems.append(f"expected {e}")
    if problems:
        raise Failure("; ".join(problems))
    log("render OK")


def cmd_state(env, a):
    env.scan()
    sets = parse_sets(a.set)
    if not sets:
        raise Failure("state needs at least one --set NAME=VALUE")
    s = session_dir(env, "state")
    steps = [f"create={s}|state", f"plugin={a.name}", "list"]
    steps += [f"set={n}={v}" for n, v in sets]
    # The engine has to run before saving: Ardour hands a VST 3 parameter change to the
    # plug-in in the next process call, and the saved state comes from the plug-in.
    steps += [f"run={a.cycles}", "list", "save", "close"]
    before, after = tables(env.lua(steps, "state: save"))
    _, defaults = before
    _, saved = after
    # Each reload runs in a fresh process, as a user reopening the session would.
    reload_steps = [f"load={s}|state", f"run={a.cycles}", "list", "close"]
    _, as_saved = tables(env.lua(reload_steps, "state: reload"))[0]
    session_file = os.path.join(s, "state.ardour")
    shutil.copy(session_file, session_file + ".as-saved")
    removed, chunk = keep_only_plugin_state(session_file)
    log(f"  saved session: {chunk} characters of plug-in state; {removed} host-side values "
        f"removed for the second reload")
    problems = []
    if chunk == 0:
        problems.append("the saved session holds no plug-in state (<chunk> empty or missing)")
    _, from_chunk = tables(env.lua(reload_steps, "state: reload from plug-in state only"))[0]

    for n, v in sets:
        d, p = find_param(defaults, n), find_param(saved, n)
        if abs(normalised(d, d["value"]) - normalised(d, v)) < 1e-3:
            problems.append(f"'{n}' = {v:g} is (nearly) its starting value; pick another")
        if abs(normalised(p, p["value"]) - normalised(p, v)) > 1e-4:
            problems.append(f"'{n}' reads {p['value']:.7g} after setting {v:g}")
    for label, loaded in (("reload", as_saved), ("plug-in state only", from_chunk)):
        if len(loaded) != len(saved):
            problems.append(f"{label}: {len(saved)} parameters before saving, "
                            f"{len(loaded)} after")
    set_names = {find_param(saved, n)["index"] for n, _ in sets}
    log(f"  {'name':24} {'default':>13} {'saved':>13} {'reloaded':>13} {'state only':>13}")
    for d, p, q, r in zip(defaults, saved, as_saved, from_chunk):
        if not p["input"]:
            continue
        log(f"  {p['name']:24} {d['value']:>13.7g} {p['value']:>13.7g} {q['value']:>13.7g} "
            f"{r['value']:>13.7g}{'  <-- set' if p['index'] in set_names else ''}")
        for label, x in (("reload", q), ("plug-in state only", r)):
            if x["name"] != p["name"]:
                problems.append(f"{label}: parameter {p['index']} is '{x['name']}', "
                                f"was '{p['name']}'")
            elif abs(normalised(p, p["value"]) - normalised(p, x["value"])) > 1e-6:
                problems.append(f"{label}: '{p['name']}' saved as {p['value']:.9g}, "
                                f"reloaded as {x['value']:.9g}")
    if problems:
        raise Failure("; ".join(problems))
    log("state OK")


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    common = argparse.ArgumentParser(add_help=False)
    common.add_argument("--bundle", required=True, help="path to the .vst3 bundle")
    common.add_argument("--name", required=True, help="the plug-in's name as the factory gives it")
    common.add_argument("--workdir", help="make the temporary folder in here")
    common.add_argument("--keep", action="store_true", help="keep the temporary folder")
    common.add_argument("--timeout", type=float, default=120,
                        help="seconds allowed for each Ardour process (default 120)")
    sub = ap.add_subparsers(dest="cmd", required=True)

    p = sub.add_parser("scan", parents=[common], help="scanner cache check")
    p.add_argument("--category", help="expected category string, exactly")
    p.add_argument("--inputs", type=int, help="expected main input channels")
    p.add_argument("--outputs", type=int, help="expected main output channels")

    p = sub.add_parser("instantiate", parents=[common], help="parameters on a track")
    p.add_argument("--count", type=int, help="expected parameter_count as Ardour reports it")
    p.add_argument("--inputs", type=int, help="expected number of input (writable) parameters")
    p.add_argument("--param", action="append", metavar="INDEX=NAME",
                   help="expected name of Ardour's parameter INDEX (repeatable)")
    p.add_argument("--default", action="append", metavar="NAME=VALUE",
                   help="expected starting value of a parameter, plain units (repeatable)")

    p = sub.add_parser("render", parents=[common], help="export through the plug-in")
    p.add_argument("--set", action="append", metavar="NAME=VALUE",
                   help="set a parameter (plain units) before the processed export")
    p.add_argument("--expect", action="append", metavar="RELATION",
                   help="e.g. 'rms_change_db<=-3', 'differs', 'identical' (repeatable)")
    p.add_argument("--seconds", type=float, default=4.0, help="length of the drum loop")
    p.add_argument("--method", choices=("bounce", "export"), default="bounce",
                   help="bounce the track through the plug-in (default), or export the master "
                        "bus with our own format (crashes Ardour 7.3 in about one run of four)")

    p = sub.add_parser("state", parents=[common], help="save / reload round trip")
    p.add_argument("--set", action="append", metavar="NAME=VALUE",
                   help="parameter to give a non-default value (repeatable)")
    p.add_argument("--cycles", type=int, default=16,
                   help="process cycles to run before saving and after loading")

    a = ap.parse_args(argv)
    env = None
    try:
        env = HostEnv(a.bundle, a.workdir, a.keep, a.timeout)
        {"scan": cmd_scan, "instantiate": cmd_instantiate, "render": cmd_render,
         "state": cmd_state}[a.cmd](env, a)
    except Failure as e:
        log(f"FAIL ({a.cmd}, {a.name}): {e}")
        return 1
    finally:
        if env:
            env.cleanup()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
