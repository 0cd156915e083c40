// Registration of the device-model templates in the object model's template
// registry, so that creating an element of one of these extended types
// returns the complete prefabricated subtree.
#pragma once

namespace model {

// Registers "Network adapter", "GEQ", "PEQ", "X-over", "Compressor",
// "Limiter", "FIR filter" and the six model names ("Sorvani-K² 26",
// "Sorvani-K² 48", "Sorvani-K³ 48", "Sorvani-T³ 10", "Pellan W44",
// "Sorvani-M²"), in that order. An entry already present is kept, so a
// second call changes nothing.
//
// The program calls this once at start-up, before the first device is
// created (the registry outlives gum::Init and gum::Shutdown, so the order
// with gum::Init does not matter). Nothing registers the templates behind
// the caller's back: until this has run, creating an element of one of
// these extended types fails (gum::Tree::CreateElement).
void RegisterTemplates();

}  // namespace model
