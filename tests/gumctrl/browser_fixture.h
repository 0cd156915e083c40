// The fixture of the property-browser tests: the object tree with a 4 x 8
// device, an element "/Local/Browser" holding one property of every type
// the object model can create, a writer standing for the rest of the
// program, and a recorder of the error records logged.
#pragma once

#include <memory>
#include <vector>

#include <wx/filefn.h>
#include <wx/log.h>

#include "gum/guarded.h"
#include "gum/tree.h"
#include "support/devicetree.h"

// GoogleTest prints texts as text.
inline void PrintTo(const wxString& s, std::ostream* os)
{
    *os << '"' << s.utf8_string() << '"';
}

namespace gctest {

// Error-level log records while alive.
class ErrorLog : public wxLog {
public:
    ErrorLog() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~ErrorLog() override { wxLog::SetActiveTarget(m_previous); }
    const std::vector<wxString>& Records() const { return m_records; }
    void Clear() { m_records.clear(); }
    bool Contains(const wxString& text) const
    {
        for (const wxString& r : m_records)
            if (r == text)
                return true;
        return false;
    }
    int Count(const wxString& text) const
    {
        int n = 0;
        for (const wxString& r : m_records)
            n += r == text;
        return n;
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        if (level <= wxLOG_Error)
            m_records.push_back(msg);
    }

private:
    wxLog* m_previous;
    std::vector<wxString> m_records;
};

class BrowserTest : public guitest::DeviceTreeTest {
protected:
    wxSize FrameSize() const override { return wxSize(900, 560); }

    void SetUp() override
    {
        // The browser's icons are read from "resources", like the theme.
        m_cwd = wxGetCwd();
        wxSetWorkingDirectory(wxString::FromUTF8(guitest::SourceDir()));
        DeviceTreeTest::SetUp();
        tree = gum::Tree::Get();
        writer = std::make_unique<gum::Proxy>();
        writer->SetLevel(gum::kLevelInternal);
        device = AddDevice(1, "DEV1");
        ASSERT_TRUE(writer->AddElement(kBrowser, ""));
        const struct {
            int type;
            const char* name;
        } props[] = {{0, "I8"},   {1, "I16"},  {2, "I32"},   {3, "I64"},    {4, "F32"},    {5, "F64"},
                     {6, "Text"}, {9, "Flag"}, {10, "Mode"}, {11, "Curve"}, {12, "Health"}};
        for (const auto& p : props)
            ASSERT_TRUE(writer->AddProperty(kBrowser, p.type, p.name, "")) << p.name;
        // Floats with limits, as every float of a device has.
        for (const char* f : {"F32", "F64"}) {
            ASSERT_TRUE(Set<double>(P(f), -100.0, &gum::Property::SetMin));
            ASSERT_TRUE(Set<double>(P(f), 100.0, &gum::Property::SetMax));
        }
        for (const char* c : {"Off", "Low", "High"})
            ASSERT_TRUE(writer->AddPropertyChoice(P("Mode"), c));
    }
    void TearDown() override
    {
        FrameTest::TearDown();
        writer.reset();
        gum::Shutdown();
        wxSetWorkingDirectory(m_cwd);
    }

    static gum::Path P(const wxString& name) { return kBrowser.WithProperty(gum::Intern(name)); }
    template <typename T>
    bool Set(const gum::Path& path, const T& value, gum::PropertySetter<T> member = &gum::Property::SetValue)
    {
        return gum::GuardedSet<T>(tree, gum::kLevelInternal, writer.get(), path, member, value);
    }
    template <typename T>
    T Get(const gum::Path& path, gum::PropertyGetter<T> member = &gum::Property::GetValue)
    {
        T value{};
        gum::GuardedGet<T>(tree, gum::kLevelInternal, path, member, value);
        return value;
    }

    inline static const gum::Path kBrowser = gum::Path("/Local/Browser");
    gum::Tree* tree = nullptr;
    gum::Path device;
    std::unique_ptr<gum::Proxy> writer;
    wxString m_cwd;
};

}  // namespace gctest
