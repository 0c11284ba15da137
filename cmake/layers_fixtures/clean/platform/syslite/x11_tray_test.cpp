// A test of syslite also drives the loop from msgloop's test support.
#include "platform/msgloop/test_support.h"
#include "platform/syslite/tray.h"
