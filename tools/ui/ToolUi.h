#pragma once
// Message boxes and pictures shared by the dialog programs.
#include <wx/wx.h>
#include <wx/iconbndl.h>

#include <functional>
#include <string>

namespace VornaTools {

// A message box with an OK button only and, unless a caption is given, the
// program's name as caption.
void ShowToolMessage(const wxString& text, const wxString& caption = wxString(), long iconStyle = 0,
                     wxWindow* parent = nullptr);

// A line of the program's log, its standard error: the program's name,
// " : " and the text, so that a refusal the user was shown stays on record.
void LogToolLine(const std::string& text);

// While set, messages go to the hook instead of a box (for automated runs,
// where nobody is there to press OK).
using MessageHook = std::function<void(const wxString& text, const wxString& caption)>;
void SetMessageHook(MessageHook hook);

// The programs' icon in the usual sizes, drawn at run time.
wxIconBundle ToolIcons();
// The banner picture at the top of the campaign's configuration dialog.
wxBitmap BannerBitmap(int width, int height);

// Whether a dialog program uses the per-user data folder: never, or as the
// battle program's "folders.ini" beside it says (UseLocalDirectory not 0).
enum class UserDataFolderUse { Never, AsConfigured };

// The entry of a dialog program: when its own folder, or the per-user data
// folder where the program uses it, is too long for any path built from it,
// its line on standard error and 1, before the display is opened; otherwise
// the wx application's run.
int RunToolProgram(int argc, char** argv, UserDataFolderUse userData);

// UTF-8 text as a wx string.
inline wxString Text(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

} // namespace VornaTools
