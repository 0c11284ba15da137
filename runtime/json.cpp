/*
 * Converts between runtime values and JSON text through jsoncpp. Json::parse sets up a strict
 * reader and turns its tree into values with fromJson. It reports every failure as JsonError.
 * Json::stringify runs a Writer, which walks the value recursively and appends compact text to its
 * out string. The Writer keeps a stack of the containers it has open, so it refuses a value
 * reachable from itself instead of recursing without end.
 */
#include "runtime/json.h"

#include <json/json.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "runtime/array.h"
#include "runtime/bytes.h"
#include "runtime/class_info.h"
#include "runtime/name_table.h"
#include "runtime/object.h"
#include "runtime/record.h"
#include "runtime/text_escape.h"

namespace rt {
namespace {

// Recursively maps one jsoncpp node to a value. Its only caller is parse, so nesting here never
// goes past the reader's stack limit.
Value fromJson(const ::Json::Value& json) {
    switch (json.type()) {
        case ::Json::nullValue:
            return Value();
        case ::Json::booleanValue:
            return Value(json.asBool());
        case ::Json::intValue:
        case ::Json::uintValue:
            // An integer that jsoncpp holds as int or uint becomes Int only when it fits in int32.
            // Values such as 2147483648 or 3000000000 fall through to Float.
            if (json.isInt()) return Value(static_cast<int32_t>(json.asInt()));
            return Value(json.asDouble());
        case ::Json::realValue:
            return Value(json.asDouble());
        case ::Json::stringValue: {
            const char* begin = nullptr;
            const char* end = nullptr;
            json.getString(&begin, &end);
            return Value(std::string_view(begin, static_cast<size_t>(end - begin)));
        }
        case ::Json::arrayValue: {
            auto array = make<Array>();
            for (const ::Json::Value& item : json) array->push(fromJson(item));
            return Value(array);
        }
        case ::Json::objectValue: {
            // Members come out sorted by name; the source offset of each value restores the
            // order of the text.
            std::vector<std::string> names = json.getMemberNames();
            // Sorting by start offset restores the order of the text. For {"b":1,"a":2} the names
            // arrive as a, b and leave as b, a.
            std::stable_sort(names.begin(), names.end(), [&](const auto& a, const auto& b) {
                return json[a].getOffsetStart() < json[b].getOffsetStart();
            });
            auto record = make<Record>();
            for (const std::string& name : names) record->set(name, fromJson(json[name]));
            return Value(record);
        }
    }
    return Value();
}

class Writer {
public:
    std::string out;

    void write(const Value& value) {
        switch (value.type()) {
            case ValueType::Bool:
                out += value.toBool() ? "true" : "false";
                return;
            case ValueType::Int:
                out += std::to_string(value.toInt());
                return;
            case ValueType::Float:
                writeFloat(value.toFloat());
                return;
            case ValueType::String:
                writeString(value.str());
                return;
            case ValueType::Bytes:
                writeString(value.asBytes()->view());
                return;
            case ValueType::Enum:
                out += std::to_string(value.enumIndex());
                return;
            case ValueType::Array:
                writeArray(value);
                return;
            case ValueType::Record:
            case ValueType::Object:
                writeFields(value);
                return;
            // Null and every type without a case here is written as null. Fields that hold
            // functions never reach this line, because writeField skips them.
            default:
                out += "null";
                return;
        }
    }

private:
    // Marks a container as being written for as long as it is open.
    class Visit {
    public:
        // Refuses a container that is already on the stack, meaning it is being written somewhere
        // above this call. The destructor pops it, including when a nested write throws. A
        // container that appears twice side by side therefore passes.
        Visit(std::vector<const HeapObject*>& open, const Value& value) : open_(open) {
            if (std::find(open.begin(), open.end(), value.heap()) != open.end()) {
                throw JsonError("Cannot write a value that contains itself as JSON");
            }
            open.push_back(value.heap());
        }
        ~Visit() { open_.pop_back(); }

