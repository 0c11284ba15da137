#pragma once

namespace msgloop {
using Lookup = morvick::Expected<Window*>;
}
