// The bridge to the Smaart analyser: finds it on the network, lists its
// spectrum and transfer-function groups and measurements, watches the
// selected measurements while idle, runs the selected one (settings, start,
// continuous data requests) and publishes its data and settings in
// /Local/GUI/Analyser for the Bode pane.
//
// One owner: every step of the conversation runs on the GUI thread, which
// owns the bridge's fields and the measurement lists. The link does its
// socket work on its own thread and hands each outcome (connection, reply,
// expired wait) back as a queued event; the step it names then runs here.
// At most one request or wait is outstanding; settings changed while no run
// is active are sent from the idle polling, never beside a request.
//
// A request that ends with the connection gone shows as "Not connected"
// with the data cleared, and the link looks for the analyser again; the
// conversation then restarts at the hello, the lists kept.
#pragma once

#include "analyser/analyser.h"
#include "analyser/measurementmanager.h"
#include "analyser/smaartclient.h"
#include "analyser/smaartwire.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <wx/event.h>

namespace analyser {

// Something the conversation has for the tree: code 0 connected, 1
// connection lost, 2 lists known, 3 spectrum data, 4 transfer data, 5 and 6
// idle state of the spectrum and transfer measurement, 7 run stopped.
class SmaartEvent : public wxThreadEvent {
public:
    explicit SmaartEvent(int code = 0);
    int Code() const { return m_code; }
    wxEvent* Clone() const override { return new SmaartEvent(*this); }

private:
    int m_code;
};

class SmaartConnected : public SmaartEvent {
public:
    explicit SmaartConnected(const wxString& version) : SmaartEvent(0), version(version) {}
    wxEvent* Clone() const override { return new SmaartConnected(*this); }
    wxString version;
};

class SmaartInitialized : public SmaartEvent {
public:
    SmaartInitialized(const wxString& spectrum, const wxString& transfer)
        : SmaartEvent(2),
          spectrum(spectrum),
          transfer(transfer)
    {}
    wxEvent* Clone() const override { return new SmaartInitialized(*this); }
    wxString spectrum;
    wxString transfer;
};

class SmaartSpectrumData : public SmaartEvent {
public:
    explicit SmaartSpectrumData(smaart::SpectrumData data) : SmaartEvent(3), data(std::move(data)) {}
    wxEvent* Clone() const override { return new SmaartSpectrumData(*this); }
    smaart::SpectrumData data;
};

class SmaartTransferData : public SmaartEvent {
public:
    explicit SmaartTransferData(smaart::TransferData data) : SmaartEvent(4), data(std::move(data)) {}
    wxEvent* Clone() const override { return new SmaartTransferData(*this); }
    smaart::TransferData data;
};

wxDECLARE_EVENT(EVT_SMAART, SmaartEvent);

class SmaartAnalyser : public Analyser, public wxEvtHandler {
public:
    struct Options {
        SmaartLinkOptions link;
        std::chrono::milliseconds pollInterval{300};  // idle polling
        std::chrono::milliseconds initRetry{300};     // a failed listing
        std::chrono::milliseconds runRetry{100};      // a failed data request
        std::chrono::milliseconds requestTimeout{1000};
        std::chrono::milliseconds autoDelayTimeout{20000};
    };

    // Starts looking for the analyser at once.
    SmaartAnalyser();
    explicit SmaartAnalyser(Options options);
    ~SmaartAnalyser() override;

    bool Init() override;
    void Shutdown() override;
    bool FindDelay() override;

    // Writes the tree for one conversation event and takes the next step.
    void OnSmaartEvent(SmaartEvent& event);

    // The state the conversation keeps, for tests.
    int EffectiveMode() const { return m_effectiveMode; }
    int RequestedMode() const { return m_requestedMode; }
    bool IsRunning() const { return m_running; }
    int Band() const { return m_band; }
    int SmoothingCode() const { return m_smoothing; }
    bool AutoDelayArmed() const { return m_autoDelay; }
    const MeasurementManager& SpectrumLists() const { return *m_spectrumLists; }
    const MeasurementManager& TransferLists() const { return *m_transferLists; }
    SmaartClient& Client() { return *m_client; }

private:
    using ReplyStep = std::function<void(int result, smaart::SmaartReply& reply)>;
    using WaitStep = void (SmaartAnalyser::*)();
    struct InitState {
        int type = 0;
        int groupIndex = -1;
        wxString spectrumText;
        wxString transferText;
        std::vector<wxString> groups;
    };
    class LinkEvent;
    enum class Outstanding { None, Connect, Request, Wait };

