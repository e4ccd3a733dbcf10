/*
 * Turns a level into a gain in decibels, with separate threshold and knee settings for levels
 * below zero and for the rest, and one shared ratio. The setters keep each knee's bounds in step
 * with its threshold and width. MakeBranch packs one side into a Branch, BranchDb evaluates it,
 * and Gain makes the result linear.
 */
#include "dsp/SoftKneeCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "dsp/Decibels.h"
#include "dsp/FastDecibels.h"

namespace {

SoftKneeCurve::Branch MakeBranch(double threshold, double kneeLow, double kneeHigh, double knee, double slope) {
  const bool kneeOn = knee > 0.0;
  // A knee of 0 or less gets a kneeHigh of -infinity, so BranchDb's knee test never passes.
  return {threshold, kneeLow, kneeOn ? kneeHigh : -std::numeric_limits<double>::infinity(),
          kneeOn ? 0.5 * slope / knee : 0.0, slope};
}

}  // namespace

void SoftKneeCurve::SetRatio(double r) {
  ratio = r;
  // A ratio of 4 gives a slope of 0.75, and a ratio of 1 gives 0.
  slope = 1.0 - 1.0 / r;
}

void SoftKneeCurve::SetPositiveThreshold(double dB) {
  positiveThreshold = dB;
  positiveKneeLow = dB - positiveKnee * 0.5;
  positiveKneeHigh = dB + positiveKnee * 0.5;
}

void SoftKneeCurve::SetNegativeThreshold(double dB) {
  negativeThreshold = dB;
  negativeKneeLow = dB - negativeKnee * 0.5;
  negativeKneeHigh = dB + negativeKnee * 0.5;
}

void SoftKneeCurve::SetPositiveKnee(double dB) {
  positiveKnee = dB;
  positiveKneeLow = positiveThreshold - dB * 0.5;
  positiveKneeHigh = positiveThreshold + dB * 0.5;
}

void SoftKneeCurve::SetNegativeKnee(double dB) {
  negativeKnee = dB;
  negativeKneeLow = negativeThreshold - dB * 0.5;
  negativeKneeHigh = negativeThreshold + dB * 0.5;
}

SoftKneeCurve::Branch SoftKneeCurve::PositiveBranch() const {
  return MakeBranch(positiveThreshold, positiveKneeLow, positiveKneeHigh, positiveKnee, slope);
}

SoftKneeCurve::Branch SoftKneeCurve::NegativeBranch() const {
  return MakeBranch(negativeThreshold, negativeKneeLow, negativeKneeHigh, negativeKnee, slope);
}

double SoftKneeCurve::BranchDb(const Branch& b, double levelDb) {
  // Both bounds strict: a level exactly at kneeLow is below the knee, one
  // exactly at kneeHigh takes the straight rule, which meets the knee there.
  if (levelDb < b.kneeHigh && levelDb > b.kneeLow) return (b.kneeLow - levelDb) * ((levelDb - b.kneeLow) * b.kneeScale);
  // A ratio below 1 makes the slope negative; min then holds the gain at 0 dB.
  if (levelDb > b.threshold) return std::min((b.threshold - levelDb) * b.slope, 0.0);
  return 0.0;
}

double SoftKneeCurve::GainDb(double level) const {
  // NaN is not below 0, so it takes the positive set like every other level.
  const Branch b = level < 0.0 ? NegativeBranch() : PositiveBranch();
  return BranchDb(b, FastDecibels(level));
}

double SoftKneeCurve::Gain(double level) const { return std::exp(GainDb(level) * kDbToNeper); }
