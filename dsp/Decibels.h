#pragma once

#include <cmath>

// Decibels and linear gain, as every part of the plug-in converts them: ln(10)/20 and its inverse,
// to the digits the plug-in has always used.
inline constexpr double kDbToNeper = 0.1151292546497;
inline constexpr double kNeperToDb = 8.685889638065037;

inline double DbToGain(double db) { return std::exp(db * kDbToNeper); }
// The magnitude's level: a negative gain reads as its absolute value, 0 as minus infinity.
inline double GainToDb(double gain) { return kNeperToDb * std::log(std::fabs(gain)); }
