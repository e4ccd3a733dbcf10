/* icontrols
 *
 * Control classes. Each control ties one element of the page to a parameter (by index) or to a
 * control tag, keeps the element showing the parameter's normalized value, and sends the user's
 * changes to the plug-in with SPVFUI.
 */

var kDisplayLinear = 0;
var kDisplayLog = 1;
var kDisplayExp = 2;
var kDisplaySquared = 3;
var kDisplaySquareRoot = 4;
var kDisplayCubed = 5;
var kDisplayCubeRoot = 6;

// Attributes of a description become numbers; an absent one counts as 0.
function vkNumber(value) {
  if (value === undefined || value === null || value === '') return 0;
  return Number(value);
}

function vkClamp(value, low, high) {
  return Math.min(high, Math.max(low, value));
}

class iControl {
  constructor(options) {
    options = options || {};
    this._domElement = options.id !== undefined ? document.getElementById(options.id) : null;
    this._paramIdx = -1;
    this._receiveMessage = -1;
    this._minVal = 0;
    this._maxVal = 1;
    this._defaultVal = 0;
    this._value = 0;
    this._step = 10;
    this._displayType = kDisplayLinear;
    this._label = '';
    this._captured = false;
    this._informHostOfParamChange = true;
    this._changeCallback = function () {};
    this._paramData = null;

    if (options.paramData) {
      this._paramIdx = vkNumber(options.paramData.id);
      this.setParamData(options.paramData);
      var start = this.toNormalized(this._defaultVal);
      this._value = isFinite(start) ? vkClamp(start, 0, 1) : 0;
    }
    if (options.messageId !== undefined) this._receiveMessage = vkNumber(options.messageId);
    if (options.value !== undefined) this._value = vkClamp(vkNumber(options.value), 0, 1);

    if (this._domElement) {
      var self = this;
      this._domElement.addEventListener('dblclick', function (e) { self.dblClickHandler(e); });
    }
  }

  getValue() { return this._value; }
  getParamIdx() { return this._paramIdx; }
  getMessageIdx() { return this._receiveMessage; }
  setMessageIdx(tag) { this._receiveMessage = vkNumber(tag); }
  getDomElement() { return this._domElement; }
  setCaptured(flag) { this._captured = !!flag; }
  isCaptured() { return this._captured; }
  setInformHostOfParamChange(flag) { this._informHostOfParamChange = !!flag; }
  setChangeCallback(callback) { this._changeCallback = typeof callback === 'function' ? callback : function () {}; }

  // Takes range, default, step and display type from a description; changes neither the value nor
  // what is shown (the plug-in's values follow the descriptions).
  setParamData(data) {
    this._paramData = data;
    this._minVal = vkNumber(data.min);
    this._maxVal = vkNumber(data.max);
    this._defaultVal = vkNumber(data.default);
    this._step = 1 / vkNumber(data.step);
    this._displayType = vkNumber(data.displayType);
    this._label = data.label === undefined || data.label === null ? '' : String(data.label);
  }

  fromNormalized(v) {
    var min = this._minVal, max = this._maxVal;
    switch (this._displayType) {
      case kDisplayLog: {
        var m = Math.max(min, 0.000001);
        return Math.exp(Math.log(m) + v * Math.log(max / m));
      }
      case kDisplaySquared: return min + Math.pow(v, 0.5) * (max - min);
      case kDisplaySquareRoot: return min + Math.pow(v, 2) * (max - min);
      case kDisplayCubed: return min + Math.pow(v, 0.3) * (max - min);
      case kDisplayCubeRoot: return min + Math.pow(v, 3) * (max - min);
      default: return min + (max - min) * v;
    }
  }

  toNormalized(x) {
    var min = this._minVal, max = this._maxVal;
    switch (this._displayType) {
      case kDisplayLog: {
        var m = Math.max(min, 0.000001);
        return (Math.log(x) - Math.log(m)) / Math.log(max / m);
      }
      case kDisplaySquared: return Math.pow((x - min) / (max - min), 2);
      case kDisplaySquareRoot: return Math.pow((x - min) / (max - min), 0.5);
      case kDisplayCubed: return Math.pow((x - min) / (max - min), 1 / 0.3);
      case kDisplayCubeRoot: return Math.pow((x - min) / (max - min), 1 / 3);
      default: return (x - min) / (max - min);
    }
  }

  // The display value rounded to the step, as text; empty while no usable step is known.
  displayText(v) {
    var rounded = Math.round(this.fromNormalized(v) * this._step) / this._step;
    return isFinite(rounded) ? String(rounded) : '';
  }

