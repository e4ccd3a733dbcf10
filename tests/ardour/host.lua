-- Drives a headless Ardour session (ardour7-lua) through a list of steps given as arguments,
-- so one script serves every host test and the Python side decides what happens in which
-- process. Steps run in order:
--
--   create=<dir>|<name>        new 48 kHz session with one stereo track
--   load=<dir>|<name>          open a saved session
--   plugin=<name>              add a VST 3 plug-in (by name or uid) at the top of the track
--   set=<param>=<value>        set a plug-in parameter (by its name, or #<index>) in plain units
--   run=<cycles>               let the engine run that many process cycles
--   list                       print the plug-in's parameters with their current values
--   active=0|1                 deactivate / activate the plug-in on the track
--   bounce=<name>|<start>|<end>   render the track through the plug-in (samples)
--   export=<folder>|<name>|<preset uuid>|<start>|<end>   export the master bus (samples)
--   save                       save the session
--   close                      close the session
--
-- Results go to stdout as lines starting with "@@\t", tab-separated, so Ardour's own chatter on
-- the same stream never gets in the way of parsing.

local function out(...)
  local t = { "@@", ... }
  for i = 1, #t do t[i] = tostring(t[i]) end
  print(table.concat(t, "\t"))
  io.stdout:flush()
end

local function split(s, sep)
  local r = {}
  for piece in (s .. sep):gmatch("(.-)" .. sep:gsub("%p", "%%%0")) do r[#r + 1] = piece end
  return r
end

-- The sessions here hold a single track; Ardour names it "Audio 1" but take whichever it is.
local function track()
  local tracks = Session:get_tracks():table()
  assert(#tracks == 1, "expected one track, found " .. #tracks)
  return tracks[1]
end

local function proc()
  local p = track():nth_plugin(0)
  assert(not p:isnil(), "no plug-in on track 'Audio'")
  return p
end

local function plugin()
  return proc():to_insert():plugin(0)
end

-- Ardour numbers a plug-in's controls itself (0..parameter_count-1, in the order the plug-in
-- lists them); look one up by the name the plug-in gives it.
local function param_index(name)
  local plug = plugin()
  local idx = name:match("^#(%d+)$")
  if idx then return tonumber(idx) end
  for i = 0, plug:parameter_count() - 1 do
    local cid = plug:nth_parameter(i, true)
    if plug:parameter_is_input(cid) and plug:parameter_label(cid) == name then
      return i
    end
  end
  error("no input parameter named '" .. name .. "'")
end

local function describe(i)
  local plug = plugin()
  local cid = plug:nth_parameter(i, true)
  local _, refs = plug:get_parameter_descriptor(cid, ARDOUR.ParameterDescriptor())
  return cid, refs[2]
end

local steps = {}

function steps.create(a)
  local p = split(a, "|")
  assert(create_session(p[1], p[2], 48000), "create_session failed: " .. a)
  local tl = Session:new_audio_track(2, 2, nil, 1, "Audio", -1, ARDOUR.TrackMode.Normal, true)
  assert(tl:size() == 1, "could not add a stereo track")
  out("session", Session:name(), Session:nominal_sample_rate())
end

function steps.load(a)
  local p = split(a, "|")
  assert(load_session(p[1], p[2]), "load_session failed: " .. a)
  out("session", Session:name(), Session:nominal_sample_rate())
end

function steps.plugin(a)
  local p = ARDOUR.LuaAPI.new_plugin(Session, a, ARDOUR.PluginType.VST3, "")
  assert(not p:isnil(), "Ardour found no VST 3 plug-in named '" .. a .. "' (was it scanned?)")
  track():add_processor_by_index(p, 0, nil, true)
  local plug = plugin()
  out("plugin", plug:name(), plug:unique_id(), plug:parameter_count())
end

function steps.set(a)
  local name, value = a:match("^(.-)=([^=]+)$")
  assert(name, "set needs <param>=<value>: " .. a)
  local i = param_index(name)
  assert(ARDOUR.LuaAPI.set_processor_param(proc(), i, tonumber(value)), "set failed: " .. a)
  out("set", i, name, value)
end

function steps.run(a)
  ARDOUR.LuaAPI.wait_for_process_callback(tonumber(a), 5000)
end

function steps.list()
  local plug = plugin()
  out("count", plug:parameter_count())
  for i = 0, plug:parameter_count() - 1 do
    local cid, d = describe(i)
    local v = ARDOUR.LuaAPI.get_processor_param(proc(), i, true)
    out("param", i, plug:parameter_label(cid),
        plug:parameter_is_input(cid) and "in" or "out",
        string.format("%.17g", v), string.format("%.17g", d.lower), string.format("%.17g", d.upper),
        string.format("%.17g", d.normal), d.toggled and 1 or 0, d.enumeration and 1 or 0)
  end
end

function steps.active(a)
  local p = proc()
  if a == "1" then p:activate() else p:deactivate() end
  ARDOUR.LuaAPI.wait_for_process_callback(4, 5000)
  out("active", p:active() and 1 or 0)
end

-- Renders the track through the plug-in: Ardour reads the playlist and runs the track's
-- processors up to and including the plug-in, in this thread, and writes one mono file per
-- channel into the session's audio folder.
function steps.bounce(a)
  local p = split(a, "|")
  local t = track():to_track()
  local r = t:bounce_range(tonumber(p[2]), tonumber(p[3]), ARDOUR.InterThreadInfo(), proc(), true,
                           p[1], false)
  assert(not r:isnil(), "bounce failed: " .. a)
  local fields = { "bounce", p[1], r:length():samples() }
  for c = 0, r:to_audioregion():n_channels() - 1 do
    fields[#fields + 1] = r:source(c):to_filesource():path()
  end
  out(table.unpack(fields))
end

-- Ardour 7.3's export of the master bus is unreliable when driven from Lua: about one run in
-- four corrupts the heap (ring buffers of the port export channels, freed from the process
-- thread while still in use) and the process aborts. "bounce" is the dependable render; this
-- step stays for trying the export path by hand.
function steps.export(a)
  local p = split(a, "|")
  -- Freeing an exporter while the session lives was seen to crash at once, and reusing one
  -- writes an empty file the second time: a new one per export, all kept until the end.
  local e = Session:simple_export()
  EXPORTERS = EXPORTERS or {}
  EXPORTERS[#EXPORTERS + 1] = e
  assert(e:set_preset(p[3]), "export preset " .. p[3] .. " not found (ARDOUR_EXPORT_FORMATS_PATH?)")
  e:set_folder(p[1])
  e:set_name(p[2])
  e:set_range(tonumber(p[4]), tonumber(p[5]))
  assert(e:check_outputs(), "the master bus has no outputs to export")
  assert(e:run_export(), "export failed")
  out("export", p[1], p[2])
end

function steps.save()
  assert(Session:save_state("", false, false, false, false, false) == 0, "save_state failed")
  out("saved", Session:path())
end

function steps.close()
  close_session()
  out("closed")
end

for n = 1, #arg do
  local key, val = arg[n]:match("^([%w_]+)=?(.*)$")
  local f = key and steps[key]
  assert(f, "unknown step: " .. arg[n])
  f(val)
end
out("done")
