#include "engine/core/JsonFile.h"

#include <fstream>
#include <optional>
#include <sstream>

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
// library reports some of them (a number too large for a double) without a position.
class TreeReader : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
  public:
    explicit TreeReader(nlohmann::json& out) : json_sax_dom_parser(out, false) {}

    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) {
        size_t back = token.empty() ? 1 : token.size();
        offset = position >= back ? position - back : 0;
        if (e.id == 406) {
            // Well-formed JSON, but no double holds it.
            valid = true;
            reason = "the number " + token + " is out of range";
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
