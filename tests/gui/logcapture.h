// Records what is logged while alive (in place of the active log target,
// which it puts back afterwards).
#pragma once

#include <string>
#include <vector>

#include <wx/log.h>

namespace guitest {

class LogCapture : public wxLog {
public:
    struct Record {
        wxLogLevel level;
        wxString text;
        std::string function;
    };
    LogCapture() { m_previous = wxLog::SetActiveTarget(this); }
    ~LogCapture() override { wxLog::SetActiveTarget(m_previous); }

    std::vector<Record> records;
    std::vector<wxString> Texts() const
    {
        std::vector<wxString> texts;
        for (const Record& r : records)
            texts.push_back(r.text);
        return texts;
    }
    // Whether `text` was logged at `level`.
    bool Has(wxLogLevel level, const wxString& text) const
    {
        for (const Record& r : records)
            if (r.level == level && r.text == text)
                return true;
        return false;
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override
    {
        records.push_back({level, msg, info.func ? info.func : ""});
    }

private:
    wxLog* m_previous = nullptr;
};

}  // namespace guitest