  // Stores a normalized value. A change is sent to the plug-in once, from the control on which it
  // began; the other controls of the same parameter follow without sending.
  setValue(v) {
    v = vkClamp(Number(v), 0, 1);
    if (isNaN(v) || v === this._value) return;
    this._value = v;
    if (this._informHostOfParamChange && this._paramIdx >= 0) SPVFUI(this._paramIdx, v);
    this._changeCallback(this.fromNormalized(v));
    if (this._domElement) this._domElement.dispatchEvent(new Event('change'));
    if (this._paramIdx < 0) return;
    var self = this;
    GetControlByParamId(this._paramIdx).forEach(function (other) {
      if (other === self) return;
      var inform = other._informHostOfParamChange;
      other.setInformHostOfParamChange(false);
      other.setValue(v);
      other.setInformHostOfParamChange(inform);
    });
  }

  dblClickHandler() {
    this.setValue(this.toNormalized(this._defaultVal));
  }
}

// Dragged up and down (or sideways): moving up raises the value. Shift makes it four times finer.
class iDraggable extends iControl {
  constructor(options) {
    super(options);
    this._horizontal = !!(options && options.horizontal);
    this._baseGearing = this._horizontal ? 2 : 4;
    this._gearing = this._baseGearing;
    this._startX = 0;
    this._startY = 0;
    this._height = 0;
    this._width = 0;
    if (!this._domElement) return;

    var self = this;
    var element = this._domElement;
    this.measure();
    new MutationObserver(function () { self.measure(); })
      .observe(element, { attributes: true, childList: true, subtree: true });

    document.addEventListener('keydown', function (e) {
      if (e.key === 'Shift') self._gearing = self._baseGearing * 4;
    });
    document.addEventListener('keyup', function (e) {
      if (e.key === 'Shift') self._gearing = self._baseGearing;
    });

    element.addEventListener('mouseenter', function () {
      element.style.cursor = self._horizontal ? 'ew-resize' : 'ns-resize';
    });
    element.addEventListener('mouseleave', function () {
      if (!self._captured) element.style.cursor = 'initial';
    });

    element.addEventListener('mousedown', function (e) {
      if (e.buttons === 1) self.press(e.clientX, e.clientY);
    });
    element.addEventListener('touchstart', function (e) {
      if (e.changedTouches.length > 0) self.press(e.changedTouches[0].clientX, e.changedTouches[0].clientY);
    });
    document.addEventListener('mousemove', function (e) {
      if (!self._captured || e.buttons !== 1) return;
      e.preventDefault();
      self.move(e.clientX, e.clientY);
    });
    document.addEventListener('touchmove', function (e) {
      if (!self._captured || e.changedTouches.length === 0) return;
      self.move(e.changedTouches[0].clientX, e.changedTouches[0].clientY);
    });
    document.addEventListener('mouseup', function () { self.release(); });
    element.addEventListener('touchend', function () { self.release(); });
  }

  setBaseGearing(gearing) {
    this._baseGearing = gearing;
    this._gearing = gearing;
  }

  measure() {
    var box = this._domElement.getBoundingClientRect();
    this._height = box.height;
    this._width = box.width;
  }

  press(x, y) {
    // An element inside a pane that was hidden when the control was built measured zero; measure
    // again so that the first drag after showing it is geared to its real size.
    if (!(this._horizontal ? this._width > 0 : this._height > 0)) this.measure();
    this._startX = x;
    this._startY = y;
    this.setCaptured(true);
    this._domElement.classList.add('captured-control');
  }

  move(x, y) {
    var extent = this._horizontal ? this._width : this._height;
    if (!(extent > 0)) return;
    var delta = this._horizontal
      ? (this._startX - x) / extent * 0.5 / this._gearing
      : (this._startY - y) / extent * 0.5 / this._gearing;
    this.setValue(this._value + delta);
    this._startX = x;
    this._startY = y;
  }

  release() {
    if (!this._captured) return;
    this.setCaptured(false);
    this._domElement.classList.remove('captured-control');
    if (document.activeElement && document.activeElement !== document.body) document.activeElement.blur();
  }
}

// Reads a number box's text as a display value when it loses focus or on Enter; an empty box or
// text that is not a number counts as 0.
function vkAttachNumberEntry(box, control) {
  box.addEventListener('click', function () { box.select(); });
  function commit() {
    var typed = parseFloat(box.value);
    control.enterDisplayValue(isFinite(typed) ? typed : 0);
  }
  box.addEventListener('blur', commit);
  box.addEventListener('keydown', function (e) {
    if (e.keyCode === 13) {
      commit();
      box.blur();
    }
  });
}

