// The button flows of the Presets page: recall (with or without mute),
// store, erase, category rename, preview as a virtual device, save to a
// file and load from a file; and the firmware gate they apply first.
#include <algorithm>
#include <memory>

#include <wx/log.h>
#include <wx/progdlg.h>

#include "links/listener.h"
#include "gui/pane/webaddress.h"
#include "gui/pane/filedialog.h"
#include "gui/presets/presetpanel.h"
#include "gui/presets/presetfileui.h"
#include "gui/presets/presetstoredlg.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/utils.h"
#include "model/names.h"
#include "preset/presetconvert.h"
#include "preset/presetfile.h"
#include "preset/presetformat.h"
#include "preset/virtualdevice.h"
#include "widgets/messagebox.h"
#include "model/device_path.h"

namespace {

// The listener's services take the device's name, or a variable holding it.
const wxString& kSelectedDevice = kNameSelectedDevice.Text();

// The forms of a firmware version word compared here.
uint32_t VersionV(uint32_t word)
{
    return word & 0x7FFFFF00u;
}
uint32_t VersionW(uint32_t word)
{
    return word & 0x7FFFFFFFu;
}

// Firmware 2.4.1 with any build number and below: the newest whose presets
// are in the file format itself.
constexpr uint32_t kFileFormatAbove = 0x020400FFu;
// The firmware range whose "Recall & Mute" the program carries out itself.
constexpr uint32_t kLocalRecallFirst = 0x01030004u;
constexpr uint32_t kLocalRecallLast = 0x01030101u;

bool AcceptsPresetUploads(uint32_t word)
{
    const uint32_t v = VersionV(word);
    return v == 0x02030500u || v == 0x02040000u || v == 0x02040100u;
}

int Ask(wxWindow* parent, const wxString& text, const wxString& caption, long style)
{
    return ShowMessageDialog(parent, text, caption, style);
}

IComm::Listener* Listener()
{
    return IComm::Listener::Instance();
}

std::shared_ptr<IComm::Device> SelectedLink()
{
    IComm::Listener* listener = Listener();
    return listener != nullptr ? listener->FindDevice(kSelectedDevice) : nullptr;
}

gum::Path DeviceElement(const IComm::Device& device)
{
    return model::DevicePath::MakeNode(device.NodeName());
}

}  // namespace

// ---- the firmware gate ------------------------------------------------------

bool WarnIfFirmwareTooNew(wxWindow* parent, uint32_t firmwareVersion)
{
    if (VersionV(firmwareVersion) <= kNewestPresetFirmware)
        return false;
    Ask(parent,
        wxString(
            "The firmware version of this device is higher than the version supported by this version of "
            "Sorvani-Desk.\n\nPlease download and install the latest version of Sorvani-Desk available "
            "at:\n") +
            kMakerWebAddress,
        "Warning, update", wxOK | wxICON_EXCLAMATION);
    return true;
}

void ShowUnknownFirmware(wxWindow* parent, bool formA)
{
    const wxString text = formA ? "The firmware version of this device is unknown.\n\nPlease try again after "
                                  "switching the device off "
                                  "and on.\nContact your distributor if the problem remains."
                                : "The firmware version of this device is unknown.\n\nPlease try again after "
                                  "switching the device off "
                                  "and on\nand contact your distributor if it still fails.";
    Ask(parent, text, "Error, unknown firmware", wxOK | wxICON_ERROR);
}

void ShowDownloadFailed(wxWindow* parent)
{
    Ask(parent, "  Unable to retrieve preset from the device.", "Warning", wxOK | wxICON_EXCLAMATION);
}

namespace {

// The selected device's link, and in `word` its firmware version, for a flow
// that needs a firmware the program knows: null when no device is selected
// or its firmware is newer (the user is told so).
std::shared_ptr<IComm::Device> GatedLink(wxWindow* parent, uint32_t& word)
{
    std::shared_ptr<IComm::Device> device = SelectedLink();
    if (!device)
        return nullptr;
    word = device->FirmwareVersion();
    if (WarnIfFirmwareTooNew(parent, word))
        return nullptr;
    return device;
}

// Fetches the preset in the selected device's slot into `bytes`; false,
// after telling the user, when none came.
bool Download(wxWindow* parent, int32_t category, int32_t preset, std::vector<uint8_t>& bytes)
{
    bytes = Listener()->GetPresetFile(kSelectedDevice, category, preset);
    if (bytes.empty()) {
        ShowDownloadFailed(parent);
        return false;
    }
    return true;
}

// Whether the bytes downloaded from a device decode as a preset of its
// model and format. Bytes that do not (too few for the format, or of no
// format the program reads) would be taken as a preset of defaults.
bool DecodesAsPreset(const PresetFileData& data)
{
    int inputs = 0, outputs = 0;
    if (!PresetModelChannels(data.model, inputs, outputs))
        return false;
    auto image = std::make_unique<PresetImage>();
    ResetPresetImage(*image, inputs);
    return ConvertDevicePreset(*image, data.bytes, data.model, data.format);
}

void ShowUnreadablePreset(wxWindow* parent)
{
    Ask(parent, kUnreadablePresetMessage, "Error", wxOK | wxICON_ERROR);
}

}  // namespace

