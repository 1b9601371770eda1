-- One step of the DAW test, run by Ardour's headless Lua interpreter (ardour7-lua) on the
-- "None (Dummy)" audio backend at 48 kHz. daw-test.sh runs each step in a new Ardour process:
--   prepare DIR NAME SECONDS      a new session with a stereo track "Drums" holding SECONDS of
--                                 recorded silence; daw-test.sh then puts the drum clip into its
--                                 files (headless Ardour has no way to import a file)
--   setup DIR NAME FORMAT PLUGIN SWITCH
--                                 inserts KNURL (FORMAT vst3 or lv2, PLUGIN its name or URI), sets
--                                 "mode" to Kick and "autoGain" off, automates "kickAttack" from 0
--                                 to +100 at sample SWITCH and saves the session; then saves the
--                                 snapshot "bypassed" with KNURL deactivated
-- Ardour's command-line exporter (ardour7-export) then exports the saved session in new processes.
-- Each step prints "KNURL-DAW <step> done" when all of it succeeded, so that a crash while
-- Ardour shuts down afterwards can be told apart from a failure.

local step, dir, name = arg[1], arg[2], arg[3]
local rate = 48000

local function fail (message)
  print ("KNURL-DAW error: " .. message)
  os.exit (1)
end

local function startEngine (device)
  local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
  if backend:isnil () then fail ("no Dummy backend") end
  if device then backend:set_device_name (device) end
  AudioEngine:set_sample_rate (rate)
  AudioEngine:set_buffer_size (1024)
  if AudioEngine:start (false) ~= 0 then fail ("the audio engine does not start") end
end

local function waitWhile (condition)
  for _ = 1, 1000 do
    if not condition () then return end
    ARDOUR.LuaAPI.usleep (10000)
  end
  fail ("timed out")
end

-- KNURL's controls by parameter ID: a VST3's parameters are numbered in KNURL's order; an LV2's
-- are patch properties, found among the insert's property controls by their URI.
local function controlsOf (insert, format)
  local ids = { "bypass", "mode", "algorithm", "kickAttack", "kickSustain", "kickMojo", "snareAttack",
                "snareSustain", "snareMojo", "busAttack", "busSustain", "busMojo", "gain", "presence",
                "softClip", "mix", "autoGain", "detectLow", "detectHigh", "attackTime", "sustainTime",
                "sidechain", "stereo" }
  local automatable = insert:to_automatable ()
  local controls, count = {}, 0
  if format == "vst3" then
    for i, id in ipairs (ids) do
      local c = automatable:automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, i - 1), false)
      if not c:isnil () then controls[id] = c; count = count + 1 end
    end
  else
    -- PluginPropertyAutomation (not named in Ardour 7's Lua bindings) follows PluginAutomation.
    local property = ARDOUR.AutomationType.PluginAutomation + 1
    for key = 1, 2000 do
      local c = automatable:automation_control (Evoral.Parameter (property, 0, key), false)
      if not c:isnil () then
        local id = c:name ():match (":(%w+)$")
        if id then controls[id] = c; count = count + 1 end
      end
    end
  end
  print (string.format ("KNURL-DAW %s: %d controls", format, count))
  if count ~= #ids then fail ("expected 23 controls, found " .. count) end
  return controls
end

if step == "prepare" then
  local seconds = tonumber (arg[4])
  startEngine ("Silence")
  if not create_session (dir, name, rate) then fail ("cannot create the session") end
  local track = Session:new_audio_track (2, 2, nil, 1, "Drums", ARDOUR.PresentationInfo.max_order,
                                         ARDOUR.TrackMode.Normal, true, false):front ()
  track:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
  Session:goto_start ()
  Session:maybe_enable_record (false)
  Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
  waitWhile (function () return Session:transport_sample () < seconds * rate end)
  Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
  waitWhile (function () return Session:transport_rolling () end)
  ARDOUR.LuaAPI.usleep (200000)
  track:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
  Session:save_state ("", false, false, false, false, false)
  print ("KNURL-DAW prepare done")
  track = nil
  collectgarbage ()
  close_session ()
  return
end

if step ~= "setup" then fail ("unknown step " .. tostring (step)) end
local format, plugin, switch = arg[4], arg[5], tonumber (arg[6])
startEngine (nil)
if not load_session (dir, name) then fail ("cannot load the session") end
local track = Session:route_by_name ("Drums")
if track:isnil () then fail ("no track Drums") end

local kind = format == "vst3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
local processor = ARDOUR.LuaAPI.new_plugin (Session, plugin, kind, "")
if processor:isnil () then fail ("Ardour does not know " .. plugin .. " (" .. format .. ")") end
if track:add_processor_by_index (processor, 0, nil, true) ~= 0 then fail ("cannot insert KNURL") end
-- Ardour fades regions in and out by default: the clip must reach KNURL as it is.
for region in track:to_track ():playlist ():region_list ():iter () do
  region:to_audioregion ():set_fade_in_active (false)
  region:to_audioregion ():set_fade_out_active (false)
end

local insert = processor:to_insert ()
local controls = controlsOf (insert, format)
-- Two settings; Ardour sends them as normalised parameters (VST3) or patch:Set messages (LV2).
controls.mode:set_value (0, PBD.GroupControlDisposition.NoGroup)     -- Kick (0 in both scales)
controls.autoGain:set_value (0, PBD.GroupControlDisposition.NoGroup) -- off

-- kickAttack, automated: 0 until the switch, +100 from it on, a step inside one of Ardour's
-- 1024-sample blocks. (LV2 properties take automation once per block, so a longer ramp would
-- reach the plug-in as values that depend on where the blocks fall.) Both formats have a linear
-- range, so the middle is 0.
local attack = controls.kickAttack
local zero, full = (attack:lower () + attack:upper ()) / 2, attack:upper ()
local list = attack:alist ()
list:clear_list ()
-- Automation is kept in musical time: points closer than a tick (12.5 samples here) merge.
list:add (Temporal.timepos_t (0), zero, false, false)
list:add (Temporal.timepos_t (switch - 25), zero, false, false)
list:add (Temporal.timepos_t (switch), full, false, false)
list:add (Temporal.timepos_t (switch + rate), full, false, false)
attack:set_automation_state (ARDOUR.AutoState.Play)

ARDOUR.LuaAPI.usleep (300000) -- a few blocks: the settings reach the plug-in
print (string.format ("KNURL-DAW latency %d", insert:signal_latency ()))
print (string.format ("KNURL-DAW host values mode=%g autoGain=%g", controls.mode:get_value (), controls.autoGain:get_value ()))
Session:save_state ("", false, false, false, false, false)

processor:deactivate ()
ARDOUR.LuaAPI.usleep (300000)
Session:save_state ("bypassed", false, false, false, false, false)
print ("KNURL-DAW setup done")

-- Ardour's objects go before the session does, or Lua's collector would free them after it.
track, processor, insert, controls, attack, list = nil, nil, nil, nil, nil, nil
collectgarbage ()
close_session ()
