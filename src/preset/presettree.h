// A device's part of the object tree and the preset image, in both
// directions: which tree property fills which image field, with the
// conversions between the tree's values (dB, booleans, enumeration indexes)
// and the image's encodings (linear gains, bypass words, device codes).
//
// The transfers work on any access to the device's properties: a device
// element read directly (PresetElementAccess) or the process-wide tree with
// its access checks and change notification.
#pragma once

#include "preset/presetimage.h"
#include "gum/element.h"
#include "gum/path.h"
#include "gum/property.h"

#include <wx/string.h>

#include <array>
#include <cstdint>

// The model index (0 to 5) of a device element's extended type (or of a
// model's full name); -1 for any other text.
int PresetModelFromType(const wxString& exType);
// The model's full name, under which its device template is registered;
// empty for an index outside 0 to 5.
wxString PresetModelTypeName(int model);

// Parametric band types: the tree's type index and the image's code map
// through one table that is its own inverse. Values outside 0 to 15 have no
// counterpart: -1.
int PeqTypeToCode(int treeType);
int PeqCodeToType(int code);

// The properties of one device, by path relative to the device element.
class PresetTreeAccess {
public:
    virtual ~PresetTreeAccess() = default;
    // The property at the path if the access level may read (write) it;
    // null for a missing property or one out of reach.
    virtual gum::PropertyPtr Find(const gum::Path& relative, bool write) = 0;
    // A write through Set changed the property's value.
    virtual void Changed(const gum::Path& relative) {}
    // The device's preset access words (13: inputs A to D, outputs 1 to 8,
    // the device-wide word) as its element levels describe them; false
    // when this access cannot tell (the image keeps its words).
    virtual bool ReadAccessWords(std::array<std::uint64_t, 13>& words) { return false; }
    // Sets the device's element levels from preset access words.
    virtual void WriteAccessWords(const std::array<std::uint64_t, 13>& words) {}

    template <class T>
    bool Get(const gum::Path& relative, T& value)
    {
        const gum::PropertyPtr p = Find(relative, false);
        return p && p->GetValue(value);
    }
    template <class T>
    bool Set(const gum::Path& relative, const T& value)
    {
        const gum::PropertyPtr p = Find(relative, true);
        if (!p || !p->SetValue(value))
            return false;
        Changed(relative);
        return true;
    }
};

// Access to a device element held directly, at one access level; no
// change is notified.
class PresetElementAccess : public PresetTreeAccess {
public:
    PresetElementAccess(gum::ElementPtr device, uint32_t level) : device_(std::move(device)), level_(level) {}
    gum::PropertyPtr Find(const gum::Path& relative, bool write) override;

private:
    gum::ElementPtr device_;
    uint32_t level_;
};

// Reads the device's header texts, its channels (as many as the counts say),
// the mix matrix, the local I/O settings, the group masks and the output
// layout into the image, which should hold its defaults. Fields whose
// property is missing or out of reach keep their value, except the limiter
// bypass: the tree holds no limiter switch, so a captured limiter is always
// active (a preset made from a device never switches its protection off).
// The access flags and the time stamp rules are the caller's.
void ReadPresetImageFields(PresetTreeAccess& tree, PresetImage& image, int inputs, int outputs);

// Writes an image into a device's tree. The group masks are set to 0 first
// and to the image's last; unless `channelsOnly`, the label, the About and
// current-preset fields come first (`presetSource` goes to About "Preset
// source"), followed by the image's access words. `dataModel` is the model the image was packed for: a model-3
// preset leaves the inputs' maximum level alone. The FIR filters are not
// written. Writes the tree refuses are skipped.
void WritePresetImageFields(PresetTreeAccess& tree, const PresetImage& image, int inputs, int outputs,
                            int dataModel, bool channelsOnly, const wxString& presetSource);

// The current local time as a file time (the local calendar time taken as
// if it were UTC, as the devices store it).
std::uint64_t CurrentLocalFileTime();

// The set-up of a device of the model named by `exType`, read through
// `tree`, packed in preset format 9, with the access words the tree gives.
// The time stamp is the current local
// time when `newTimestamp` is set or the device's stamp is 0. No bytes and
// model -1 for a type that names no model.
PresetFileData CapturePresetImage(PresetTreeAccess& tree, const wxString& exType, bool newTimestamp);

// Decodes preset data of any format (1 to 9) with the channel counts of its
// own model and writes it into a device of `targetModel`; channels beyond
// the data's model take the default image's values. Data of format 0, above
// 9, of an unknown model, or too short for its format decodes nothing: the
// defaults are written. Nothing happens for a target model outside 0 to 5.
void ApplyPresetData(PresetTreeAccess& tree, int targetModel, const PresetFileData& data,
                     const wxString& presetSource, bool channelsOnly);