wxString ProposedPresetFileName(const std::vector<uint8_t>& bytes)
{
    const wxString allowed = kLabelCharacters;
    wxString name;
    for (size_t i = 8; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0)
            break;
        if (allowed.Find(wxUniChar(unit)) != wxNOT_FOUND)
            name += wxUniChar(unit);
    }
    name.Trim(true).Trim(false);
    if (name.empty())
        name = "Preset";
    return name + ".svp";
}

wxString PresetConversionQuestion(int deviceModel, int fileModel, uint32_t fileFormat,
                                  const std::vector<int>& withoutInput)
{
    wxString text;
    if (deviceModel == 0 && (fileModel == 1 || fileModel == 2 || fileModel == 3))
        text += wxString::FromUTF8(
            "This preset was created using an Sorvani-K\u00b2 48,\nan Sorvani-K\u00b3 48 or an "
            "Sorvani-M\u00b2,\nthe extra channels will be ignored.\n\n");
    else if ((deviceModel == 1 || deviceModel == 2) && fileModel == 0)
        text += wxString::FromUTF8(
            "This preset was created using an Sorvani-K\u00b2 26, the\nextra channels will be "
            "reset to default values.\n\n");
    // The mix matrix is not reset: outputs the preset's model lacks, and
    // outputs fed only by inputs this device lacks, get no input.
    if (!withoutInput.empty()) {
        wxString names;
        for (size_t k = 0; k < withoutInput.size(); ++k) {
            if (k > 0)
                names += k + 1 == withoutInput.size() ? " and " : ", ";
            names += wxString::Format("Out %d", withoutInput[k] + 1);
        }
        text += names + " will have no input on this device.\n\n";
    }
    if (fileFormat != kPresetFormatWritten)
        text +=
            "This preset file was created by a different version.\nIt will be automatically converted.\n\n";
    return text + "Do you want to load this preset ?";
}

// ---- store, recall, erase, rename -------------------------------------------

void PresetPanel::OnRecall(wxCommandEvent&)
{
    if (IComm::Listener* listener = Listener())
        listener->RecallPreset(kSelectedDevice, m_category, m_preset, false);
}

void PresetPanel::OnRecallMute(wxCommandEvent&)
{
    uint32_t word = 0;
    const std::shared_ptr<IComm::Device> device = GatedLink(this, word);
    if (!device)
        return;
    const uint32_t w = VersionW(word);
    if (w < kLocalRecallFirst || w > kLocalRecallLast) {
        Listener()->RecallPreset(kSelectedDevice, m_category, m_preset, true);
        return;
    }
    // This firmware recalls and mutes in no reliable way: the program
    // writes the preset into the device's tree itself, and the
    // communication layer sends every value that changes. The preset is
    // fetched first, so a failed download leaves the outputs and the
    // ganging as they were.
    const uint32_t format = PresetFormatForFirmware(word);
    if (format == 0) {
        ShowUnknownFirmware(this, true);
        return;
    }
    PresetFileData data;
    if (!Download(this, m_category, m_preset, data.bytes))
        return;
    data.format = format;
    data.model = device->Model();
    if (!DecodesAsPreset(data)) {
        ShowUnreadablePreset(this);
        return;
    }

    const gum::Path element = DeviceElement(*device);
    gum::Tree* tree = gum::Tree::Get();
    auto muteAll = [&] {
        for (int k = 0; k < device->Outputs() && k < 8; ++k) {
            const gum::Path mute = element + kPathOut[k] + kPathMuteMute;
            Write<bool>(mute, true);
        }
    };
    tree->BeginUpdate();
    muteAll();
    tree->EndUpdate(this);
    Listener()->ClearGanging(device);
    // The preset's own mute states must not open an output: they are
    // applied, then every output is muted again in the same batch.
    tree->BeginUpdate();
    ApplyPresetImage(element, data, wxString(), true);
    muteAll();
    tree->EndUpdate(this);
}

