#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/array.h"
#include "runtime/record.h"
#include "runtime/value.h"

// The download engine's records and messages read as plain values.
namespace download {

// A value's text; null is the empty text.
std::string text(const rt::Value& v);
// The items of an array as texts; anything but an array is the empty list.
std::vector<std::string> textsOf(const rt::Value& array);
rt::Ref<rt::Array> arrayOf(const std::vector<std::string>& items);
// Whether the array `array` holds the text `value`.
bool holds(const rt::Value& array, const std::string& value);
// A module record's file record at `index`, or null.
rt::Ref<rt::Record> fileAt(const rt::Ref<rt::Record>& module, int32_t index);

}  // namespace download
