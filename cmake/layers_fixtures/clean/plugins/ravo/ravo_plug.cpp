// A plug-in builds on the core.
#include "plugins/core/lib.h"
#include "runtime/cffi/hx_cffi.h"
