// Which documents may use a window's page bridge: those from the local page folder and those of
// the configured site's origin. The host names the calling document's address with every page
// call, followed by the addresses of the window's other documents: the browser runs with web
// security off and local files allowed to read each other, so any document of a window can run
// script in any other of its frames (`parent.cefhx.call(...)` runs in the parent's context), and
// a call is only as trusted as the least trusted document that shares its window.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cef {

// True when the document at `url` may call: a "file:" address whose decoded path lies under
// `localFolder` exactly as given (letter case included: "RESOURCE" is another folder than
// "resource"; no "." or ".." segment, no NUL), or an "http:"/"https:" address of the same origin
// (scheme, host, port) as `siteUrl`. An empty folder or site trusts nothing of its kind.
bool isTrustedCaller(std::string_view url, std::string_view localFolder, std::string_view siteUrl);

class PageCallers {
public:
    // Set once at start; until then no named document may call. `localFolder` as the windows'
    // addresses spell it, with "/" separators and a closing "/".
    static void trust(std::string localFolder, std::string siteUrl);
    static bool mayCall(std::string_view url);
    // The window's documents, the calling one first: null when the call may go on, else the
    // address that forbids it. The caller must be trusted; the others trusted or the empty
    // document "about:blank" (which holds only what a frame that can script it wrote).
    static std::optional<std::string> refusal(const std::vector<std::string>& documents);
    // Whether a document at `url` may load into a frame of a window: anything but a "file:"
    // address outside the local page folder, an "about:srcdoc" frame or a "data:" address.
    static bool mayLoadInFrame(std::string_view url);

private:
    static inline std::string folder_;
    static inline std::string site_;
};

}  // namespace cef
