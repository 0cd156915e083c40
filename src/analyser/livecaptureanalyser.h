// The bridge to the LiveCapture analyser, through its client library
// (loaded by CAudioClientCFn from the program's folder). It mirrors the
// analyser's identity, state and settings into /Local/GUI/Analyser and its
// two folders, passes the user's setting changes to the library, and
// publishes the spectrum and transfer-function data of the active channel.
//
// The library calls LiveCaptureCallback on a thread of its own; the
// callback only queues a LiveCaptureEvent (under a lock, and only while a
// bridge is there to take it). Every library call and tree access happens
// on the GUI thread.
#pragma once

#include "analyser/analyser.h"
#include "analyser/audioclient.h"

#include <cstdint>

#include <wx/event.h>

namespace analyser {

// kind 0 the analyser's state changed, 1 new spectrum data of a channel, 2
// new transfer-function data of a channel; the value is carried unread.
class LiveCaptureEvent : public wxThreadEvent {
public:
    LiveCaptureEvent(int32_t kind = 0, int32_t channel = 0, int32_t value = 0);
    wxEvent* Clone() const override { return new LiveCaptureEvent(*this); }
    int32_t kind;
    int32_t channel;
    int32_t value;
};

wxDECLARE_EVENT(EVT_LIVECAPTURE, LiveCaptureEvent);

// The most points a data event takes; the arrays handed to the library
// always have this room.
constexpr int kLiveCaptureMaxPoints = 4096;

class LiveCaptureAnalyser : public Analyser, public wxEvtHandler {
public:
    LiveCaptureAnalyser();
    ~LiveCaptureAnalyser() override;

    bool Init() override;
    void Shutdown() override;
    bool FindDelay() override;
    wxString InitFailure() const override { return m_failure; }

    void OnLiveCaptureEvent(LiveCaptureEvent& event);
    // Copies the library's state into the tree.
    void UpdateState();
    // Stops the display: "Run" and "Freeze" false, every data vector empty.
    void ClearData();

    // Events taken by OnLiveCaptureEvent while a library was loaded (for
    // tests).
    static long HandledEvents();

private:
    friend void QueueLiveCaptureEvent(int32_t kind, int32_t channel, int32_t value);

    void BuildTree();
    void Subscribe(const gum::Path& path, void (LiveCaptureAnalyser::*handler)());

    void RunChanged();
    void SpecAvgChanged();
    void SpecWeightChanged();
    void SpecPPOChanged();
    void TfnAvgChanged();
    void TfnSmoothChanged();
    void TfnDelayChanged();
    void TfnAutoDelayChanged();
    bool Connected() const;

    template <typename T>
    void Write(const gum::Path& path, const T& value);
    template <typename T>
    T Read(const gum::Path& path) const;

    wxString m_failure;  // why the library did not load

    static IAudioClient* m_client;
    static LiveCaptureAnalyser* m_callbackTarget;
};

// Makes the LiveCapture bridge the one the manager creates for type 1.
void RegisterLiveCaptureBridge();

}  // namespace analyser

// The callback given to the library.
extern "C" void LiveCaptureCallback(int32_t kind, int32_t channel, int32_t value);
