// Conversions between the units of the device and those the user sees.
#pragma once

// A linear level on the 24-bit full scale (8388608 = 0 dBFS) in dBFS, never
// above 0; a level of 0 gives -infinity.
float LevelToDbfs(float level);
// Bandwidth in octaves of a bell of quality factor q, and its inverse.
double QToBandwidth(double q);
double BandwidthToQ(double octaves);
// Speed of sound in m/s in air at the temperature (degrees Celsius) and
// relative humidity (%), in single precision as the device computes it.
float SpeedOfSound(float temperature, float humidity);
