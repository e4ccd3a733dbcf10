/* parameters handling
 *
 * The functions the plug-in calls in this page (SPVFD, SCVFD, SCMFD, SAMFD, SMMFD, SSMFD), the
 * functions that post messages back through IPlugSendMsg, and the registry of control objects.
 * Texts cross the bridge as base64 of their UTF-8 bytes in both directions, so names outside ASCII
 * arrive and go back unchanged.
 */

var parameters = [];
var controls = [];

/* --- Text and base64 ------------------------------------------------------------------------- */

function vkBytesFromBase64(encoded) {
  var binary = atob(encoded);  // throws on text that is not base64
  var bytes = new Uint8Array(binary.length);
  for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function vkTextFromBase64(encoded) {
  // Invalid UTF-8 shows as U+FFFD rather than stopping the message.
  return new TextDecoder('utf-8').decode(vkBytesFromBase64(encoded));
}

// A JavaScript string with an unpaired surrogate has no UTF-8 form; such a text is not sent at all
// rather than sent altered.
function vkIsWellFormed(text) {
  for (var i = 0; i < text.length; i++) {
    var c = text.charCodeAt(i);
    if (c >= 0xD800 && c <= 0xDBFF) {
      var next = i + 1 < text.length ? text.charCodeAt(i + 1) : 0;
      if (next < 0xDC00 || next > 0xDFFF) return false;
      i++;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

function vkBase64FromText(text) {
  if (!vkIsWellFormed(text)) throw new RangeError('text cannot be encoded as UTF-8');
  var bytes = new TextEncoder().encode(text);
  var binary = '';
  for (var i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}

/* --- Calls from the plug-in ------------------------------------------------------------------ */

function SPVFD(paramIdx, value) {
  OnParamChange(paramIdx, value);
}

function SCVFD(ctrlTag, value) {
  window.dispatchEvent(new CustomEvent('ControlChange', { detail: { tag: ctrlTag, value: value } }));
}

// The message tag of a parameter description.
var kMsgTagParameterDescription = -1;

function SCMFD(ctrlTag, msgTag, msgSize, msg) {
  if (msgTag != kMsgTagParameterDescription) return;
  SetupControls();
  var description;
  try {
    description = JSON.parse(vkTextFromBase64(msg));
  } catch (e) {
    console.log('SCMFD: parameter description dropped: ' + e);
    return;
  }
  if (description === null || typeof description !== 'object') return;
  parameters.push(description);
  GetControlByParamId(description.id).forEach(function (control) {
    control.setParamData(description);
  });
}

function SAMFD(msgTag, dataSize, msg) {
  OnArbitraryMessage(msgTag, msg);
}

function SMMFD(statusByte, dataByte1, dataByte2) {
  console.log('Got MIDI message ' + statusByte + ' ' + dataByte1 + ' ' + dataByte2);
}

function SSMFD(offset, size, msg) {
  console.log('Got SysEx message of ' + size + ' bytes at offset ' + offset);
}

// Values from the plug-in are shown, never sent back; a control that the user is dragging keeps
// the user's value.
function OnParamChange(paramIdx, value) {
  GetControlByParamId(paramIdx).forEach(function (control) {
    // Display controls carry no parameter (index -1) and take meter values only.
    if (control.getParamIdx() < 0 || control.isCaptured()) return;
    control.setInformHostOfParamChange(false);
    control.setValue(value);
    control.setInformHostOfParamChange(true);
  });
}

/* --- Messages to the plug-in ----------------------------------------------------------------- */

// Outside the plug-in (a plain browser) there is no IPlugSendMsg and nothing is sent.
function vkSend(message) {
  if (typeof IPlugSendMsg === 'function') IPlugSendMsg(message);
}

function SPVFUI(paramIdx, value) {
  vkSend({ msg: 'SPVFUI', paramIdx: paramIdx, value: value });
}

function SAMFUI(msgTag, ctrlTag = -1, data = 0) {
  var text = String(data);
  console.log(text);
  var encoded;
  try {
    encoded = vkBase64FromText(text);
  } catch (e) {
    console.log('SAMFUI: ' + e);
    return;
  }
  vkSend({ msg: 'SAMFUI', msgTag: msgTag, ctrlTag: ctrlTag, data: encoded });
}

function BPCFUI(paramIdx) {
  vkSend({ msg: 'BPCFUI', paramIdx: paramIdx });
}

function EPCFUI(paramIdx) {
  vkSend({ msg: 'EPCFUI', paramIdx: paramIdx });
}

function SMMFUI(statusByte, dataByte1, dataByte2) {
  vkSend({ msg: 'SMMFUI', statusByte: statusByte, dataByte1: dataByte1, dataByte2: dataByte2 });
}

function SSMFUI(data = 0) {
  vkSend({ msg: 'SSMFUI', data: data });
}

/* --- Registry -------------------------------------------------------------------------------- */

function AddControl(control) {
  controls.push(control);
}

// Numbers and their decimal texts name the same parameter or tag.
function GetControlByParamId(id) {
  return controls.filter(function (control) { return control.getParamIdx() == id; });
}

function GetControlByMessageId(id) {
  return controls.filter(function (control) { return control.getMessageIdx() == id; });
}

function GetControlById(id) {
  for (var i = 0; i < controls.length; i++) {
    if (controls[i].getDomElement() && controls[i].getDomElement().id === id) return controls[i];
  }
  return undefined;
}

function GetParameterInfo(paramIdx) {
  for (var i = 0; i < parameters.length; i++) {
    if (parameters[i].id == paramIdx) return parameters[i];
  }
  return null;
}

// Builds every control once, from the markup's data attributes; ranges and defaults arrive later
// with the plug-in's descriptions.
function SetupControls() {
  if (controls.length > 0) return;

  document.querySelectorAll('[data-messageid]').forEach(function (element) {
    if (element.dataset.controltype === 'vumeter') {
      AddControl(new iNeedleVUMeter({
        id: element.id,
        messageId: element.dataset.messageid,
        ticks: element.dataset.ticks,
        shape: element.dataset.shape,
        redifabove: element.dataset.redifabove,
      }));
    }
  });

  document.querySelectorAll('[data-paramid]').forEach(function (element) {
    var data = element.dataset;
    var paramData = {
      id: data.paramid,
      min: data.min,
      max: data.max,
      default: data.default,
      step: data.step,
      displayType: data.displaytype,
      label: data.label,
    };
    var options = { id: element.id, paramData: paramData };
    var control = null;
    switch (data.controltype) {
      case 'knob':
        options.inputId = element.id + '-val';
        control = new iRotatingKnob(options);
        break;
      case 'switch': control = new iSwitch(options); break;
      case 'draggable-input': control = new iDraggableInput(options); break;
      case 'select': control = new iSelect(options); break;
      case 'radio': control = new iRadio(options); break;
    }
    if (control) AddControl(control);
  });

  window.dispatchEvent(new Event('ControlSetup'));
}