    private:
        std::vector<const HeapObject*>& open_;
    };

    void writeFloat(double number) {
        // Infinity and NaN have no JSON form, so they become null.
        if (!std::isfinite(number)) {
            out += "null";
            return;
        }
        // "-0" would read back as the integer 0.
        if (number == 0 && std::signbit(number)) {
            out += "-0.0";
            return;
        }
        // to_chars without a format writes the shortest text that reads back to the same double,
        // far under 64 characters. For example, 0.1 gives "0.1" and 0.0 gives "0".
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
        out.append(buffer, result.ptr);
    }

    void writeString(std::string_view text) {
        static constexpr char kHex[] = "0123456789abcdef";
        out += '"';
        appendEscaped(out, text,
                      {{'"', "\\\""},
                       {'\\', "\\\\"},
                       {'\b', "\\b"},
                       {'\f', "\\f"},
                       {'\n', "\\n"},
                       {'\r', "\\r"},
                       {'\t', "\\t"}},
                      [](std::string& to, unsigned char c) {
                          to += "\\u00";
                          to += kHex[c >> 4];
                          to += kHex[c & 0x0F];
                      });
        out += '"';
    }

    void writeArray(const Value& value) {
        Visit visit(open_, value);
        const Ref<Array> array = value.asArray();
        out += '[';
        for (int i = 0; i < array->size(); ++i) {
            if (i > 0) out += ',';
            write(array->get(i));
        }
        out += ']';
    }

    // first is shared by all fields of one container. A comma goes before each written field
    // except the first, so a skipped function field leaves no stray comma.
    void writeField(bool& first, std::string_view name, const Value& field) {
        if (field.isFunction()) return;
        if (!first) out += ',';
        first = false;
        writeString(name);
        out += ':';
        write(field);
    }

    void writeFields(const Value& value) {
        Visit visit(open_, value);
        bool first = true;
        out += '{';
        // A record writes its fields in stored order, naming each through the name table. Any
        // other object writes the instance fields its class info lists, reading each through
        // value.get.
        if (const Ref<Record> record = value.asRecord()) {
            for (const Record::Field& field : record->fields()) {
                writeField(first, nameText(field.id), field.value);
            }
        } else {
            for (const std::string& name : value.asObject()->classInfo().fields()) {
                writeField(first, name, value.get(name));
            }
        }
        out += '}';
    }

    // Containers currently being written, innermost last, compared by heap address.
    std::vector<const HeapObject*> open_;
};

}  // namespace

Value Json::parse(std::string_view text) {
    ::Json::CharReaderBuilder builder;
    // failIfExtra rejects anything but whitespace after the value. With comments and trailing
    // commas turned off, text like "[1] // note" or "[1,]" also fails.
    builder["stackLimit"] = Json::kMaxDepth;
    builder["collectComments"] = false;
    builder["allowComments"] = false;
    builder["failIfExtra"] = true;
    builder["rejectDupKeys"] = false;
    builder["allowTrailingCommas"] = false;
    const std::unique_ptr<::Json::CharReader> reader(builder.newCharReader());
    ::Json::Value root;
    std::string errors;
    bool parsed = false;
    try {
        parsed = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (const ::Json::Exception& e) {
        // jsoncpp's reader raises its own exception for text nested beyond the stack limit.
        throw JsonError("Could not parse JSON: arrays and objects nested deeper than " +
                        std::to_string(Json::kMaxDepth) + " levels (" + e.what() + ")");
    }
    if (!parsed) {
        // Trailing newlines and spaces are trimmed from the reader's message so the JsonError text
        // ends with the message itself.
        while (!errors.empty() && (errors.back() == '\n' || errors.back() == ' '))
            errors.pop_back();
        throw JsonError("Could not parse JSON: " + errors);
    }
    return fromJson(root);
}

std::string Json::stringify(const Value& value) {
    Writer writer;
    writer.write(value);
    return std::move(writer.out);
}

}  // namespace rt
