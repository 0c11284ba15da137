/*
 * Converts between runtime values and plain texts, and looks up a module record's file record.
 * textsOf turns anything that is not an array into an empty list, and holds is a linear scan over
 * that list.
 */
#include "lobby/download/record_values.h"

#include "runtime/convert.h"

namespace download {

std::string text(const rt::Value& v) {
    return rt::fromValue<std::string>(v);
}

std::vector<std::string> textsOf(const rt::Value& array) {
    std::vector<std::string> texts;
    if (rt::Ref<rt::Array> a = array.asArray()) {
        for (const rt::Value& v : a->items()) texts.push_back(text(v));
    }
    return texts;
}

rt::Ref<rt::Array> arrayOf(const std::vector<std::string>& items) {
    auto array = rt::make<rt::Array>();
    for (const std::string& item : items) array->push(rt::Value(item));
    return array;
}

bool holds(const rt::Value& array, const std::string& value) {
    // Converts the whole array to texts on every call.
    for (const std::string& item : textsOf(array)) {
        if (item == value) return true;
    }
    return false;
}

rt::Ref<rt::Record> fileAt(const rt::Ref<rt::Record>& module, int32_t index) {
    // A null module or a missing "downloads" array both lead to null instead of a lookup.
    rt::Ref<rt::Array> files = module ? module->get("downloads").asArray() : nullptr;
    return files ? files->get(index).asRecord() : nullptr;
}

}  // namespace download