void PresetPanel::OnStore(wxCommandEvent&)
{
    const gum::Path slot = SlotPath();
    static const gum::PathName label = gum::Intern("Label"), description = gum::Intern("Description"),
                               empty = gum::Intern("Empty");
    wxString name, text;
    if (!Read<wxString>(slot.WithProperty(label), name))
        name.clear();
    if (!Read<wxString>(slot.WithProperty(description), text))
        text.clear();
    // An empty slot's label only says that it is empty ("[empty]"): the new
    // preset's name starts blank instead. A slot erased by another program
    // shows that label while its "Empty" flag may still be clear.
    bool slotEmpty = false;
    if (!Read<bool>(slot.WithProperty(empty), slotEmpty))
        slotEmpty = false;
    if (slotEmpty || name == wxGetTranslation("[empty]")) {
        name.clear();
        text.clear();
    }
    PresetStoreDlg dialog(this, name, text);
    dialog.CentreOnScreen();
    if (dialog.ShowModal() != wxID_OK)
        return;
    name = dialog.m_name->GetValue();
    text = dialog.m_description->GetValue();
    Write<wxString>(slot.WithProperty(label), name);
    Write<wxString>(slot.WithProperty(description), text);
    Write<bool>(slot.WithProperty(empty), false);
    if (IComm::Listener* listener = Listener())
        listener->SavePreset(kSelectedDevice, m_category, m_preset, name, text);
    FillPresetList();
}

void PresetPanel::OnErase(wxCommandEvent&)
{
    const gum::Path slot = SlotPath();
    wxString name;
    if (!Read<wxString>(slot.WithProperty(gum::Intern("Label")), name))
        name.clear();
    if (Ask(this, "Erase preset \"" + name + "\"?", "Confirmation", wxYES_NO) != wxID_YES)
        return;
    Write<wxString>(slot.WithProperty(gum::Intern("Label")), wxGetTranslation("[empty]"));
    Write<wxString>(slot.WithProperty(gum::Intern("Description")), wxString());
    for (const char* right : {"Recall", "Modify", "Erase", "Empty"})
        Write<bool>(slot.WithProperty(gum::Intern(right)), true);
    if (IComm::Listener* listener = Listener())
        listener->DeletePreset(kSelectedDevice, m_category, m_preset);
    FillPresetList();
}

void PresetPanel::OnCategoryRename(wxCommandEvent&)
{
    const gum::Path label = CategoryPath().WithProperty(gum::Intern("Label"));
    wxString name;
    if (!Read<wxString>(label, name))
        name.clear();
    CategoryNameDlg dialog(this, name);
    dialog.CentreOnScreen();
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString newName = dialog.m_name->GetValue();
    gum::Error err;
    if (!Write<wxString>(label, newName, &err)) {
        wxLogError("Failed to rename the preset category: %s", err.GetMessage());
        return;
    }
    if (IComm::Listener* listener = Listener())
        listener->SetCategoryName(kSelectedDevice, m_category, newName);
    FillCategoryList();
}

// ---- preview and files ------------------------------------------------------

void PresetPanel::OnPreviewEdit(wxCommandEvent&)
{
    uint32_t word = 0;
    const std::shared_ptr<IComm::Device> device = GatedLink(this, word);
    if (!device)
        return;
    PresetFileData data;
    data.model = device->Model();
    data.format = VersionW(word) > kFileFormatAbove ? kPresetFormatWritten : PresetFormatForFirmware(word);
    if (data.format == 0) {
        ShowUnknownFirmware(this, false);
        return;
    }
    if (!Download(this, m_category, m_preset, data.bytes))
        return;
    if (!DecodesAsPreset(data)) {
        ShowUnreadablePreset(this);
        return;
    }
    const gum::Path path = model::DevicePath::MakeNode(gum::Intern(NextVirtualDeviceName()));
    const wxString source = wxString::Format("device:%d:%d:%s", static_cast<int>(m_category),
                                             static_cast<int>(m_preset), device->NodeName().Text());
    ApplyPresetImage(path, data, source, false);
}

