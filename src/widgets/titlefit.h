// Window widths that keep a title whole in the window manager's title bar.
//
// Window managers draw a title in the bold system font between the window's
// buttons and cut it with an ellipsis where the window is narrower. A
// dialog that is sized by its contents alone can end up narrower than its
// own title ("Device ne...k settings"); these helpers widen it.
#pragma once

#include <wx/string.h>

class wxWindow;
class wxTopLevelWindow;

// The outer width a window needs for `title` whole in its title bar: the
// title in the bold system font, a margin of one button width on each side
// and room for three buttons (close, and minimise and maximise where the
// window manager gives them). A button is as wide as the title bar is high
// (the text's height and its padding).
int TitleBarWidth(const wxString& title);

// Makes the window's minimum width at least TitleBarWidth of its current
// title and widens it to that when it is narrower. Call after the window's
// contents are laid out (after Fit), and again after a change of title.
void FitTitle(wxTopLevelWindow* window);

// A Yes/No (or other buttons) question box like wxMessageBox, as wide as its
// title needs. Returns wxYES, wxNO, wxOK or wxCANCEL as wxMessageBox does.
int QuestionBox(const wxString& message, const wxString& title, long style, wxWindow* parent);
