/*
 * Defines a parameter's range, kind, texts and shape, and converts its values between plain,
 * normalised and display text. DefineToggle and DefineChoice set their kind first and then call
 * DefineNumber, which keeps a kind already set, and only afterwards add their value texts.
 * Normalised values pass through the owned Shape, then snapping and clamping. Text output tries
 * the display function, then a value text matching exactly, then printf at a precision derived
 * from the step. AppendDescriptionJson writes the same fields for the editor page.
 */
#include "framework/IParam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "framework/Printf.h"

namespace iplug {

namespace {

// A null source gives an empty field, and snprintf always leaves a terminator.
void CopyText(char (&dst)[kParamTextSize], const char* src) {
  // Texts longer than the field are cut rather than overrunning it.
  std::snprintf(dst, kParamTextSize, "%s", src ? src : "");
}

// A value text may fill all 32 bytes without a terminator.
std::string_view FieldText(const char (&field)[kParamTextSize]) { return {field, strnlen(field, kParamTextSize)}; }

}  // namespace

// A linear shape from construction, so conversions have a shape before any Define call.
IParam::IParam() : shape(std::make_unique<ShapeLinear>()) {}
IParam::~IParam() = default;

void IParam::DefineNumber(const char* nameIn, double defaultIn, double minIn, double maxIn, double stepIn,
                          const char* labelIn, int flagsIn, const char* groupIn, const Shape& shapeIn, ParamUnit unitIn,
                          DisplayFunction displayIn) {
  // Only an unset kind is replaced, so the Toggle or Choice kind chosen by a wrapper survives this
  // call.
  if (type == ParamKind::Unset) type = ParamKind::Number;
  CopyText(name, nameIn);
  CopyText(label, labelIn);
  CopyText(group, groupIn);
  min = minIn;
  // With min 0, max 0 and step 1, max becomes 1, so a positive step keeps max - min, the linear
  // shape's divisor, above zero.
  max = std::max(maxIn, minIn + stepIn);
  step = stepIn;
  defaultValue = defaultIn;
  unit = unitIn;
  flags = flagsIn;
  displayFunction = std::move(displayIn);
  // Runs after flags are stored, so the default is snapped only when SnapToStep is set.
  Set(SnapAndClamp(defaultIn));

  // Precision is the number of decimals in step: step 0.5 becomes 5, a whole number, at k = 1,
  // giving 1; step 1 gives 0; no whole number within five decimals leaves 6.
  displayPrecision = 6;
  double scaled = step;
  for (int k = 0; k <= 5; ++k) {
    if (scaled == std::floor(scaled)) {
      displayPrecision = k;
      break;
    }
    scaled *= 10.0;
  }

  // The shape is a copy owned here, and Attach runs after min and max are final.
  shape.reset(shapeIn.Duplicate());
  shape->Attach(*this);
}

void IParam::DefineToggle(const char* nameIn, bool defaultIn, const char* labelIn, int flagsIn, const char* groupIn,
                          const char* offText, const char* onText) {
  if (type == ParamKind::Unset) type = ParamKind::Toggle;
  // Range 0 to 1 with step 1, so the value texts at 0 and 1 cover every snapped value.
  DefineNumber(nameIn, defaultIn ? 1.0 : 0.0, 0.0, 1.0, 1.0, labelIn, flagsIn | ParamFlag::SnapToStep, groupIn,
               ShapeLinear(), ParamUnit::Custom, nullptr);
  AddValueText(0.0, offText);
  AddValueText(1.0, onText);
}

void IParam::DefineChoice(const char* nameIn, int defaultIndex, const std::vector<const char*>& items, int flagsIn,
                          const char* groupIn) {
  if (type == ParamKind::Unset) type = ParamKind::Choice;
  const double n = static_cast<double>(items.size());
  // One item gives max 0, which the step floor in DefineNumber raises to 1.
  DefineNumber(nameIn, defaultIndex, 0.0, n - 1.0, 1.0, "", flagsIn | ParamFlag::SnapToStep, groupIn, ShapeLinear(),
               ParamUnit::Custom, nullptr);
  for (size_t i = 0; i < items.size(); ++i) AddValueText(static_cast<double>(i), items[i]);
}

void IParam::DefineDecibels(const char* nameIn, double defaultIn, double minIn, double maxIn, double stepIn,
                            int flagsIn, const char* groupIn) {
  DefineNumber(nameIn, defaultIn, minIn, maxIn, stepIn, "dB", flagsIn, groupIn, ShapeLinear(), ParamUnit::Decibels,
               nullptr);
}

void IParam::DefinePercent(const char* nameIn, double defaultIn, double minIn, double maxIn, int flagsIn,
                           const char* groupIn) {
  DefineNumber(nameIn, defaultIn, minIn, maxIn, 1.0, "%", flagsIn, groupIn, ShapeLinear(), ParamUnit::Percent, nullptr);
}

void IParam::AddValueText(double v, const char* text) {
  ValueText entry;
  entry.value = v;
  CopyText(entry.text, text);
  valueTexts.push_back(entry);
}

double IParam::Snap(double v) const {
  // Rounds to a multiple of step counted from zero, not from min: step 0.5 turns 1.3 into 1.5.
  if (flags & ParamFlag::SnapToStep) v = std::round(v / step) * step;
  return v;
}

double IParam::Clamp(double v) const {
  if (v < min) v = min;
  if (v > max) v = max;
  return v;
}

double IParam::SnapAndClamp(double v) const { return Clamp(Snap(v)); }

double IParam::FromNormalised(double normalised) const {
  double plain = shape->NormalisedToPlain(normalised, *this);
  // Snapping again after the clamp keeps a value clamped to an off-grid min or max on the grid,
  // and the last clamp keeps that snap inside the range.
  if (flags & ParamFlag::SnapToStep) plain = Snap(Clamp(Snap(plain)));
  return Clamp(plain);
}

void IParam::SetFromNormalised(double normalised) { Set(FromNormalised(normalised)); }

double IParam::ToNormalised(double plain) const {
  const double n = shape->PlainToNormalised(plain, *this);
  return n < 0.0 ? 0.0 : (n > 1.0 ? 1.0 : n);
}

// The stored value is snapped and clamped first, so a raw Set outside the range still gives a
// value in [0, 1].
double IParam::NormalisedValue() const { return ToNormalised(SnapAndClamp(Value())); }

std::string IParam::ValueToText(double v, bool isNormalised, bool useValueTexts) const {
  double plain = v;
  if (isNormalised) plain = Clamp(Snap(shape->NormalisedToPlain(v, *this)));

  if (displayFunction) {
    // One spare byte plus the forced terminator keep a display function that fills all 32 bytes
    // from leaving the string unterminated.
    char buffer[kParamTextSize + 1] = {};
    displayFunction(plain, buffer);
    buffer[kParamTextSize] = '\0';
    return buffer;
  }

  if (useValueTexts) {
    for (const ValueText& entry : valueTexts) {
      // Equality is exact; a matching entry with empty text stops the search and falls through to
      // the number.
      if (entry.value == plain) {
        const std::string_view text = FieldText(entry.text);
        if (!text.empty()) return std::string(text);
        break;
      }
    }
  }

  double x = (flags & ParamFlag::InvertDisplay) ? -plain : plain;
  // The comparison also holds for -0.0, and assigning 0.0 replaces it.
  if (x == 0.0) x = 0.0;  // never show "-0"

  char buffer[64];
  if (displayPrecision == 0) {
    // The int cast truncates toward zero: 2.7 shows as "2".
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(x));
  } else if ((flags & ParamFlag::ShowSign) && x != 0.0) {
    char format[16];
    // Builds a format such as "%+.2f" for precision 2.
    std::snprintf(format, sizeof format, "%%+.%df", displayPrecision);
    std::snprintf(buffer, sizeof buffer, format, x);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.*f", displayPrecision, x);
  }
  std::string text(buffer);
  if (text.size() > kParamTextSize) text.resize(kParamTextSize);
  return text;
}

