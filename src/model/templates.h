// Element templates of the device model: equalisers, crossover, FIR filter,
// dynamics, network adapter and preset slot, with the constant tables that
// the equaliser and crossover panes share.
//
// Every builder returns a new, detached subtree; the caller inserts it.
#pragma once

#include "gum/element.h"

#include <memory>
#include <cstddef>
#include <wx/string.h>

// Band labels of the 30-band graphic equaliser, band 1 first (entry n - 1
// labels band n). UTF-8 texts.
constexpr std::size_t kGeqBandCount = 30;
extern const char* const GeqBandLabels[kGeqBandCount];

// Filter type names of a parametric band; the index is the filter type
// number. UTF-8 texts (two contain the degree sign).
constexpr std::size_t kPeqFilterTypeCount = 16;
extern const char* const PeqFilterTypeNames[kPeqFilterTypeCount];

// Default frequency of each parametric band in Hz, band 1 first.
constexpr std::size_t kPeqBandCount = 12;
extern const float PeqDefaultFrequencies[kPeqBandCount];

// Crossover filter type names; the index is the crossover type number.
constexpr std::size_t kXoverFilterTypeCount = 19;
extern const char* const XoverFilterTypeNames[kXoverFilterTypeCount];

// The label of band n (1-based) and its default frequency; an out-of-range
// band gives the empty text and 0 rather than reading past the table.
wxString GeqBandLabel(unsigned band);
float PeqDefaultFrequency(unsigned band);

// Builders registered under their extended type.
std::shared_ptr<gum::Element> BuildGeqTemplate(const wxString& name);
std::shared_ptr<gum::Element> BuildPeqTemplate(const wxString& name);
std::shared_ptr<gum::Element> BuildXoverTemplate(const wxString& name);
std::shared_ptr<gum::Element> BuildFirFilterTemplate(const wxString& name);
std::shared_ptr<gum::Element> BuildCompressorTemplate(const wxString& name);
std::shared_ptr<gum::Element> BuildLimiterTemplate(const wxString& name);
std::shared_ptr<gum::Element> BuildNetworkAdapterTemplate(const wxString& name);

// A stored preset slot; allowModifyErase is the value and default of its
// "Modify" and "Erase" flags. Not registered: the device builder calls it.
std::shared_ptr<gum::Element> BuildPresetTemplate(const wxString& name, bool allowModifyErase);
