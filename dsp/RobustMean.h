#pragma once

#include <deque>
#include <span>

// The mean of the values that lie within two standard deviations of the plain
// mean: a few stray durations do not drag the automatic attack and release.
// Returns 0 for no values. Where rounding leaves no spread to measure (all
// values equal, or a variance that comes out at or below zero) the plain mean
// is the answer.
double RobustMean(std::span<const double> values);
double RobustMean(const std::deque<double>& values);
