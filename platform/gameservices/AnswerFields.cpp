/*
 * Reads typed fields out of a JSON answer and remembers the first thing that does not fit. The
 * readers go through one lookup, which returns nothing once a misfit is recorded, so a caller can
 * read a whole series of fields and test for a misfit at the end. Until that test, an empty
 * string, a zero or a null pointer may stand for a failed read. A separate scan limits how deeply
 * a text is nested, without parsing it.
 */
#include "platform/gameservices/AnswerFields.h"

#include <limits>

namespace platform {

// Brackets are counted, not matched, so a true result does not mean that the text is valid JSON.
// With a limit of 1, "[[1]]" fails at its second bracket.
bool nestedWithin(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and brackets behind it stay uncounted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

namespace {
std::string named(const std::string& where, const char* key) {
    return where.empty() ? std::string(key) : where + "." + key;
}

const char* typeName(const nlohmann::json& j) {
    // type_name() says "number" for both sorts, which would make a refused 1.5 read as "a number,
    // not a whole number".
    if (j.is_number_integer()) return "a whole number";
    if (j.is_number()) return "a number with a fraction";
    return j.type_name();
}
}  // namespace

void AnswerFields::refuse(const std::string& where, const char* key, const std::string& why) {
    // Only the first misfit is kept. With where "reward" and key "id", a missing field reads
    // "'reward.id' is missing".
    if (misfit_.empty()) misfit_ = "'" + named(where, key) + "' " + why;
}

void AnswerFields::wrongType(const std::string& where, const char* key, const Json& got, const char* wanted) {
    refuse(where, key, std::string("is ") + typeName(got) + ", not " + wanted);
}

const AnswerFields::Json* AnswerFields::field(const Json& object, const std::string& where, const char* key) {
    if (!fits()) return nullptr;
    if (!object.is_object()) {
        if (misfit_.empty())
            misfit_ = (where.empty() ? std::string("the answer") : "'" + where + "'") + " is " +
                      typeName(object) + ", not an object";
        return nullptr;
    }
    auto it = object.find(key);
    if (it == object.end()) {
        refuse(where, key, "is missing");
        return nullptr;
    }
    // Points into the caller's document, so it holds only while that document lives and is not
    // changed; array and objectOrNull pass the same pointer on.
    return &*it;
}

std::string AnswerFields::text(const Json& object, const std::string& where, const char* key) {
    const Json* v = field(object, where, key);
    if (!v) return {};
    if (!v->is_string()) {
        wrongType(where, key, *v, "a string");
        return {};
    }
    return v->get_ref<const std::string&>();
}

int64_t AnswerFields::whole(const Json& object, const std::string& where, const char* key) {
    const Json* v = field(object, where, key);
    if (!v) return 0;
    // This has to come before the integer test, which is true for unsigned values as well:
    // 9223372036854775808 would pass it and not fit the result.
    if (v->is_number_unsigned() && v->get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())) {
        refuse(where, key, "is beyond a signed 64-bit number");
        return 0;
    }
    if (!v->is_number_integer()) {
        wrongType(where, key, *v, "a whole number");
        return 0;
    }
    return v->get<int64_t>();
}

std::optional<std::string> AnswerFields::optionalText(const Json& object, const std::string& where,
                                                      const char* key) {
    // Only an absent key is optional. A value that is not an object goes on to field(), which
    // records the misfit, and a key holding null is refused as the wrong type.
    if (!fits() || (object.is_object() && !object.contains(key))) return std::nullopt;
    const Json* v = field(object, where, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) {
        wrongType(where, key, *v, "a string");
        return std::nullopt;
    }
    return v->get<std::string>();
}

const AnswerFields::Json* AnswerFields::array(const Json& object, const std::string& where, const char* key) {
    const Json* v = field(object, where, key);
    if (!v) return nullptr;
    if (!v->is_array()) {
        wrongType(where, key, *v, "an array");
        return nullptr;
    }
    return v;
}

const AnswerFields::Json* AnswerFields::objectOrNull(const Json& object, const std::string& where,
                                                     const char* key) {
    const Json* v = field(object, where, key);
    // Null in the answer and a misfit both return a null pointer; only the latter leaves a misfit
    // behind. A missing key counts as a misfit, not as null.
    if (!v || v->is_null()) return nullptr;
    if (!v->is_object()) {
        wrongType(where, key, *v, "an object or null");
        return nullptr;
    }
    return v;
}

}  // namespace platform