class iRotatingKnob extends iDraggable {
  constructor(options) {
    super(options);
    this.setBaseGearing(2);
    this._rotator = this._domElement ? this._domElement.querySelector('.rotator') : null;
    this._input = document.getElementById(options.inputId !== undefined ? options.inputId : options.id + '-val');
    if (this._input) vkAttachNumberEntry(this._input, this);
    this.setValue(this._value);
  }

  enterDisplayValue(x) {
    this.setValue(this.toNormalized(x));
  }

  setValue(v) {
    super.setValue(v);
    this.redraw();
  }

  redraw() {
    var angle = vkClamp(-135 + 270 * this._value, -135, 135);
    if (this._rotator) this._rotator.style.transform = 'rotate(' + angle + 'deg)';
    if (this._input) this._input.value = this.displayText(this._value);
  }
}

class iDraggableInput extends iDraggable {
  constructor(options) {
    super(options);
    if (this._domElement) vkAttachNumberEntry(this._domElement, this);
    this.setValue(this._value);
  }

  enterDisplayValue(x) {
    var element = this._domElement;
    if (element.min !== '' && isFinite(Number(element.min)) && x < Number(element.min)) x = Number(element.min);
    if (element.max !== '' && isFinite(Number(element.max)) && x > Number(element.max)) x = Number(element.max);
    this.setValue(this.toNormalized(x));
  }

  setValue(v) {
    super.setValue(v);
    this.redraw();
  }

  redraw() {
    if (this._domElement) this._domElement.value = this.displayText(this._value);
  }
}

class iSwitch extends iControl {
  constructor(options) {
    super(options);
    var self = this;
    if (this._domElement) {
      this._domElement.addEventListener('click', function () {
        self.setValue(self._value === 0 ? 1 : 0);
        self._domElement.blur();
      });
    }
  }

  setValue(v) {
    super.setValue(v);
    this.redraw();
  }

  redraw() {
    if (this._domElement) this._domElement.checked = this._value === 1;
  }
}

class iSelect extends iControl {
  constructor(options) {
    super(options);
    var self = this;
    if (this._domElement) {
      this._domElement.addEventListener('change', function () {
        self._domElement.blur();
        self.setValue(self.toNormalized(Number(self._domElement.value)));
      });
    }
  }

  // Selecting the option first lets the change event that the base step raises settle the value on
  // the shown option's exact normalized value.
  setValue(v) {
    var clamped = vkClamp(Number(v), 0, 1);
    if (this._domElement && !isNaN(clamped)) {
      var item = String(Math.round(this.fromNormalized(clamped)));
      for (var i = 0; i < this._domElement.options.length; i++) {
        if (this._domElement.options[i].value === item) {
          this._domElement.selectedIndex = i;
          break;
        }
      }
    }
    super.setValue(v);
  }
}

// One object per radio input; all inputs of a group are controls of the same parameter.
class iRadio extends iControl {
  constructor(options) {
    super(options);
    var self = this;
    if (this._domElement) {
      this._domElement.addEventListener('click', function () {
        self._domElement.blur();
        self.setValue(self.toNormalized(Number(self._domElement.value)));
      });
    }
  }

  setValue(v) {
    super.setValue(v);
    this.redraw();
  }

  redraw() {
    if (this._domElement) this._domElement.checked = Number(this._domElement.value) === this.fromNormalized(this._value);
  }
}

// A fader: an element with a handle (class "handle") that moves from the bottom (0) to the top (1).
class iVerticalFader extends iDraggable {
  constructor(options) {
    super(options);
    this._handle = this._domElement ? this._domElement.querySelector('.handle') : null;
    this.setValue(this._value);
  }

  setValue(v) {
    super.setValue(v);
    if (this._handle) this._handle.style.bottom = (this._value * 100) + '%';
  }
}

// Shows a parameter's display value (rounded to the step) and its label as text.
class iText extends iControl {
  setValue(v) {
    super.setValue(v);
    if (this._domElement) {
      var text = this.displayText(this._value);
      this._domElement.textContent = this._label ? text + ' ' + this._label : text;
    }
  }
}

// A bar of segments (the element's children) lit from the first up to the level received, in dB
// between options.min (default -60) and options.max (default 0).
class iSegmentMeter extends iControl {
  constructor(options) {
    super(options);
    this._meterMin = options && options.min !== undefined ? Number(options.min) : -60;
    this._meterMax = options && options.max !== undefined ? Number(options.max) : 0;
  }

