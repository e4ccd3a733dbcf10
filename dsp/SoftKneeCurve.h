#pragma once

// Static gain computer in decibels with a quadratic soft knee. Levels >= 0 use
// the positive branch set, levels < 0 the negative one. The thresholds are
// compared with FastDecibels of the level.
class SoftKneeCurve {
 public:
  // One branch set in the form the per-sample code evaluates: the knee's
  // division is done here, once, and a knee that is not wider than 0 is
  // switched off through an unreachable upper bound.
  struct Branch {
    double threshold;
    double kneeLow;
    double kneeHigh;   // -infinity when the knee is off
    double kneeScale;  // 0.5 * slope / knee width
    double slope;
  };

  void SetRatio(double r);
  void SetPositiveThreshold(double dB);
  void SetNegativeThreshold(double dB);
  void SetPositiveKnee(double dB);
  void SetNegativeKnee(double dB);

  // Linear gain for a level.
  double Gain(double level) const;
  // The same in decibels (0 or below for ratios of at least 1).
  double GainDb(double level) const;

  Branch PositiveBranch() const;
  Branch NegativeBranch() const;
  // The curve for a level already in fast decibels.
  static double BranchDb(const Branch& b, double levelDb);

  double GetRatio() const { return ratio; }
  // 1 - 1/ratio: the share of the decibels above the threshold that is taken off.
  double GetSlope() const { return slope; }
  double GetPositiveThreshold() const { return positiveThreshold; }
  double GetNegativeThreshold() const { return negativeThreshold; }
  double GetPositiveKnee() const { return positiveKnee; }
  double GetNegativeKnee() const { return negativeKnee; }
  double GetPositiveKneeLow() const { return positiveKneeLow; }
  double GetPositiveKneeHigh() const { return positiveKneeHigh; }
  double GetNegativeKneeLow() const { return negativeKneeLow; }
  double GetNegativeKneeHigh() const { return negativeKneeHigh; }

 private:
  // Each knee bound equals its branch's threshold minus/plus half the
  // branch's knee width after every setter.
  double positiveThreshold = 0.0;
  double negativeThreshold = 0.0;
  double positiveKneeLow = -3.0;
  double positiveKneeHigh = 3.0;
  double negativeKneeLow = -3.0;
  double negativeKneeHigh = 3.0;
  double positiveKnee = 6.0;
  double negativeKnee = 6.0;
  double ratio = 1.0;
  double slope = 1.0;
};
