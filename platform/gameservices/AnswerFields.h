// Reading a server's JSON answer field by field, without trusting its shape: the first field that
// is missing or of the wrong type is kept as a message naming it ("'entries[2].rank' is a string,
// not a whole number"), and every read after it returns a default.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

// Whether no array or object in `text` (JSON) lies deeper than `limit`: counted before parsing, so
// a hostile body cannot take the parser or the value's own recursion down with the stack.
bool nestedWithin(std::string_view text, int limit);

class AnswerFields {
  public:
    using Json = nlohmann::json;

    // The misfit message, once there is one.
    const std::string& misfit() const { return misfit_; }
    bool fits() const { return misfit_.empty(); }

    // `object[key]`, named `where` in a message (a path such as "entries[2]", or "" at the top).
    std::string text(const Json& object, const std::string& where, const char* key);
    int64_t whole(const Json& object, const std::string& where, const char* key);
    // Null while the field is absent; a misfit when it is there with another type.
    std::optional<std::string> optionalText(const Json& object, const std::string& where, const char* key);
    // The field when it holds that kind of value; otherwise null, with the misfit kept.
    const Json* array(const Json& object, const std::string& where, const char* key);
    // An object, or null (JSON null): a misfit for anything else.
    const Json* objectOrNull(const Json& object, const std::string& where, const char* key);
    // Keeps a misfit found by the caller (a value of the right type but the wrong form).
    void refuse(const std::string& where, const char* key, const std::string& why);

  private:
    const Json* field(const Json& object, const std::string& where, const char* key);
    void wrongType(const std::string& where, const char* key, const Json& got, const char* wanted);

    std::string misfit_;
};

}  // namespace platform
