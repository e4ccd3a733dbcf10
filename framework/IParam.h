#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace iplug {

enum class ParamKind : int { Unset = 0, Toggle = 1, Integer = 2, Choice = 3, Number = 4 };
enum class ParamUnit : int { Percent = 0, Decibels = 4, Custom = 21 };

namespace ParamFlag {
constexpr int NoAutomation = 1;
constexpr int SnapToStep = 2;
constexpr int InvertDisplay = 4;
constexpr int ShowSign = 8;
constexpr int Reserved16 = 16;
}  // namespace ParamFlag

constexpr int kParamTextSize = 32;

// When a value counts as "on". Two rules, deliberately different: every toggle of a plug-in is on
// from the middle of its range up, while the framework's own processing bypass, a host-side
// normalised value, is on only above the middle.
constexpr bool IsToggleOn(double plain) { return plain >= 0.5; }
constexpr bool IsFrameworkBypassOn(double normalised) { return normalised > 0.5; }

struct ValueText {
  double value = 0.0;
  char text[kParamTextSize] = {};
};

class IParam;

// Fills `text` (kParamTextSize bytes) with the display text of a plain value.
using DisplayFunction = std::function<void(double value, char* text)>;

// One host-visible parameter: its range, display rules and the current plain value. The value is
// the only field written after definition, and it is always written by atomic exchange.
class IParam {
 public:
  class Shape {
   public:
    virtual ~Shape() = default;
    virtual Shape* Duplicate() const = 0;
    virtual void Attach(const IParam& param) = 0;
    virtual int DisplayTypeCode() const = 0;
    virtual double NormalisedToPlain(double normalised, const IParam& param) const = 0;
    virtual double PlainToNormalised(double plain, const IParam& param) const = 0;
  };

  class ShapeLinear final : public Shape {
   public:
    Shape* Duplicate() const override { return new ShapeLinear(*this); }
    void Attach(const IParam&) override {}
    int DisplayTypeCode() const override { return 0; }
    double NormalisedToPlain(double normalised, const IParam& param) const override {
      return (param.max - param.min) * normalised + param.min;
    }
    double PlainToNormalised(double plain, const IParam& param) const override {
      return (plain - param.min) / (param.max - param.min);
    }
  };

  IParam();
  ~IParam();
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  void DefineNumber(const char* name, double defaultValue, double min, double max, double step, const char* label = "",
                    int flags = 0, const char* group = "", const Shape& shape = ShapeLinear(),
                    ParamUnit unit = ParamUnit::Custom, DisplayFunction displayFunction = nullptr);
  void DefineToggle(const char* name, bool defaultValue, const char* label = "", int flags = 0, const char* group = "",
                    const char* offText = "off", const char* onText = "on");
  void DefineChoice(const char* name, int defaultIndex, const std::vector<const char*>& items, int flags = 0,
                    const char* group = "");
  void DefineDecibels(const char* name, double defaultValue, double min, double max, double step, int flags = 0,
                      const char* group = "");
  void DefinePercent(const char* name, double defaultValue, double min, double max, int flags = 0,
                     const char* group = "");

  double Value() const { return value.load(std::memory_order_acquire); }
  // Direct store of a plain value (recall, defaults, automatic modes); callers clamp first.
  void Set(double plain) { value.exchange(plain, std::memory_order_acq_rel); }
  bool Bool() const { return IsToggleOn(Value()); }
  int Int() const { return static_cast<int>(Value()); }

  double SnapAndClamp(double v) const;
  void SetFromNormalised(double normalised);
  double NormalisedValue() const;
  double ToNormalised(double plain) const;         // shape only, clamped to [0, 1]
  double FromNormalised(double normalised) const;  // shape, snap, clamp; no store

  // Display text of a value, at most 32 characters.
  std::string ValueToText(double v, bool isNormalised, bool useValueTexts = true) const;
  double TextToValue(const char* text) const;
  // Appends the parameter's description for the editor page, a JSON object whose "id" is `index`.
  void AppendDescriptionJson(std::string& out, int index) const;
  // The label the page shows beside the current value: none when the value has a text of its own.
  const char* LabelForCurrentValue() const;
  const char* NameText() const { return name; }
  const char* GroupText() const { return group; }
  const char* LabelText() const;
  const Shape& GetShape() const { return *shape; }
  int NValueTexts() const { return static_cast<int>(valueTexts.size()); }
  const ValueText& GetValueText(int i) const { return valueTexts[static_cast<size_t>(i)]; }

  ParamKind type = ParamKind::Unset;
  ParamUnit unit = ParamUnit::Custom;
  std::atomic<double> value{0.0};
  double min = 0.0;
  double max = 1.0;
  double step = 1.0;
  double defaultValue = 0.0;
  int displayPrecision = 0;
  int flags = 0;
  char name[kParamTextSize] = {};
  char label[kParamTextSize] = {};
  char group[kParamTextSize] = {};
  std::unique_ptr<Shape> shape;
  DisplayFunction displayFunction;
  std::vector<ValueText> valueTexts;

 private:
  double Snap(double v) const;
  double Clamp(double v) const;
  void AddValueText(double v, const char* text);
};

// Releases a parameter list from the last record to the first.
void DestroyParamList(std::vector<IParam*>& list, bool deleteRecords);

}  // namespace iplug
