#pragma once

#include <string>

#include "platform/shared/expected.h"
#include "platform/shared/held_folder.h"

namespace haldor {

// Writes `content` to a new file beside `path`, flushes it to disk and renames it over `path`,
// so that `path` holds either its old or its new content at any moment. A failure names the
// file, the call and the system's reason ("write UpdateTemp.ini.tmp12: No space left on device
// (errno 28)"); `path` then keeps its old content.
morvick::Expected<void> WriteFileAtomically(const std::string& path, const std::string& content);

// Moves the file `from` of the folder over `to` there in one step after flushing `from` to disk;
// `to` never appears torn, and a link at `to` is replaced, never written through.
bool ReplaceFileAtomically(const morvick::HeldFolder& folder, const std::string& from,
                           const std::string& to);

}  // namespace haldor
