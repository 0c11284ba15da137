// A close from the desktop that reaches the program while the window's page still runs. The
// window manager's close (its close button, Alt+F4, `wmctrl -c`) goes to Chromium, which closes
// the page at once unless the page asks to stay. Every program document gets a "beforeunload"
// handler that asks, so the close reaches the host as a leave-page prompt: the host refuses it
// and the program's on_close decides, with the page there to answer (page_events.*). Chromium
// lets a document ask only after a user's activation: the host gives each main document one as
// its script context is made.
#pragma once

#include <string>

namespace cefhx {

// The script added to every document: in a window's top document, a "beforeunload" handler that
// asks to stay, except when the document is leaving by a navigation of its own. Chromium fires
// "navigate" for such a navigation just before "beforeunload"; one that a listener cancelled
// never reaches "beforeunload", and a download or a move within the document unloads nothing.
const std::string& closePromptScript();

// Evaluated in a window's top document right before the host navigates or reloads it: the
// next leave goes without asking. Without it the leave prompt's round trip would hold the
// navigation long enough for an earlier one's late outcome (an error page of a refused address)
// to cancel it.
inline constexpr const char* kHostLeavesExpression = "window.__cefhxLeave && window.__cefhxLeave()";

// Evaluated with a user gesture in each new main document, so that its handler may ask.
inline constexpr const char* kActivationExpression = "void 0";

}  // namespace cefhx
