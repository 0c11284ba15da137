// A msgloop user includes msgloop's public header.
#include "platform/msgloop/msgloop.h"
#include "platform/shared/host_windows.h"
#include "runtime/record.h"
