// The rules every writer of an output's FIR filter follows (the crossover
// page's FIR row and the coefficient dialog):
//
// - The tap rule: FIR filters exist only up to 96 kHz, and the taps of all
//   FIR filters switched on in one amplifier may not pass the limit of its
//   sample rate (8192 at 44.1 and 48 kHz, 4096 at 88.2 kHz, 3584 at 96 kHz).
//   It judges the output whose FIR element is given (device and output taken
//   from that path, `$` variables resolved when the check runs), counting
//   its new taps and those of the amplifier's other outputs that are on.
//   A refusal shows its reason in a warning box; 0 taps are refused without
//   a message.
// - The label rule: a coefficient file gives the FIR filter its "Label":
//   the file's name without folder and extension, every character outside
//   the label characters replaced by "_", trailing blanks removed, at most 32
//   characters.
//
// GUI thread only.
#pragma once

#include <wx/string.h>

#include "gum/path.h"

namespace gum {
class Proxy;
}

// A FIR label holds the label characters, at most this many.
constexpr std::size_t kFirLabelLength = 32;

// The tap limit of a sample-rate index; 0 where FIR filters do not exist.
unsigned FirTapLimit(int sampleRateIndex);

// Whether `taps` may be switched on at the FIR element `firElement`
// ("/Global/Project/Devices/<device>/Audio/Outputs/<output>/FIR filter"),
// reading at the level of `caller`. Shows the reason of a refusal (but for 0
// taps) in a warning box.
bool CheckFirTaps(const gum::Proxy& caller, const gum::Path& firElement, unsigned taps);
// The taps switched on at the other outputs of that element's amplifier.
unsigned CountOtherOutputTaps(const gum::Proxy& caller, const gum::Path& firElement);

// The FIR element of the selected output, with its variables
// ("$SELECTED_DEVICE", "$SELECTED_CHN_OUT").
const gum::Path& SelectedFirElement();
// A path with every component's variable replaced by its current value.
gum::Path ResolvedPath(const gum::Path& path);

// The label a coefficient file gives (see above).
wxString FirLabelFromFile(const wxString& path);
