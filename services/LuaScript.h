#pragma once
// A Lua script for Redis with the name Redis gives it (the SHA-1 of its text): the server sends the
// name, and the text only to a Redis that has not seen it yet (a restarted one, a replica).
#include <string>

namespace services {

struct LuaScript {
    explicit LuaScript(std::string text);
    std::string source;
    std::string sha1;  // 40 lowercase hex digits
};

}  // namespace services
