#include "engine/core/JsonFile.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "engine/core/Reflect.h"

namespace engine {

namespace {

// Where the nesting first goes past the limit, found before parsing so the message can point at it.
std::optional<size_t> tooDeepAt(const std::string& text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (inString) {
            if (ch == '\\')
                ++i;
            else if (ch == '"')
                inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            if (++depth > kMaxJsonDepth) return i;
        } else if (ch == ']' || ch == '}') {
            --depth;
        }
    }
    return std::nullopt;
}

// Builds the tree as the library's own reader does, but keeps where a failure happened: the
// library reports some of them (a number too large for a double) without a position. It also
// follows the path of keys and indexes down to the value being read, so such a failure can name
// the field as well as the line.
class TreeReader : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
    using Base = nlohmann::detail::json_sax_dom_parser<nlohmann::json>;

  public:
    explicit TreeReader(nlohmann::json& out) : Base(out, false) {}

    bool null() { return valueDone(Base::null()); }
    bool boolean(bool v) { return valueDone(Base::boolean(v)); }
    bool number_integer(number_integer_t v) { return valueDone(Base::number_integer(v)); }
    bool number_unsigned(number_unsigned_t v) { return valueDone(Base::number_unsigned(v)); }
    bool number_float(number_float_t v, const string_t& s) { return valueDone(Base::number_float(v, s)); }
    bool string(string_t& v) { return valueDone(Base::string(v)); }
    bool binary(binary_t& v) { return valueDone(Base::binary(v)); }
    bool start_object(std::size_t n) {
        path_.push_back({false, 0, {}});
        return Base::start_object(n);
    }
    bool key(string_t& k) {
        path_.back().key = k;
        return Base::key(k);
    }
    bool end_object() {
        path_.pop_back();
        return valueDone(Base::end_object());
    }
    bool start_array(std::size_t n) {
        path_.push_back({true, 0, {}});
        return Base::start_array(n);
    }
    bool end_array() {
        path_.pop_back();
        return valueDone(Base::end_array());
    }

    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) {
        size_t back = token.empty() ? 1 : token.size();
        offset = position >= back ? position - back : 0;
        if (e.id == 406) {
            // Well-formed JSON, but no double holds it.
            valid = true;
            const std::string field = fieldPath();
            reason.clear();
            if (!field.empty()) reason.append("field '").append(field).append("': ");
            reason.append("the number ").append(token).append(" is out of range");
        } else {
            // The library's text after its own position: "syntax error while parsing ...".
            std::string what = e.what();
            size_t colon = what.find(": ", what.find("column"));
            reason = colon == std::string::npos ? what : what.substr(colon + 2);
        }
        return false;
    }

    size_t offset = 0;
    bool valid = false;
    std::string reason;

  private:
    struct Step {
        bool array;
        size_t index;     // of the value being read, in an array
        std::string key;  // of the value being read, in an object
    };

    bool valueDone(bool ok) {
        if (!path_.empty() && path_.back().array) ++path_.back().index;
        return ok;
    }
    // "components[1].speed": where the value being read sits.
    std::string fieldPath() const {
        std::string out;
        for (const Step& s : path_) {
            if (s.array) {
                out.append("[").append(std::to_string(s.index)).append("]");
            } else {
                if (!out.empty()) out.append(".");
                out.append(s.key);
            }
        }
        return out;
    }

    std::vector<Step> path_;
};

}  // namespace

std::string whereInText(const std::string& text, size_t offset) {
    size_t line = 1, col = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

nlohmann::json parseJsonText(const std::string& text, const std::string& shownAs) {
    if (auto at = tooDeepAt(text))
        throw LoadError(shownAs + ": " + whereInText(text, *at) + ": arrays and objects nested more than " +
                        std::to_string(kMaxJsonDepth) + " deep");
    nlohmann::json out;
    TreeReader reader(out);
    if (!nlohmann::json::sax_parse(text, &reader))
        throw LoadError(shownAs + (reader.valid ? ": " : ": not valid JSON at ") +
                        whereInText(text, reader.offset) + ": " + reader.reason);
    return out;
}

nlohmann::json readJsonFile(const std::filesystem::path& file, const std::string& shownAs) {
    // A folder opens as a stream on Linux and reads as nothing, which the parser would report as
    // bad JSON at line 1.
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) throw LoadError(shownAs + ": a folder, not a file");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw LoadError(shownAs + ": cannot open the file");
    std::stringstream ss;
    ss << in.rdbuf();
    return parseJsonText(ss.str(), shownAs);
}

std::string describeJsonValue(const nlohmann::json& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::string: {
            std::string s = j.get<std::string>();
            if (s.size() > 40) s = s.substr(0, 40) + "...";
            return nlohmann::json(s).dump();
        }
        case nlohmann::json::value_t::array:
            return "an array";
        case nlohmann::json::value_t::object:
            return "an object";
        case nlohmann::json::value_t::null:
            return "null";
        default:
            return j.dump();
    }
}

}  // namespace engine