  setValue(level) {
    if (!this._domElement) return;
    var fraction = vkClamp((Number(level) - this._meterMin) / (this._meterMax - this._meterMin), 0, 1);
    var segments = this._domElement.children;
    var lit = Math.round(fraction * segments.length);
    for (var i = 0; i < segments.length; i++) segments[i].classList.toggle('active', i < lit);
  }
}

var vkSvgNs = 'http://www.w3.org/2000/svg';

function vkSvg(tag, attributes) {
  var element = document.createElementNS(vkSvgNs, tag);
  for (var name in attributes) element.setAttribute(name, attributes[name]);
  return element;
}

// Needle meter for a level in dB. Only the target level is stored on a new value; once per frame
// the needle glides towards it.
class iNeedleVUMeter extends iControl {
  constructor(options) {
    super(options);
    var ticks = [-20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3];
    if (options.ticks !== undefined && options.ticks !== null && String(options.ticks).trim() !== '') {
      var parsed = String(options.ticks).split(',').map(function (t) { return parseInt(t, 10); })
        .filter(function (t) { return isFinite(t); });
      if (parsed.length > 0) ticks = parsed;
    }
    this._ticks = ticks;
    this._shape = options.shape === 'lin' ? 'lin' : 'log';
    var redAbove = parseInt(options.redifabove, 10);
    this._redAbove = isFinite(redAbove) ? redAbove : 0;
    this._target = 0;
    this._smoothed = 0;
    this._needleGroup = null;
    if (!this._domElement) return;

    var svg = vkSvg('svg', {
      id: this._domElement.id + '-svg',
      viewBox: '0 0 400 220',
      preserveAspectRatio: 'xMidYMid meet',
      fill: 'none',
    });
    var scaleGroup = vkSvg('g', { class: 'scaleGroup', transform: 'translate(60, 50) scale(0.7,1)' });
    for (var i = 0; i < ticks.length; i++) {
      var x = this.levelToX(ticks[i]);
      var alert = ticks[i] > this._redAbove;
      scaleGroup.appendChild(vkSvg('line', {
        x1: x, y1: 10, x2: x, y2: 20,
        stroke: alert ? 'red' : 'black', 'stroke-width': 4, class: alert ? 'tick-alert' : 'tick',
      }));
      var label = vkSvg('text', {
        x: x, y: 50, 'font-family': 'Arial', 'font-size': 22, 'text-anchor': 'middle',
        fill: alert ? 'red' : 'black', class: alert ? 'label-alert' : 'label',
      });
      label.textContent = String(ticks[i]);
      scaleGroup.appendChild(label);
    }
    this._needleGroup = vkSvg('g', { class: 'needleGroup', transform: 'translate(200, 220) scale(-1,-1)' });
    this._needleGroup.appendChild(vkSvg('line', {
      class: 'needleLine', x1: 0, y1: 0, x2: 0, y2: 200, stroke: 'black', 'stroke-width': 4,
    }));
    svg.appendChild(scaleGroup);
    svg.appendChild(this._needleGroup);
    svg.appendChild(vkSvg('circle', { cx: 200, cy: 220, r: 30, fill: 'black' }));
    this._domElement.replaceChildren(svg);

    var self = this;
    function frame() {
      self.step();
      requestAnimationFrame(frame);
    }
    requestAnimationFrame(frame);
  }

  levelToX(level) {
    if (this._shape === 'lin') return (3 * level + 1) * 400 / 64;
    return Math.pow(1.055, 2.1 * level) * 400 / 1.5;
  }

  needleAngle(level) {
    var low = this._ticks[0], high = this._ticks[this._ticks.length - 1];
    var limited = vkClamp(level, Math.min(low, high), Math.max(low, high));
    return Math.atan((this.levelToX(limited) - 200) / 220) * 180 / Math.PI;
  }

  // One animation frame: two smoothing passes tuned for 60 frames per second.
  step() {
    var a = Math.pow(0.001, 1 / (0.3 * 60));
    this._smoothed = a * (this._smoothed - this._target) + this._target;
    this._smoothed = a * (this._smoothed - this._target) + this._target;
    this._needleGroup.setAttribute('transform',
      'translate(200, 220) scale(-1,-1) rotate(' + this.needleAngle(this._smoothed) + ')');
  }

  setValue(level) {
    var target = Number(level);
    if (isFinite(target)) this._target = target;
  }
}
