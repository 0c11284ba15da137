#pragma once

#include <string>

#include "platform/shared/expected.h"

namespace haldor {

// Writes `content` to a new file beside `path`, flushes it to disk and renames it over `path`,
// so that `path` holds either its old or its new content at any moment. A failure names the
// file, the call and the system's reason ("write UpdateTemp.ini.tmp12: No space left on device
// (errno 28)"); `path` then keeps its old content.
morvick::Expected<void> WriteFileAtomically(const std::string& path, const std::string& content);

// Moves `from` over `to` in one step after flushing `from` to disk; `to` never appears torn.
bool ReplaceFileAtomically(const std::string& from, const std::string& to);

}  // namespace haldor
