// Reading data files (scenes, templates, translations) as JSON, with errors a designer can find in
// an editor: every failure is a LoadError naming the file, and the line and column where it can.
#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

// Arrays and objects nested deeper than this are refused: everything that walks a data tree
// afterwards (building objects, copying values) recurses, and real files stay far below it.
inline constexpr int kMaxJsonDepth = 256;

// `shownAs` is how messages name the file ("templates/blocks/wood.json").
nlohmann::json readJsonFile(const std::filesystem::path& file, const std::string& shownAs);
nlohmann::json parseJsonText(const std::string& text, const std::string& shownAs);

// Line and column of a byte offset in `text`, as "line 3, column 14".
std::string whereInText(const std::string& text, size_t offset);

// A value as a message shows it: "five" quoted, numbers as written, "an array", "an object".
std::string describeJsonValue(const nlohmann::json& j);

}  // namespace engine
