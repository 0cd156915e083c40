/*
 * Decides whether an output may switch on a FIR filter of a given length, and builds the paths and
 * the label used around that decision. CheckFirTaps derives the device from the element path,
 * turns its sample-rate index into a limit, and compares that with the new taps plus those
 * CountOtherOutputTaps finds. Reads go through ReadAt at the caller's level; nothing here writes
 * to the tree.
 */
#include "gui/filters/firrules.h"

#include <wx/filename.h>

#include "gum/guarded.h"
#include "gum/name.h"
#include "gum/property.h"
#include "gum/proxy.h"
#include "gum/tree.h"
#include "gum/utils.h"
#include "model/device_path.h"
#include "model/names.h"
#include "widgets/messagebox.h"
#include "widgets/textrule.h"

namespace {


// Same index order as the limits in FirTapLimit; CheckFirTaps clamps its index to 0..5 before
// looking up a text.
const wxString kRateTexts[] = {"44.1 kHz", "48 kHz", "88.2 kHz", "96 kHz", "176.4 kHz", "192 kHz"};

template <typename T>
bool ReadAt(const gum::Proxy& caller, const gum::Path& path, T& value)
{
    return gum::GuardedGet<T>(gum::Tree::Get(), caller.GetLevel(), path, &gum::Property::GetValue, value);
}

// The device element of a FIR element path
// (".../Devices/<device>/Audio/Outputs/<output>/FIR filter"), resolved, or
// the root.
gum::Path DeviceOf(const gum::Path& firElement)
{
    const model::DevicePath fir(firElement);
    if (gum::IsEmptyName(fir.Element()))
        return gum::Path();
    return ResolvedPath(fir.NodePath());
}

}  // namespace

unsigned FirTapLimit(int index)
{
    static const unsigned limits[] = {8192, 8192, 4096, 3584, 0, 0};
    return index >= 0 && index < 6 ? limits[index] : 0;
}

const gum::Path& SelectedFirElement()
{
    static const gum::Path path = model::DevicePath::SelectedOutput(kNameFirFilter);
    return path;
}

gum::Path ResolvedPath(const gum::Path& path)
{
    gum::Path resolved;
    for (std::size_t i = 0; i < path.Size(); ++i)
        resolved.Append(gum::ResolveName(path.GetComponent(i)));
    resolved.SetProperty(path.GetProperty());
    return resolved;
}

unsigned CountOtherOutputTaps(const gum::Proxy& caller, const gum::Path& firElement)
{
    const gum::Path device = DeviceOf(firElement);
    if (device.IsRoot())
        return 0;
    // Resolved because the loop compares it with literal names such as "Out 3"; an unresolved
    // variable would not match, and the output's present taps would be counted beside its new
    // ones.
    const gum::PathName own = gum::ResolveName(model::DevicePath(firElement).Channel());
    unsigned total = 0;
    for (int i = 1; i <= 8; ++i) {
        const gum::PathName name = gum::Intern(wxString::Format("Out %i", i));
        if (gum::NamesEqual(name, own))
            continue;
        const gum::Path element = model::DevicePath::MakeElement(model::DevicePath(device).Device(),
                                                                 kNameOutputs, name, kNameFirFilter);
        bool enable = false;
        // An "Enable" that cannot be read counts as off.
        if (!ReadAt(caller, element.WithProperty(gum::Intern("Enable")), enable) || !enable)
            continue;
        gum::FloatVector coefficients;
        if (ReadAt(caller, element.WithProperty(gum::Intern("Coefficients")), coefficients))
            total += unsigned(coefficients.size());
    }
    return total;
}

bool CheckFirTaps(const gum::Proxy& caller, const gum::Path& firElement, unsigned taps)
{
    if (taps == 0)
        return false;
    // 5 is a rate without FIR filters, so a rate that cannot be read ends in a refusal. A root
    // device leaves only the two components appended here, which the size test catches before the
    // read.
    int32_t index = 5;
    gum::Path rate = DeviceOf(firElement);
    rate.Append(gum::Intern("Settings"));
    rate.Append(gum::Intern("Audio Sync"));
    rate.SetProperty(gum::Intern("Sample rate"));
    if (rate.Size() < 3 || !ReadAt(caller, rate, index))
        index = 5;
    if (index < 0)
        index = 0;
    if (index > 5)
        index = 5;
    if (index > 3) {
        ShowMessageBox("Sorry FIR filter can't be enabled\nFIR filters are not available at " +
                           kRateTexts[index],
                       "FIR filtering not available", wxOK | wxICON_WARNING, nullptr);
        return false;
    }
    const unsigned limit = FirTapLimit(index);
    // Reaching the limit is allowed: at 48 kHz, 4096 new taps beside 4096 on another output make
    // 8192 and pass; 4097 are refused.
    const unsigned total = taps + CountOtherOutputTaps(caller, firElement);
    if (total > limit) {
        ShowMessageBox(
            wxString::Format("Sorry FIR filter can't be enabled\nA maximum of %u taps are allowed at %s",
                             limit, kRateTexts[index]),
            "Max FIR taps reached", wxOK | wxICON_WARNING, nullptr);
        return false;
    }
    return true;
}

wxString FirLabelFromFile(const wxString& path)
{
    const wxString allowed = wxString::FromUTF8(kLabelCharacters);
    wxString label;
    for (wxUniChar c : wxFileName(path).GetName())
        label += allowed.Find(c) == wxNOT_FOUND ? wxUniChar('_') : c;
    label.Trim(true);
    // The cut can leave a blank at the new end, hence the second trim.
    if (label.length() > kFirLabelLength)
        label.Truncate(kFirLabelLength).Trim(true);
    return label;
}
