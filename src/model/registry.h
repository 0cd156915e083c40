// Registration of the device-model templates in the object model's template
// registry, so that creating an element of one of these extended types
// returns the complete prefabricated subtree.
#pragma once

namespace model {

// Registers "Network adapter", "GEQ", "PEQ", "X-over", "Compressor",
// "Limiter", "FIR filter" and the six model names ("Sorvani-K² 26",
// "Sorvani-K² 48", "Sorvani-K³ 48", "Sorvani-T³ 10", "Pellan W44",
// "Sorvani-M²"), in that order. An entry already present is kept.
void RegisterTemplates();

// Makes every object tree register these templates when it is built (and
// the current one at once). Idempotent. Any unit that uses the name
// constants of model/names.h has done this during static start-up.
void InstallTemplates();

} // namespace model
