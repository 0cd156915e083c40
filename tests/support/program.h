// The program's own start-up for tests of the whole main window: the start-up
// unit runs as the program runs it, with the repository as the working folder
// (where it finds its resources), a home folder of its own (the
// single-instance lock and the settings live there) and the listener on
// loopback at a port the system picks. Tests change `hooks` before Start.
#pragma once

#include <functional>

#include <gtest/gtest.h>
#include <wx/string.h>

#include "gui/startup.h"

class MainFrame;

namespace guitest {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the start-up with `hooks` and waits until the listener runs.
    // Null (with a test failure) when either does not happen.
    MainFrame* Start();
    // Runs the program's quit command, waits until the main window is gone,
    // calls `whenClosed` (what the test must stop before the shut-down
    // steps) and runs the shut-down steps. Nothing when the program is not
    // running.
    void Close(const std::function<void()>& whenClosed = nullptr);

    StartupHooks hooks;
    Startup startup;
    wxString m_home;

private:
    wxString m_oldHome, m_oldDir;
};

}  // namespace guitest