double IParam::TextToValue(const char* text) const {
  if (!text) text = "";
  for (const ValueText& entry : valueTexts) {
    if (FieldText(entry.text) == std::string_view(text)) return entry.value;
  }
  // Text matching no value text gives 0 for toggles and choices rather than parsing a number.
  if (type == ParamKind::Toggle || type == ParamKind::Choice) return 0.0;
  double v = std::atof(text);
  // Undoes the negation ValueToText applied for InvertDisplay.
  if (flags & ParamFlag::InvertDisplay) v = -v;
  return SnapAndClamp(v);
}

const char* IParam::LabelText() const {
  const double whole = std::trunc(Value());
  for (const ValueText& entry : valueTexts) {
    if (entry.value == whole && entry.text[0] != '\0') return "";
  }
  return label;
}

// Deletes records back to front only when asked; either way the list ends empty.
void DestroyParamList(std::vector<IParam*>& list, bool deleteRecords) {
  if (deleteRecords) {
    while (!list.empty()) {
      delete list.back();
      list.pop_back();
    }
  }
  list.clear();
}

const char* IParam::LabelForCurrentValue() const {
  const double truncated = std::trunc(Value());
  // The first entry with the truncated value decides: empty text gives the label.
  for (const ValueText& entry : valueTexts)
    if (entry.value == truncated) return entry.text[0] != 0 ? "" : label;
  return label;
}

void IParam::AppendDescriptionJson(std::string& out, int index) const {
  // Written piece by piece in a fixed format the page reads; names and labels are the plug-in's own
  // and hold nothing that needs escaping. Each piece has a size limit, as any printf into the text.
  constexpr size_t kPieceLimit = 8192;
  // The numbers are the page's to read: written as in the C locale, whatever the host's locale.
  auto piece = [&](const char* format, auto... values) {
    std::string text;
    AppendPrintf(text, format, values...);
    // Text beyond kPieceLimit is dropped.
    out.append(text, 0, std::min(text.size(), kPieceLimit));
  };
  piece("%s", "{");
  piece("\"id\":%i, ", index);
  piece("\"name\":\"%s\", ", std::string(FieldText(name)).c_str());
  const char* typeName = nullptr;
  switch (type) {
    case ParamKind::Toggle:
      typeName = "bool";
      break;
    case ParamKind::Integer:
      typeName = "int";
      break;
    case ParamKind::Choice:
      typeName = "enum";
      break;
    case ParamKind::Number:
      typeName = "float";
      break;
    case ParamKind::Unset:
      break;
  }
  // An Unset kind writes no "type" key.
  if (typeName) piece("\"type\":\"%s\", ", typeName);
  piece("\"min\":%f, ", min);
  piece("\"max\":%f, ", max);
  piece("\"default\":%f, ", defaultValue);
  piece("\"step\":%f, ", step);
  piece("%s", "\"rate\":\"control\",");
  piece("\"displayType\":%i,", shape->DisplayTypeCode());
  // A pointer comparison: the label pointer means the value has no text of its own, anything else
  // gives an empty label.
  const std::string labelText = LabelForCurrentValue() == label ? std::string(FieldText(label)) : std::string();
  piece("\"label\":\"%s\"", labelText.c_str());
  piece("%s", "}");
}

}  // namespace iplug
