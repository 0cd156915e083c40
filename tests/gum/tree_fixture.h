// Shared helpers of the tree tests: a fresh object model per test and a
// proxy that records everything it hears.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gum/tree.h"

namespace gum::testing {

// Each test gets its own tree: SetUp creates it and TearDown shuts it down. T() dereferences
// Tree::Get() with no check, and that pointer is null before Init() and after Shutdown(), so call
// T() only while the test's tree exists.
class TreeTest : public ::testing::Test {
protected:
    void SetUp() override { Init(); }
    void TearDown() override { Shutdown(); }
    static Tree& T() { return *Tree::Get(); }
};

// Records every handler call as one line, "<event> <path>".
class Recorder : public Proxy {
public:
    std::vector<std::string> events;
    std::function<void(const std::string&)> onEvent;  // runs after recording

    // The line is stored before the callback runs, so a callback that looks at events already
    // finds the current line there, as its last entry.
    void Record(const std::string& line)
    {
        events.push_back(line);
        if (onEvent)
            onEvent(line);
    }
    static std::string S(const Path& p) { return p.ToString().ToStdString(); }

    void OnVariableChanged(PathName v) override { Record("variable " + v.Text().ToStdString()); }
    void OnElementAdded(const Path& p) override { Record("added " + S(p)); }
    void OnElementRemoved(const Path& p) override { Record("removed " + S(p)); }
    void OnElementMoved(const Path& p) override { Record("moved " + S(p)); }
    // Both paths go into one line, old path first, so a rename from A1 to A9 reads as a single
    // event.
    void OnElementModified(const Path& a, const Path& b) override { Record("modified " + S(a) + " " + S(b)); }
    void OnElementChanged(const Path& p) override { Record("changed " + S(p)); }
    void OnPropertyAdded(const Path& p) override { Record("property added " + S(p)); }
    void OnPropertyRemoved(const Path& p) override { Record("property removed " + S(p)); }
    void OnPropertyModified(const Path& a, const Path& b) override
    {
        Record("property modified " + S(a) + " " + S(b));
    }
    void OnPropertyChanged(const Path& p) override { Record("value " + S(p)); }
    void OnAccessChanged(const Path& p) override { Record("access " + S(p)); }
    // The batch line is recorded before the base handler runs, so it comes ahead of any lines that
    // handler causes.
    void OnNotify(const std::vector<Path>& paths) override
    {
        std::string line = "batch";
        for (const Path& p : paths)
            line += " " + S(p);
        Record(line);
        Proxy::OnNotify(paths);
    }
    // Swapping leaves events empty, so the next call returns only what was heard since this one
    // and a test can check its steps one by one.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }
};

using Lines = std::vector<std::string>;

}  // namespace gum::testing
