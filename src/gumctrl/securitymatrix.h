// The security matrix: one padlock cell for every protected block of the
// selected amplifier (six blocks per input, ten per output, each parametric
// band on its own, the local inputs and outputs and the sample rate). A
// cell shows the read and write levels the tree keeps on its element or
// property as Free, Read-only or Hidden; in the editable form a click cycles
// it through the three by writing those levels, three buttons beside every
// row set the whole row, and the owner can set everything at once.
//
// The cells hold "$SELECTED_DEVICE" unresolved, so they follow the selected
// device without a rebuild; the scene is rebuilt only when the device's
// layout (inputs by outputs) differs from the one shown. A 4 x 4 amplifier
// is shown in the 8-row grid with rows 5 to 8 left empty: the matrix offers
// only blocks the amplifier has.
//
// A lock taken on the selected device (Read-only or Hidden) takes it out of
// every inter-device gang, when the network side runs.
#pragma once

#include <map>

#include <wx/window.h>

#include "gum/path.h"
#include "gum/proxy.h"
#include "korvel/container.h"
#include "korvel/lockwidget.h"

namespace korvel {
class korGrid;
}

class SecurityMatrix : public wxWindow, public korvel::korCanvas, public gum::Proxy {
public:
    struct CellInfo {
        int input = -1;   // input index of an input row button, otherwise -1
        int output = -1;  // output index of an output row button, otherwise -1
        int kind = 0;     // the state a row button applies; 0 for path cells
        gum::Path path;   // the protected element or property; empty for row buttons
        bool IsPathCell() const { return input < 0 && output < 0; }
    };

    // The protected blocks, as formats after "/Global/Project/Devices/
    // $SELECTED_DEVICE" ("%c" the input letter, the first "%i" the output
    // number, "Band %i" the band number).
    enum Block {
        kInGain,
        kInPolarity,
        kInDelay,
        kInGeq,
        kInPeqBand,
        kInCompressor,
        kMixMtxOut,
        kOutDelay,
        kOutDrvAlign,
        kOutFir,
        kOutHighPass,
        kOutLowPass,
        kOutPeqBand,
        kOutGain,
        kOutPolarity,
        kOutLimiter,
        kLocalIoInputs,
        kLocalIoOutputs,
        kBlockCount
    };
    // The element path of a block: `channel` is the input index (input
    // blocks) or the output index (output blocks), `band` 0..11 for the bands.
    static gum::Path BlockPath(int block, int channel = 0, int band = 0);
    // The levels a state writes: read, write (anything other than 0..2: 0, 0).
    static void LevelsOf(int kind, uint32_t* read, uint32_t* write);

    SecurityMatrix(wxWindow* parent, bool editable, wxWindowID id = wxID_ANY,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~SecurityMatrix() override;

    // Builds the scene for 4 x 8 (true) or 2 x 6 (false).
    void Build(bool full) { Build(full ? 4 : 2, full ? 8 : 6); }
    // Builds the scene for the amplifier's channels: 4 x 8 and 4 x 4 share the
    // 8-row grid, 2 x 6 has its own. The layout shown again changes nothing.
    void Build(int inputs, int outputs);
    // Sets every path cell's state from the tree (no repaint).
    void RefreshLocks();
    // The click on a path cell: Free -> Read-only -> Hidden -> Free, written on
    // the block and on the same block of the channels ganged with it.
    bool ToggleCell(const gum::Path& path);
    // The levels of `kind` on every block of one input or output, in one batch.
    void SetInputLocks(int input, int kind);
    void SetOutputLocks(int output, int kind);
    // The levels of `kind` on every block, then the cells refreshed and a
    // repaint.
    void SetAllLocks(int kind);
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return (m_flags & kReadOnly) != 0; }
    // Enters a path cell; false for a null cell or one already entered.
    bool AddCell(korvel::LockWidget* cell, const gum::Path& path);
    // Paints at once.
    void Redraw();
    // Empties the cell map and the scene.
    void DeleteAll() override;

    void OnVariableChanged(gum::PathName variable) override;
    // Level changes made by others: the cells follow at the next turn of the
    // event loop, with one repaint.
    void OnElementChanged(const gum::Path& path) override;
    void OnAccessChanged(const gum::Path& path) override;

    // The shown layout and the scene, for owners and tests.
    int GetInputCount() const { return m_inputs; }
    int GetOutputCount() const { return m_outputs; }
    const std::map<korvel::LockWidget*, CellInfo>& GetCells() const { return m_cells; }
    korvel::korGrid* GetGrid() const { return m_grid; }
    // The path cell of a path, or a row button; null when there is none.
    korvel::LockWidget* FindCell(const gum::Path& path) const;
    korvel::LockWidget* FindRowButton(int input, int output, int kind) const;
    // How often the scene has been built (a test and benchmark aid).
    int GetBuildCount() const { return m_buildCount; }

private:
    enum : unsigned char { kReadOnly = 2 };

    bool ReadLevels(const gum::Path& path, uint32_t* read, uint32_t* write) const;
    void WriteLevels(const gum::Path& path, uint32_t read, uint32_t write);
    // The levels of `kind` on the blocks `firstBlock` to `lastBlock` of one
    // channel (every band of `peqBlock`), in one batch.
    void SetChannelLocks(int channel, int firstBlock, int lastBlock, int peqBlock, int kind);
    // The selected device's channel counts from its model (4 x 8 when it
    // cannot be read); false when no device element can be read.
    bool SelectedLayout(int* inputs, int* outputs) const;
    void BindMouse(bool bind);
    // Level changes by others arrive block by block (a preset recall or
    // another matrix changes hundreds): the cells are read again once, when
    // the event loop next turns.
    void ScheduleRefresh();

    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);

    unsigned char m_flags = 0;
    int m_inputs = 0;
    int m_outputs = 0;
    int m_buildCount = 0;
    bool m_refreshPending = false;
    korvel::korGrid* m_grid = nullptr;
    std::map<korvel::LockWidget*, CellInfo> m_cells;
    // The padlocks drawn once per state, look and size, shared by the cells.
    korvel::LockPictures m_pictures;
};
