// What every dialog of the program gets before it shows: it fits the screen
// it opens on and closes on Escape as Cancel.
//
// A dialog larger than the client area of its display (the screen less the
// desktop's panels) is made as large as that area, with its contents in a
// scrolled window where they need more room than that; a dialog placed
// partly off the area is moved onto it. Escape with no modifier closes the
// dialog as its Cancel button would: a button of id wxID_CANCEL is clicked
// (the toolkit's own buttons are left to the toolkit), and a dialog without
// one is closed as from its caption, so its own close handler answers.
#pragma once

#include <wx/gdicmn.h>
#include <wx/modalhook.h>

class wxDialog;
class wxTopLevelWindow;
class wxWindow;

// The client area of the display that shows most of `window` (of its
// parent while the window has no place yet; the first display without
// either).
wxRect DisplayClientArea(const wxWindow* window);

// The client area every display is taken to have from now on (a screen of
// another size than the one the program runs on); an empty rectangle
// returns to the displays' own.
void SetDisplayClientAreaForTest(const wxRect& area);

// Makes the window no larger than the client area of its display and moves
// it onto that area. A dialog whose contents need more room than that gets
// them in a scrolled window.
void FitToDisplay(wxTopLevelWindow* window);

// Closes the dialog on Escape as Cancel (see above). Calling it again for
// the same dialog changes nothing.
void CloseOnEscape(wxDialog* dialog);

// While it lives, gives every modal dialog FitToDisplay and CloseOnEscape
// just before it shows. The program keeps one for its whole run.
class DialogKeeper : public wxModalDialogHook {
public:
    DialogKeeper() { Register(); }
    ~DialogKeeper() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
};
