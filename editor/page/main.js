/* main
 *
 * The plug-in information and the user preset list, the Load Preset, Save Preset and About
 * dialogs, the colour theme, and the start-up steps once the controls exist: meter, meter source,
 * resize handle and the small-screen size request.
 */

var kMsgTagPluginInfo = -2;
var kMsgTagUserPresetList = 200;
var kMsgTagLoadFactoryPreset = 100;
var kMsgTagLoadUserPreset = 101;
var kMsgTagSaveUserPreset = 102;
var kMsgTagSetUiMode = 999;
var kMsgTagResizeEditor = -99;

var kMeterTagInputLevel = 1;
var kMeterTagOutputLevel = 2;
var kMeterTagGainReduction = 3;

var kUiModeFollowSystem = 0;
var kUiModeLight = 1;
var kUiModeDark = 2;

document.plugInfo = { dark: 0 };

var vkDarkScheme = window.matchMedia('(prefers-color-scheme: dark)');

function OnArbitraryMessage(msgTag, msg) {
  if (msgTag == kMsgTagPluginInfo) vkReceivePluginInfo(msg);
  else if (msgTag == kMsgTagUserPresetList) vkReceiveUserPresetList(msg);
}

// A payload that is not base64 of a JSON text ends the handling of that message; nothing changes.
function vkParsePayload(msg) {
  try {
    return { ok: true, value: JSON.parse(vkTextFromBase64(msg)) };
  } catch (e) {
    console.log('Message dropped: ' + e);
    return { ok: false };
  }
}

// Replaces the first occurrence of a placeholder inside the About dialog's texts. Working on text
// nodes keeps the values as plain text and leaves the dialog's elements (and their listeners) alone.
function vkReplaceAboutPlaceholder(placeholder, value) {
  var modal = document.getElementById('aboutModal');
  var walker = document.createTreeWalker(modal, NodeFilter.SHOW_TEXT);
  for (var node = walker.nextNode(); node; node = walker.nextNode()) {
    var at = node.data.indexOf(placeholder);
    if (at >= 0) {
      node.data = node.data.slice(0, at) + value + node.data.slice(at + placeholder.length);
      return;
    }
  }
}

function vkReceivePluginInfo(msg) {
  var parsed = vkParsePayload(msg);
  if (!parsed.ok) return;
  var info = parsed.value;
  if (info === null || typeof info !== 'object' || Array.isArray(info)) return;
  document.plugInfo = info;
  function text(key) { return info[key] === undefined || info[key] === null ? '' : String(info[key]); }
  vkReplaceAboutPlaceholder('{plugInfo.version}', text('version'));
  vkReplaceAboutPlaceholder('{plugInfo.buildDate}', text('buildDate'));
  vkReplaceAboutPlaceholder('{plugInfo.copyright}', text('copyright'));
  document.querySelectorAll('.track-name').forEach(function (element) {
    element.textContent = text('trackname') !== '' ? text('trackname') : 'Track with no name';
  });
  handleUIModeChange(info.dark);
}

function vkPresetOption(name, className) {
  var option = document.createElement('option');
  option.value = String(name);
  option.textContent = String(name);
  option.className = className;
  return option;
}

function vkHeadingOption(text) {
  var option = document.createElement('option');
  option.disabled = true;
  option.textContent = text;
  return option;
}

function vkReceiveUserPresetList(msg) {
  var parsed = vkParsePayload(msg);
  if (!parsed.ok) return;
  var userNames = parsed.value;
  var list = document.getElementById('presets');
  list.replaceChildren(vkHeadingOption('Factory Presets'));
  // Without the plug-in information there is no factory list to show; the list keeps only its
  // heading until the next preset list arrives.
  var info = document.plugInfo;
  var factoryNames = info && typeof info === 'object' ? info.factoryPresets : undefined;
  if (!Array.isArray(factoryNames) || !Array.isArray(userNames)) return;
  factoryNames.forEach(function (name) { list.appendChild(vkPresetOption(name, 'factory-preset')); });
  list.appendChild(vkHeadingOption('User Presets'));
  userNames.forEach(function (name) { list.appendChild(vkPresetOption(name, 'user-preset')); });
  for (var i = 0; i < list.options.length; i++) {
    if (!list.options[i].disabled) {
      list.selectedIndex = i;
      break;
    }
  }
}

