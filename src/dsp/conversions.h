// Conversions between the units of the device and those the user sees.
#pragma once

// LevelToDbfs lives with the shared utilities so the communication code
// below this library can use it too.
#include "gum/utils.h"

// Bandwidth in octaves of a bell of quality factor q, and its inverse.
double QToBandwidth(double q);
double BandwidthToQ(double octaves);
// Speed of sound in m/s in air at the temperature (degrees Celsius) and
// relative humidity (%), in single precision as the device computes it.
float SpeedOfSound(float temperature, float humidity);
