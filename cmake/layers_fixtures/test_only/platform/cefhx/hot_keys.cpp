// A library file using what only the layer's tests may.
#include "platform/msgloop/msgloop.h"
#include "platform/msgloop/test_support.h"