// One reaction per choice, however often the list has been rebuilt.
document.getElementById('presets').addEventListener('change', function () {
  var list = document.getElementById('presets');
  var option = list.options[list.selectedIndex];
  if (!option) return;
  if (option.classList.contains('factory-preset')) SAMFUI(kMsgTagLoadFactoryPreset, -1, option.value);
  else SAMFUI(kMsgTagLoadUserPreset, -1, option.value);
  document.querySelector('#loadPresetModal .btn-close').click();
});

// 0 follows the system's colour scheme, 1 is light, 2 is dark; anything else changes nothing.
function handleUIModeChange(mode) {
  if (typeof mode !== 'number' && !(typeof mode === 'string' && mode.trim() !== '')) return;
  var theme;
  switch (Number(mode)) {
    case kUiModeLight: theme = 'light'; break;
    case kUiModeDark: theme = 'dark'; break;
    case kUiModeFollowSystem: theme = vkDarkScheme.matches ? 'dark' : 'light'; break;
    default: return;
  }
  document.documentElement.setAttribute('data-bs-theme', theme);
}

function updatePreferences() {
  SAMFUI(kMsgTagSetUiMode, -1, JSON.stringify({ dark: document.getElementById('dark').value }));
}

document.getElementById('aboutModal').addEventListener('shown.bs.modal', function () {
  document.getElementById('dark').value = document.plugInfo ? document.plugInfo.dark : 0;
});

document.getElementById('dark').addEventListener('change', function () {
  var mode = document.getElementById('dark').value;
  handleUIModeChange(mode);
  if (document.plugInfo && typeof document.plugInfo === 'object') document.plugInfo.dark = mode;
  updatePreferences();
});

// Asks for a new editor size from the pointer's position, keeping the start-up aspect ratio and
// staying between half and twice the start-up width.
function dragResize(e) {
  var x = e.clientX;
  if (navigator.platform.indexOf('Win') >= 0) x *= window.devicePixelRatio;
  x = Math.min(document.uimaxwidth, Math.max(document.uiminwidth, x));
  var y = x / document.uiratio;
  SAMFUI(kMsgTagResizeEditor, -1, JSON.stringify({ x: x, y: y }));
}

function vkAddResizeHandle() {
  var handle = document.createElement('div');
  handle.id = 'resize-handle';
  handle.style.position = 'absolute';
  handle.style.right = '0px';
  handle.style.bottom = '0px';
  handle.style.width = '48px';
  handle.style.height = '48px';
  handle.style.borderBottom = '8px solid rgb(255,205,67)';
  handle.style.borderRight = '8px solid rgb(255,205,67)';
  handle.addEventListener('mouseover', function () { handle.style.cursor = 'nwse-resize'; });
  handle.addEventListener('mouseout', function () { handle.style.cursor = 'initial'; });
  handle.addEventListener('mousedown', function (e) {
    e.preventDefault();
    window.addEventListener('mousemove', dragResize);
    window.addEventListener('mouseup', function stop() {
      window.removeEventListener('mousemove', dragResize);
      window.removeEventListener('mouseup', stop);
    });
  });
  document.body.appendChild(handle);
}

window.addEventListener('ControlSetup', function () {
  window.addEventListener('ControlChange', function (e) {
    GetControlByMessageId(e.detail.tag).forEach(function (control) {
      // Meter values are for display controls only; a parameter control never takes one.
      if (control.getParamIdx() < 0) control.setValue(e.detail.value);
    });
  });

  var meterTags = { gr: kMeterTagGainReduction, in: kMeterTagInputLevel, out: kMeterTagOutputLevel };
  document.querySelectorAll('input[name="meter"]').forEach(function (input) {
    input.addEventListener('click', function () {
      var meter = GetControlById('vumeter');
      if (meter && input.value in meterTags) meter.setMessageIdx(meterTags[input.value]);
    });
  });

  var root = document.documentElement;
  document.uiratio = root.clientWidth / root.clientHeight;
  document.uiminwidth = root.clientWidth / 2;
  document.uimaxwidth = root.clientWidth * 2;

  if (navigator.userAgent.indexOf('iOS') < 0) vkAddResizeHandle();

  document.getElementById('savePresetModalOk').addEventListener('click', function () {
    SAMFUI(kMsgTagSaveUserPreset, -1, document.getElementById('presetName').value);
  });

  vkDarkScheme.addEventListener('change', function () {
    handleUIModeChange(document.plugInfo ? document.plugInfo.dark : undefined);
  });

  if (screen.height < 900) SAMFUI(kMsgTagResizeEditor, -1, JSON.stringify({ x: 800, y: 600 }));
});
