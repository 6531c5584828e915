// The optional argument of a call by method name: nothing, one int or one string.
#pragma once

#include <string>
#include <variant>

namespace engine {

using Arg = std::variant<std::monostate, int, std::string>;

}  // namespace engine
