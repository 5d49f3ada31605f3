// JSON text for the exports and listings: strings escaped, numbers that
// no JSON number can hold as null.
#pragma once
#include <string>
#include <string_view>

namespace json {

// A string (UTF-8) with its quotes, escaped.
std::string String(std::string_view utf8);
// A number: a whole number in full; one that is not finite, null.
std::string Number(double v);

// An object or array built from members that are JSON text already.
class Object {
  public:
    Object& Add(std::string_view key, const std::string& value);
    std::string Text() const { return "{" + body_ + "}"; }

  private:
    std::string body_;
};
class Array {
  public:
    Array& Add(const std::string& value);
    std::string Text() const { return "[" + body_ + "]"; }

  private:
    std::string body_;
};

} // namespace json
