// Preset files ("*.svp"): one packed preset image in a zlib stream.
//
// Inflated content: magic 0x53565000, the version word (model index << 16 |
// preset format), the number of image bytes, then the image bytes, whose last
// byte is the CRC-8 of the ones before it. All words are little-endian. The
// reader also accepts a gzip wrapper, and refuses a file it cannot trust
// (newer version, unknown format or model, size that does not fit the model,
// truncated or damaged stream) with a message; nothing it refuses is returned.
#pragma once

#include "preset/presetimage.h"

#include <wx/string.h>

#include <cstdint>
#include <span>

inline constexpr std::uint32_t kPresetFileMagic = 0x53565000;

// What the open dialog shows (the GUI's implementation of PresetFileUi).
inline constexpr const char* kPresetOpenDialogTitle = "Choose a file open";
inline constexpr const char* kPresetOpenDialogFilter =
    "Sorvani-Series preset files (*.svp)|*.svp|All files (*.*)|*.*";

enum class PresetFileStatus {
    Ok,
    OpenFailed,     // the file cannot be opened for reading
    NewerVersion,   // written by a newer program (format 10 or more)
    NotPresetFile,  // no zlib or gzip stream, or not the preset magic
    UnknownFormat,  // format 0 or a model index this program does not know
    SizeMismatch,   // the image size does not fit the format and model
    ReadFailed,     // the file could not be read
    Damaged,        // truncated or corrupt stream, or a CRC-8 that does not check
};

struct PresetFileReadResult {
    PresetFileStatus status = PresetFileStatus::OpenFailed;
    // The image on success; otherwise no bytes, with the format and model the
    // file claimed once its header could be read (0 and -1 before that).
    PresetFileData data;
};

// Reads a preset file from disk.
PresetFileReadResult ReadPresetFile(const wxString& path);

// Reads a whole preset file held in memory.
PresetFileReadResult ParsePresetFile(std::span<const std::uint8_t> fileBytes);

// The open dialog and the message boxes of OpenPresetFile, so that the GUI
// shows them and tests can answer them.
class PresetFileUi {
public:
    enum class Icon { Information, Error };

    virtual ~PresetFileUi() = default;
    // Shows the open dialog (kPresetOpenDialogTitle, kPresetOpenDialogFilter,
    // file must exist, centred, modal); false when it is not confirmed.
    virtual bool ChooseFileToOpen(wxString& path) = 0;
    // A message box with an OK button.
    virtual void ShowMessage(const wxString& text, const wxString& caption, Icon icon) = 0;
};

struct PresetFileMessage {
    wxString text;
    wxString caption;
    PresetFileUi::Icon icon;
};

// The message a refusal shows; an empty text for PresetFileStatus::Ok.
PresetFileMessage MessageForPresetFileStatus(PresetFileStatus status);

// Lets the user choose a preset file and reads it. Returns its image, or no
// bytes when the dialog is cancelled (format 0, model -1, no message) or the
// file is refused (after its message is shown). The chosen path is stored
// whenever the dialog was confirmed, also when the file is then refused.
PresetFileData OpenPresetFile(PresetFileUi& ui, wxString& chosenPath);

// Writes the data as a zlib-compressed preset file (level 9), replacing the
// file at path only once the whole file has been written. A symbolic link at
// path is written through to its target. False when the data holds no bytes,
// the file is write-protected (marked read-only, or not writable by the
// user) or it cannot be written completely; an existing file is then left as
// it was.
bool WritePresetFile(const PresetFileData& data, const wxString& path);

// Writes the bytes of the data unchanged, without compression or container,
// with the same care as WritePresetFile.
bool WriteRawPresetFile(const PresetFileData& data, const wxString& path);