void PresetPanel::OnSaveToFile(wxCommandEvent&)
{
    uint32_t word = 0;
    const std::shared_ptr<IComm::Device> device = GatedLink(this, word);
    if (!device)
        return;
    PresetFileData data;
    data.model = device->Model();
    if (VersionW(word) > kFileFormatAbove) {
        data.format = kPresetFormatWritten;
    } else {
        if (PresetFormatForFirmware(word) == 0) {
            ShowUnknownFirmware(this, true);
            return;
        }
        const wxString question = wxString::Format(
            "This device is not equipped with the latest firmware,\nit has V%d.%d.%d.%d but V%d.%d.%d.%d is "
            "available.\n\nAre you sure you want to save the preset in the older\nformat ?",
            static_cast<int>(word >> 24), static_cast<int>((word >> 16) & 0xFF),
            static_cast<int>((word >> 8) & 0xFF), static_cast<int>(word & 0xFF), 2, 4, 1, 0);
        if (Ask(this, question, "Warning, saving old format preset", wxYES_NO | wxICON_QUESTION) != wxID_YES)
            return;
        data.format = PresetFormatForFirmware(word);
    }
    if (!Download(this, m_category, m_preset, data.bytes))
        return;
    // A file of such bytes could never be loaded again.
    if (!DecodesAsPreset(data)) {
        ShowUnreadablePreset(this);
        return;
    }
    FileDialog dialog(this, "Save Preset to file", wxString(), ProposedPresetFileName(data.bytes),
                      "Sorvani-K Preset files (*.svp)|*.svp", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    dialog.CentreOnScreen();
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString path = dialog.GetPath();
    if (!WritePresetFile(data, path))
        Ask(this, wxString::Format("  Error saving preset to file '%s'.", path), "Error",
            wxOK | wxICON_ERROR);
}

void PresetPanel::OnLoadFromFile(wxCommandEvent&)
{
    uint32_t word = 0;
    const std::shared_ptr<IComm::Device> device = GatedLink(this, word);
    if (!device)
        return;
    if (!AcceptsPresetUploads(word)) {
        const wxString first = PresetFormatForFirmware(word) == 0 ? "This device can't handle preset files."
                                                                  : "This device is not up-to-date.";
        Ask(this,
            first +
                "\n\nPlease update the device's firmware using the [Firmware manager] in the [Tools] menu.",
            "Info", wxOK | wxICON_INFORMATION);
        return;
    }
    const int deviceModel = device->Model();
    WxPresetFileUi ui(this);
    wxString path;
    const PresetFileData file = m_fileOpener ? m_fileOpener(ui, path) : OpenPresetFile(ui, path);
    if (file.empty())
        return;

    PresetFileData data;
    if (file.model == deviceModel && file.format == kPresetFormatWritten) {
        data = file;
    } else {
        // Converted first, so that the question can name the outputs the
        // preset leaves without input on this device.
        auto image = std::make_unique<PresetImage>();
        ResetPresetImage(*image, 4);
        const bool converted = ConvertDevicePreset(*image, file.bytes, file.model, file.format);
        const std::vector<int> withoutInput =
            converted ? OutputsLeftWithoutInput(*image, file.model, deviceModel) : std::vector<int>();
        if (Ask(this, PresetConversionQuestion(deviceModel, file.model, file.format, withoutInput),
                "Warning, Preset conversion", wxYES_NO | wxICON_QUESTION) != wxID_YES)
            return;
        // A file that cannot be converted is never sent: the slot would
        // receive a default preset in its place.
        if (converted)
            data = BuildPresetFileData(*image, deviceModel);
        if (data.empty()) {
            Ask(this, "  Error converting the preset file.", "Error", wxOK | wxICON_ERROR);
            return;
        }
    }

    data.bytes.back() = Crc8(data.bytes.data(), data.bytes.size() - 1);
    m_busy = true;
    bool ok = false;
    {
        wxProgressDialog progress("Load preset file", "Sending preset to device...", 1000, this,
                                  wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_SMOOTH);
        ok = Listener()->PutPresetFile(kSelectedDevice, m_category, m_preset, data.bytes.data(),
                                       data.bytes.size(), [&](int value) {
                                           progress.Update(std::min(std::max(value, 0), 1000));
                                           if (m_progressObserver)
                                               m_progressObserver(value);
                                       });
    }
    if (!ok)
        Ask(this, "  Error sending the preset file to the device.", "Error", wxOK | wxICON_ERROR);
    Listener()->RequestPresetInfo(kSelectedDevice, m_category, m_preset);
    m_busy = false;
}
