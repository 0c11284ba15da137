// The binding meets the browser host at its contract headers only.
#include "lobby/bindings/value_access.h"
#include "platform/cefhx/host_contract.h"
#include "platform/cefhx/primitive_list.h"
#include "runtime/class_builder.h"
