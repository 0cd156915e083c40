// Preset images of the devices in the object tree, and offline virtual
// devices made from them. GUI thread only.
#pragma once

#include "preset/presetimage.h"
#include "gum/path.h"

#include <wx/string.h>

// The current set-up of the device element at the path, packed in preset
// format 9 (see CapturePresetImage). No bytes and model -1 when the element
// does not exist or is of no device model.
PresetFileData ReadPresetImageFromDevice(const gum::Path& devicePath, bool newTimestamp);

// Writes preset data (any format) into the device element at the path,
// creating it with the data's model when it does not exist yet (that is how
// a virtual device comes into being). Every write that changes a value is
// notified to the tree's other clients. False, with nothing changed, for an
// element of no device model, or for a missing element when the data's
// model is unknown or the element cannot be created.
bool ApplyPresetImage(const gum::Path& devicePath, const PresetFileData& data, const wxString& presetSource,
                      bool channelsOnly);

// "Virtual device #0", "#1", ...: the next name of a virtual device.
wxString NextVirtualDeviceName();

// Makes a new virtual device of the model under /Global/Project/Devices
// from the default image: label "Default", virtual and online. False for a
// model outside 0 to 5 or when the tree refuses the element.
bool CreateVirtualDevice(int model);