    void BuildTree();
    // Takes every setting the bridge mirrors from the tree as it is now.
    void LoadSettings();
    void ClearData();
    void UpdateStatus(int mode);
    void Subscribe(const gum::Path& path, void (SmaartAnalyser::*handler)());

    // Setting handlers.
    void ModeChanged();
    void RunChanged();
    void SelectionChanged();
    void SpecPPOChanged();
    void SpecAvgChanged();
    void TfnAvgChanged();
    void TfnSmoothChanged();
    void TfnDelayChanged();
    void TfnAutoDelayChanged();
    // A setting changed while no run is active: sent from the idle polling.
    void QueueIdleSetting(bool& flag);

    // The link.
    void StartConnect();
    void SendRequest(int code, const wxString& text, ReplyStep next,
                     std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    void WaitThen(std::chrono::milliseconds delay, WaitStep next);
    void OnLinkEvent(LinkEvent& event);
    void ConnectionLost();

    // The conversation.
    void OnConnected(int result);
    void OnHelloReply(int result, smaart::SmaartReply& reply);
    void RequestGroups();
    void OnInitReply(int result, smaart::SmaartReply& reply);
    // Logs, once for each, a group or measurement whose name no request
    // can carry; the lists go on without it.
    void LeaveOut(const wxString& what);
    void Poll();
    void OnPollTimer();
    bool SendIdleSetting();
    // The start of an idle state reply: false when the conversation went on
    // without it (polling again after a failed request, or the run begun
    // meanwhile); otherwise it has taken whether a run is going on.
    bool TakeStateReply(int result, smaart::SmaartReply& reply);
    // The end of an idle state reply: the state event `event`, then a run of
    // `mode` when one is going on, else the step `otherwise`.
    void ReportState(int event, int mode, WaitStep otherwise);
    void QuerySpectrumState();
    void OnSpectrumState(int result, smaart::SmaartReply& reply);
    void QueryTransferState();
    void OnTransferState(int result, smaart::SmaartReply& reply);
    void SelectGroup();
    void SendAveraging();
    void SendDelay();
    void SendDelayTracking();
    void StartMeasurement();
    // The reply step of a run's request: `next` when the request succeeded
    // and the run goes on, else the run stops.
    ReplyStep ThenOrStop(WaitStep next);
    void RequestData();
    // The start of a data reply: false when the conversation went on
    // without it (the run was stopped; the group is selected again after a
    // failed request, the data asked again after an error status, each after
    // the retry wait); otherwise it has taken whether the run goes on.
    bool TakeDataReply(int result, smaart::SmaartReply& reply);
    // A run ended by the analyser (or by data that cannot be read): the
    // stop event, then idle polling.
    void ReportRunEnded();
    void OnSpectrumData(int result, smaart::SmaartReply& reply);
    void OnTransferData(int result, smaart::SmaartReply& reply);
    void StopMeasurement();
    void SendAutoDelay();

    const MeasurementManager& ListsOf(int mode) const;
    void ReadTransferState(smaart::SmaartReply& reply, bool withDelay);

    template <typename T>
    void Write(const gum::Path& path, const T& value);
    template <typename T>
    bool Read(const gum::Path& path, T& value) const;

    Options m_options;
    int m_effectiveMode = 0;
    int m_requestedMode = 0;
    bool m_running = false;
    bool m_settingsPending = false;
    bool m_autoDelay = false;
    wxString m_currentGroup;
    wxString m_currentMeasurement;
    int m_band = 4;
    int m_spectrumAveraging = 15;
    int m_transferAveraging = 15;
    int m_smoothing = 0;
    bool m_delayTracking = false;
    double m_delay = 0;
    // Settings changed while no run was active, not sent yet.
    bool m_idleSpectrumAveraging = false;
    bool m_idleTransferAveraging = false;
    bool m_idleDelay = false;
    bool m_idleTracking = false;

    std::unique_ptr<InitState> m_init;
    std::set<wxString> m_leftOut;  // names logged as left out
    Outstanding m_outstanding = Outstanding::None;
    bool m_pollWait = false;  // the wait outstanding is the idle polling's
    uint64_t m_ticket = 0;    // names the one outstanding link operation
    ReplyStep m_replyStep;
    WaitStep m_waitStep = nullptr;

    std::unique_ptr<MeasurementManager> m_spectrumLists;
    std::unique_ptr<MeasurementManager> m_transferLists;
    std::unique_ptr<SmaartClient> m_client;
};

// Makes the Smaart bridge the one the manager creates for type 2.
void RegisterSmaartBridge(SmaartAnalyser::Options options);

}  // namespace analyser
