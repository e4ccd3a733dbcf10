#pragma once
// Host-side parameter objects of an effect: what a host automates, shows and stores.
//
// Hosts know a parameter only by its identifier text and its normalised value (0 to 1); plain
// values, units and ranges stay with the plug-in, which fills in a display hook for the texts.
// Values are read and written from the host's threads and the plug-in's at once, so each value
// is a single atomic double.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/aax/AAXTypes.h"

enum AAX_EParameterType : std::int32_t {
  // Any value from 0 to 1; the step count only tells a control surface how finely to move.
  AAX_eParameterType_Continuous = 0,
  // Only the step positions k / (steps - 1) exist; other values are moved to the nearest one.
  AAX_eParameterType_Discrete = 1,
};

// Turns a normalised value into the text a host shows for it.
class AAX_IParameterDisplay {
 public:
  virtual ~AAX_IParameterDisplay() = default;
  // False when there is no text for the value; text is then left alone.
  virtual bool ValueToText(double normalizedValue, std::string* text) const = 0;
  // The value a text a user typed into the host's field stands for; false (value left alone) when
  // it stands for none. Hosts without typed entry never ask.
  virtual bool TextToValue(const std::string& /*text*/, double* /*normalizedValue*/) const { return false; }
};

// One text per step, the first for 0 and the last for 1: on/off and list parameters.
class AAX_CTextListDisplay final : public AAX_IParameterDisplay {
 public:
  explicit AAX_CTextListDisplay(std::vector<std::string> texts);
  bool ValueToText(double normalizedValue, std::string* text) const override;
  // Exactly one of the texts: its step.
  bool TextToValue(const std::string& text, double* normalizedValue) const override;
  const std::vector<std::string>& Texts() const { return texts; }

 private:
  std::vector<std::string> texts;
};

// What storing a value did.
enum class AAX_ESetOutcome {
  Changed,
  // The value (after clamping and snapping) was already there.
  Unchanged,
  // Not a number: it names no position, so nothing was stored.
  Refused,
};

class AAX_CParameter {
 public:
  // The default is clamped (and snapped for a discrete parameter) like any value, and is the
  // first value. A discrete parameter has at least two steps, a continuous one at least one.
  AAX_CParameter(std::string identifier, std::string name, double defaultNormalizedValue, std::int32_t numberOfSteps,
                 AAX_EParameterType type, bool automatable, std::unique_ptr<AAX_IParameterDisplay> display);

  AAX_CParameter(const AAX_CParameter&) = delete;
  AAX_CParameter& operator=(const AAX_CParameter&) = delete;

  const std::string& Identifier() const { return identifier; }
  const std::string& Name() const { return name; }
  AAX_EParameterType Type() const { return type; }
  std::int32_t NumberOfSteps() const { return numberOfSteps; }
  bool IsAutomatable() const { return automatable; }
  double NormalizedDefaultValue() const { return defaultValue; }
  double NormalizedValue() const { return value.load(std::memory_order_relaxed); }

  // Clamps into [0, 1] and, for a discrete parameter, moves to the nearest step (halves up);
  // refuses NaN. Safe to call from any thread.
  AAX_ESetOutcome SetNormalizedValue(double normalizedValue);

  // The value as the stored one would be: clamped and snapped; NaN stays NaN.
  double Conform(double normalizedValue) const;

  // The display hook's text for a value, or false when there is no hook or no text.
  bool ValueToText(double normalizedValue, std::string* text) const;
  // The display hook's value for a text, conformed like a stored value; false when there is no hook
  // or the text stands for no value.
  bool TextToValue(const std::string& text, double* normalizedValue) const;
  const AAX_IParameterDisplay* Display() const { return display.get(); }

 private:
  std::string identifier;
  std::string name;
  AAX_EParameterType type;
  std::int32_t numberOfSteps;
  bool automatable;
  double defaultValue;
  std::unique_ptr<AAX_IParameterDisplay> display;
  std::atomic<double> value;
};

// An effect's parameters in the order the host lists them, found by index or identifier.
// Parameters are added while the effect initialises, before any other thread looks; after that
// the list is fixed and only the values change.
class AAX_CParameterManager {
 public:
  // Null: AAX_ERROR_NULL_OBJECT. An identifier already in the list: AAX_ERROR_INVALID_PARAMETER_ID,
  // and the parameter is dropped.
  AAX_Result AddParameter(std::unique_ptr<AAX_CParameter> parameter);

  std::int32_t NumParameters() const { return static_cast<std::int32_t>(parameters.size()); }
  // Null outside the list or for an unknown (or null) identifier.
  AAX_CParameter* GetParameter(std::int32_t index);
  const AAX_CParameter* GetParameter(std::int32_t index) const;
  AAX_CParameter* GetParameter(AAX_CParamID identifier);
  const AAX_CParameter* GetParameter(AAX_CParamID identifier) const;
  // -1 for an unknown (or null) identifier.
  std::int32_t GetParameterIndex(AAX_CParamID identifier) const;

  // Set-by-identifier. AAX_ERROR_INVALID_PARAMETER_ID for an identifier not in the list; else
  // AAX_SUCCESS, with what storing did in outcome (when given).
  AAX_Result SetNormalizedValue(AAX_CParamID identifier, double normalizedValue, AAX_ESetOutcome* outcome = nullptr);

 private:
  std::vector<std::unique_ptr<AAX_CParameter>> parameters;
};

// The bypass every effect has: the host's own switch that lets audio pass the effect untouched.
inline constexpr const char* AAX_cMasterBypassID = "MasterBypassID";
inline constexpr const char* AAX_cMasterBypassName = "Master Bypass";
// The texts hosts show for the switch's two positions; off reads "bypass", not "off".
inline constexpr const char* AAX_cMasterBypassOffText = "bypass";
inline constexpr const char* AAX_cMasterBypassOnText = "on";

// Discrete, two steps, default off (0), automatable, with the two texts above.
std::unique_ptr<AAX_CParameter> AAX_CreateMasterBypassParameter();
