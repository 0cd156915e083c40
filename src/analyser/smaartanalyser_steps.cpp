// The steps of the Smaart bridge's conversation after the hello: the lists
// of groups and measurements, the idle polling of the selected measurements
// and of settings changed meanwhile, and a run (settings, start, data
// requests, stop). Every step runs on the GUI thread (smaartanalyser.h).
#include "analyser/smaartanalyser.h"

#include "model/gui_paths.h"

#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/types.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

#include <wx/log.h>

namespace analyser {

namespace {

// A name as the log shows it: a long one cut, with its length.
wxString Abbreviated(const wxString& name)
{
    constexpr std::size_t kShown = 40;
    // A name of exactly 40 characters is shown whole; one of 50 becomes its first 40 characters
    // followed by "... (50 characters)".
    if (name.length() <= kShown)
        return name;
    return wxString::Format(wxS("%s... (%d characters)"), name.Left(kShown), int(name.length()));
}

wxString ListsName(int type)
{
    return type == 0 ? wxS("spectrum") : wxS("transfer-function");
}

// Whether the requests that name a group (its listing, its selection for a
// run) fit the request's text area.
bool GroupSendable(int type, const wxString& group)
{
    return smaart::Request::Fits(wxString::Format(wxS("Type:%d\nGroup:%s"), type, group));
}

// Whether every request that names a measurement of a group fits the text
// area, whatever numbers the request's other fields carry.
bool MeasurementSendable(int type, const wxString& group, const wxString& measurement)
{
    // As text this is -2147483648, 11 characters; no other int prints longer with %d, so a name
    // that fits here still fits whatever value a setting takes later.
    const int n = std::numeric_limits<int>::min();  // the longest number
    std::vector<wxString> texts = {
        wxString::Format(wxS("Type:%d\nGroup:%s\nMeas:%s"), type, group, measurement),
        wxString::Format(wxS("Type:%d\nMeas:%s\nAvg:%d"), type, measurement, n),
    };
    if (type == 0) {
        texts.push_back(wxString::Format(wxS("Type:0\nMeas:%s\nBand:%d"), measurement, n));
    } else {
        texts.push_back(wxString::Format(wxS("Type:1\nMeas:%s\nSmoothMag:%d\nSmoothPhs:%d\nResolution:%d"),
                                         measurement, n, n, n));
        // The delay is taken at its negative limit, so that the minus sign is counted too.
        texts.push_back(wxS("Type:1\nMeas:") + measurement + wxS("\nDelay:") +
                        smaart::FormatDelay(-smaart::kMaxDelayMs));
        texts.push_back(wxString::Format(wxS("Type:1\nMeas:%s\nTrack:%d"), measurement, n));
        texts.push_back(wxString::Format(wxS("Meas:%s\nAuto:%d"), measurement, n));
    }
    return std::all_of(texts.begin(), texts.end(),
                       [](const wxString& t) { return smaart::Request::Fits(t); });
}

}  // namespace

// Starting with a fresh InitState drops whatever an earlier attempt had collected. From here on
// each reply triggers the next request in OnInitReply, so one listing request is out at a time.
void SmaartAnalyser::RequestGroups()
{
    m_init = std::make_unique<InitState>();
    SendRequest(100, wxS("Type:0"), [this](int r, smaart::SmaartReply& reply) { OnInitReply(r, reply); });
}

// The set remembers the descriptions already warned about: a listing that is started again meets
// the same names, and each is logged only once.
void SmaartAnalyser::LeaveOut(const wxString& what)
{
    if (m_leftOut.insert(what).second)
        wxLogWarning("Smaart: %s is left out: its name is too long to be sent", what);
}

// Walks through both types, spectrum (0) then transfer function (1). For each type the first reply
// lists the groups, and one more reply per group lists its measurements. A negative groupIndex
// means the list of groups is awaited; otherwise it is the index of the group whose measurements
// this reply holds.
void SmaartAnalyser::OnInitReply(int result, smaart::SmaartReply& reply)
{
    if (!m_init)
        return;
    if (result != smaart::kSuccess || reply.Status() != 0) {
        // One failed reply discards the whole listing: after the wait it starts again from the
        // spectrum groups, so a half-filled list is never reported.
        m_init.reset();
        WaitThen(m_options.initRetry, &SmaartAnalyser::RequestGroups);
        return;
    }
    InitState& s = *m_init;
    wxString& text = s.type == 0 ? s.spectrumText : s.transferText;
    auto next = [this](int r, smaart::SmaartReply& rep) { OnInitReply(r, rep); };
    // Writes the group's name into the text before asking for its members, so the measurements in
    // the reply are appended behind it. Groups A (m1, m2) and B (m3) give "A\rm1\rm2\nB\rm3".
    auto askGroup = [&] {
        text += s.groups[s.groupIndex];
        SendRequest(101, wxString::Format(wxS("Type:%d\nGroup:%s"), s.type, s.groups[s.groupIndex]), next);
    };
    // Either moves on to the other type or ends the listing. Ending destroys the InitState that s
    // and text refer to, so nothing may use them after this call.
    auto finishType = [&] {
        if (s.type == 0) {
            s.type = 1;
            s.groupIndex = -1;
            SendRequest(100, wxS("Type:1"), next);
            return;
        }
        // Built before the reset, because the texts live in the state being destroyed.
        SmaartInitialized done(s.spectrumText, s.transferText);
        m_init.reset();
        OnSmaartEvent(done);
    };

    if (s.groupIndex < 0) {
        s.groups.clear();
        for (const wxString& group : smaart::ParseMemberList(reply.Get(wxS("Members")))) {
            if (GroupSendable(s.type, group))
                s.groups.push_back(group);
            else
                LeaveOut(wxString::Format(wxS("the %s group \"%s\""), ListsName(s.type), Abbreviated(group)));
        }
        // A type without a usable group is finished at once and leaves its text empty.
        if (!s.groups.empty()) {
            s.groupIndex = 0;
            askGroup();
        } else {
            finishType();
        }
        return;
    }
    const wxString& group = s.groups[s.groupIndex];
    for (const wxString& m : smaart::ParseMemberList(reply.Get(wxS("Members")))) {
        if (MeasurementSendable(s.type, group, m))
            text += wxS('\r') + m;
        else
            LeaveOut(wxString::Format(wxS("the %s measurement \"%s\" of the group \"%s\""), ListsName(s.type),
                                      Abbreviated(m), Abbreviated(group)));
    }
    // The index moves on before the check, so the line break is written only between groups and
    // not after the last one.
    ++s.groupIndex;
    if (s.groupIndex < int(s.groups.size())) {
        text += wxS('\n');
        askGroup();
    } else {
        finishType();
    }
}

// The hub of the idle state, reached after a run, after a setting sent while idle and after the
// state queries. A run asked for meanwhile comes first, then the unsent settings, one per call;
// only when none is left does the wait for the next state query begin.
void SmaartAnalyser::Poll()
{
    if (m_running) {
        SelectGroup();
        return;
    }
    if (SendIdleSetting())
        return;
    WaitThen(m_options.pollInterval, &SmaartAnalyser::OnPollTimer);
    m_pollWait = true;
}

// Sends at most one changed setting and returns whether it did. The reply leads back to Poll
// whatever its result, so several changes go out one after another: with averaging and delay both
// changed, the first call sends 300 and the next one 400.
bool SmaartAnalyser::SendIdleSetting()
{
    auto then = [this](int, smaart::SmaartReply&) { Poll(); };
    const wxString tfnMeasurement = m_transferLists->SelectedMeasurementName();
    if (m_idleSpectrumAveraging) {
        // The flag is cleared before the request goes out, so if it is set again while the reply
        // is awaited, the newer value is sent in the next round.
        m_idleSpectrumAveraging = false;
        SendRequest(300,
                    wxString::Format(wxS("Type:0\nMeas:%s\nAvg:%d"),
                                     m_spectrumLists->SelectedMeasurementName(), m_spectrumAveraging),
                    then);
    } else if (m_idleTransferAveraging) {
        m_idleTransferAveraging = false;
        SendRequest(
            300, wxString::Format(wxS("Type:1\nMeas:%s\nAvg:%d"), tfnMeasurement, m_transferAveraging), then);
    } else if (m_idleDelay) {
        m_idleDelay = false;
        SendRequest(400,
                    wxS("Type:1\nMeas:") + tfnMeasurement + wxS("\nDelay:") + smaart::FormatDelay(m_delay),
                    then);
    } else if (m_idleTracking) {
        m_idleTracking = false;
        SendRequest(
            402, wxString::Format(wxS("Type:1\nMeas:%s\nTrack:%d"), tfnMeasurement, m_delayTracking ? 1 : 0),
            then);
    } else {
        return false;
    }
    return true;
}

void SmaartAnalyser::OnPollTimer()
{
    // A run may have been requested during the wait; it then takes the place of the state query.
    if (m_running)
        SelectGroup();
    else
        QuerySpectrumState();
}

// The first half of an idle round. The transfer measurement is asked about only if the spectrum
// one is not running or none is selected.
void SmaartAnalyser::QuerySpectrumState()
{
    if (!m_spectrumLists->HasSelection()) {
        QueryTransferState();
        return;
    }
    SendRequest(202,
                wxString::Format(wxS("Type:0\nGroup:%s\nMeas:%s"), m_spectrumLists->SelectedGroupName(),
                                 m_spectrumLists->SelectedMeasurementName()),
                [this](int r, smaart::SmaartReply& reply) { OnSpectrumState(r, reply); });
}

// The part that both state replies share. When it returns false, the next step has already been
// started and the caller must simply return.
bool SmaartAnalyser::TakeStateReply(int result, smaart::SmaartReply& reply)
{
    if (result != smaart::kSuccess || reply.Status() != 0) {
        Poll();
        return false;
    }
    // Checked before the reply's State is taken over, since a run requested while the query was
    // out would otherwise be overwritten by the analyser's older "not running".
    if (m_running) {
        SelectGroup();
        return false;
    }
    m_running = reply.Get(wxS("State")) == wxS("1");
    return true;
}

// If the analyser turns out to be measuring already, the run is joined in the given mode by way of
// SelectGroup; if not, the idle round goes on with the given step.
void SmaartAnalyser::ReportState(int event, int mode, WaitStep otherwise)
{
    SmaartEvent state(event);
    OnSmaartEvent(state);
    if (m_running) {
        m_requestedMode = mode;
        SelectGroup();
    } else {
        (this->*otherwise)();
    }
}

void SmaartAnalyser::OnSpectrumState(int result, smaart::SmaartReply& reply)
{
    if (!TakeStateReply(result, reply))
        return;
    // A setting the user changed meanwhile, not sent yet, is not overwritten
    // by the analyser's older value.
    if (!m_idleSpectrumAveraging)
        if (const auto avg = smaart::ParseWholeInt(reply.Get(wxS("Avg"))))
            m_spectrumAveraging = *avg;
    ReportState(5, kModeSpectrum, &SmaartAnalyser::QueryTransferState);
}

void SmaartAnalyser::QueryTransferState()
{
    if (!m_transferLists->HasSelection()) {
        Poll();
        return;
    }
    SendRequest(202,
                wxString::Format(wxS("Type:1\nGroup:%s\nMeas:%s"), m_transferLists->SelectedGroupName(),
                                 m_transferLists->SelectedMeasurementName()),
                [this](int r, smaart::SmaartReply& reply) { OnTransferState(r, reply); });
}

// A field that is absent or cannot be parsed leaves the stored value as it was.
void SmaartAnalyser::ReadTransferState(smaart::SmaartReply& reply, bool withDelay)
{
    if (const auto avg = smaart::ParseWholeInt(reply.Get(wxS("Avg"))))
        m_transferAveraging = *avg;
    if (withDelay)
        if (const auto delay = smaart::ParseLeadingNumber(reply.Get(wxS("Delay"))))
            m_delay = *delay;
}

void SmaartAnalyser::OnTransferState(int result, smaart::SmaartReply& reply)
{
    if (!TakeStateReply(result, reply))
        return;
    // Each setting is guarded by its own flag: with only m_idleDelay set, the reply still updates
    // averaging and tracking while m_delay keeps the user's value.
    if (!m_idleTransferAveraging)
        if (const auto avg = smaart::ParseWholeInt(reply.Get(wxS("Avg"))))
            m_transferAveraging = *avg;
    if (!m_idleDelay)
        if (const auto delay = smaart::ParseLeadingNumber(reply.Get(wxS("Delay"))))
            m_delay = *delay;
    if (!m_idleTracking)
        m_delayTracking = reply.Get(wxS("Track")) == wxS("1");
    ReportState(6, kModeTransfer, &SmaartAnalyser::Poll);
}

// Builds the reply handler that links the steps of a run. It looks at the transfer's result and
// m_running but not at the reply's status, so a request answered with a non-zero status does not
// break the chain.
SmaartAnalyser::ReplyStep SmaartAnalyser::ThenOrStop(WaitStep next)
{
    return [this, next](int r, smaart::SmaartReply&) {
        if (r == smaart::kSuccess && m_running)
            (this->*next)();
        else
            StopMeasurement();
    };
}

// The entry to a run. The requests follow in the order 102 (group), 300 (averaging), for transfer
// mode 400 (delay) and 402 (tracking), then 201 (start) and 203 (data), each sent from the reply
// to the one before.
void SmaartAnalyser::SelectGroup()
{
    m_autoDelay = false;
    // A new run sends every setting anyway.
    m_settingsPending = false;
    // The mode is fixed here for the whole run; a later change of m_requestedMode reaches
    // m_effectiveMode only through another SelectGroup. The value is also sent as the Type field,
    // so the modes must keep the numbers 0 for spectrum and 1 for transfer.
    m_effectiveMode = m_requestedMode;
    const MeasurementManager& lists = ListsOf(m_effectiveMode);
    m_currentGroup = lists.SelectedGroupName();
    m_currentMeasurement = lists.SelectedMeasurementName();
    // The result is not looked at here: a failure that lasts shows up at the next request, whose
    // reply goes through ThenOrStop.
    SendRequest(102, wxString::Format(wxS("Type:%d\nGroup:%s"), m_effectiveMode, m_currentGroup),
                [this](int, smaart::SmaartReply&) {
                    if (m_running)
                        SendAveraging();
                    else
                        StopMeasurement();
                });
}

// Used both for a new run and for settings changed during one. The two cases part again in
// StartMeasurement.
void SmaartAnalyser::SendAveraging()
{
    const bool spectrum = m_requestedMode == kModeSpectrum;
    const wxString text =
        wxString::Format(wxS("Type:%d\nMeas:%s\nAvg:%d"), spectrum ? 0 : 1,
                         (spectrum ? m_spectrumLists : m_transferLists)->SelectedMeasurementName(),
                         spectrum ? m_spectrumAveraging : m_transferAveraging);
    SendRequest(300, text, ThenOrStop(&SmaartAnalyser::SendDelay));
}

void SmaartAnalyser::SendDelay()
{
    if (m_requestedMode != kModeTransfer) {
        StartMeasurement();
        return;
    }
    SendRequest(400,
                wxS("Type:1\nMeas:") + m_transferLists->SelectedMeasurementName() + wxS("\nDelay:") +
                    smaart::FormatDelay(m_delay),
                ThenOrStop(&SmaartAnalyser::SendDelayTracking));
}

void SmaartAnalyser::SendDelayTracking()
{
    // Asked again because the mode can change while the reply to the delay request is awaited.
    if (m_requestedMode != kModeTransfer) {
        StartMeasurement();
        return;
    }
    SendRequest(402,
                wxString::Format(wxS("Type:1\nMeas:%s\nTrack:%d"), m_transferLists->SelectedMeasurementName(),
                                 m_delayTracking ? 1 : 0),
                ThenOrStop(&SmaartAnalyser::StartMeasurement));
}

void SmaartAnalyser::StartMeasurement()
{
    // The settings were resent in the middle of a run that is already started, so the start
    // request is skipped and the data requests simply continue.
    if (m_settingsPending) {
        m_settingsPending = false;
        RequestData();
        return;
    }
    const MeasurementManager& lists = ListsOf(m_effectiveMode);
    // Read again, since the selection can change while the settings are being sent. The data and
    // stop requests use these stored names and so keep to the measurement that was started, even
    // if the user then selects another.
    m_currentGroup = lists.SelectedGroupName();
    m_currentMeasurement = lists.SelectedMeasurementName();
    SendRequest(201, wxString::Format(wxS("Type:%d\nMeas:%s"), m_effectiveMode, m_currentMeasurement),
                ThenOrStop(&SmaartAnalyser::RequestData));
}

void SmaartAnalyser::RequestData()
{
    if (!m_running) {
        StopMeasurement();
        return;
    }
    // Changed settings go out between two data requests; the chain from SendAveraging comes back
    // here through StartMeasurement, which clears the flag.
    if (m_settingsPending) {
        SendAveraging();
        return;
    }
    if (m_effectiveMode == kModeSpectrum) {
        SendRequest(203, wxString::Format(wxS("Type:0\nMeas:%s\nBand:%d"), m_currentMeasurement, m_band),
                    [this](int r, smaart::SmaartReply& reply) { OnSpectrumData(r, reply); });
    } else {
        SendRequest(203,
                    wxString::Format(wxS("Type:1\nMeas:%s\nSmoothMag:%d\nSmoothPhs:%d\nResolution:%d"),
                                     m_currentMeasurement, m_smoothing, m_smoothing, m_smoothing),
                    [this](int r, smaart::SmaartReply& reply) { OnTransferData(r, reply); });
    }
}

// The part that both data replies share; as with TakeStateReply, false means that the next step is
// already arranged.
bool SmaartAnalyser::TakeDataReply(int result, smaart::SmaartReply& reply)
{
    if (!m_running) {
        StopMeasurement();
        return false;
    }
    if (result != smaart::kSuccess) {
        // A failed transfer repeats the whole set-up, while a non-zero status below only asks for
        // the data again.
        WaitThen(m_options.runRetry, &SmaartAnalyser::SelectGroup);
        return false;
    }
    if (reply.Status() != 0) {
        WaitThen(m_options.runRetry, &SmaartAnalyser::RequestData);
        return false;
    }
    m_running = reply.Get(wxS("State")) == wxS("1");
    return true;
}

// For a run that ended without StopMeasurement, so no stop request is sent. If the analyser is in
// fact still measuring, a later state query can find it and join the run again.
void SmaartAnalyser::ReportRunEnded()
{
    SmaartEvent stopped(7);
    OnSmaartEvent(stopped);
    Poll();
}

void SmaartAnalyser::OnSpectrumData(int result, smaart::SmaartReply& reply)
{
    if (!TakeDataReply(result, reply))
        return;
    // With changed settings still to be sent, the reply carries the old averaging, which must not
    // replace the user's.
    if (!m_settingsPending)
        if (const auto avg = smaart::ParseWholeInt(reply.Get(wxS("Avg"))))
            m_spectrumAveraging = *avg;
    if (m_running) {
        if (auto data = smaart::DecodeSpectrum(reply.Data(), reply.DataSize())) {
            SmaartSpectrumData event(std::move(*data));
            OnSmaartEvent(event);
            return;
        }
        // Data that cannot be decoded ends the run here just as a stopped analyser does.
        m_running = false;
    }
    ReportRunEnded();
}

void SmaartAnalyser::OnTransferData(int result, smaart::SmaartReply& reply)
{
    if (!TakeDataReply(result, reply))
        return;
    if (!m_settingsPending)
        ReadTransferState(reply, true);
    // Stays empty when the field is missing or not a whole number; the decoder is given the
    // optional as it is.
    const std::optional<double> invalid = smaart::ParseWholeNumber(reply.Get(wxS("Invalid")));
    if (m_running) {
        if (auto data = smaart::DecodeTransfer(reply.Data(), reply.DataSize(), invalid)) {
            SmaartTransferData event(std::move(*data));
            OnSmaartEvent(event);
            return;
        }
        m_running = false;
    }
    ReportRunEnded();
}

// Also serves as the way out when a step fails, hence m_running is cleared here too. The stop
// names the stored measurement rather than the selected one, and Poll follows whatever the result.
void SmaartAnalyser::StopMeasurement()
{
    m_running = false;
    SendRequest(200, wxString::Format(wxS("Type:%d\nMeas:%s"), m_effectiveMode, m_currentMeasurement),
                [this](int, smaart::SmaartReply&) { Poll(); });
}

// Runs with a timeout of its own, and on success the run goes on with the next data request.
void SmaartAnalyser::SendAutoDelay()
{
    m_autoDelay = false;
    const wxString measurement = m_transferLists->SelectedMeasurementName();
    // With no measurement to name, control goes back to Poll, which sets the run up again if
    // m_running still holds.
    if (measurement.empty()) {
        Poll();
        return;
    }
    SendRequest(401, wxString::Format(wxS("Meas:%s\nAuto:%d"), measurement, 4),
                ThenOrStop(&SmaartAnalyser::RequestData), m_options.autoDelayTimeout);
}

}  // namespace analyser
