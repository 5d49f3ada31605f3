/*
 * Builds JSON text: escaped strings and numbers, plus objects and arrays that join member text
 * already in JSON form.
 */
#include "sysop/json.h"

#include <cmath>
#include <cstdio>

#include "store/rules.h"

namespace json {

std::string String(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || b == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", b);
            out += esc;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Number(double v) {
    // JSON has no spelling for NaN or infinity, so these are written as null.
    return std::isfinite(v) ? NumberText(v) : "null";
}

Object& Object::Add(std::string_view key, const std::string& value) {
    if (!body_.empty()) body_ += ", ";
    body_ += String(key) + ": " + value;
    return *this;
}

Array& Array::Add(const std::string& value) {
    if (!body_.empty()) body_ += ",\n ";
    body_ += value;
    return *this;
}

} // namespace json
