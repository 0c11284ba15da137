// Test equipment of the core stands in for the host, with the runtime.
#include "runtime/object.h"
#include "runtime/primitive.h"
