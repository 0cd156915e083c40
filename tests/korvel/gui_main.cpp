// Test main for the scene toolkit's tests: starts the toolkit (a wxApp
// without a main loop of its own), runs every test, shuts the toolkit down.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

namespace {
class TestApp : public wxApp {
 public:
  bool OnInit() override {
    wxInitAllImageHandlers();
    return true;
  }
};
}  // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!wxEntryStart(argc, argv)) return 2;
  int rc = 2;
  if (wxTheApp && wxTheApp->CallOnInit()) rc = RUN_ALL_TESTS();
  if (wxTheApp) wxTheApp->OnExit();
  wxEntryCleanup();
  return rc;
}
