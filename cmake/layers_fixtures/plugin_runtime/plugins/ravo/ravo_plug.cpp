// A plug-in reaching the runtime past hx_cffi.
#include "plugins/core/lib.h"
#include "runtime/cffi/hx_cffi.h"
#include "runtime/record.h"
