// A translations file of arbitrary bytes: refused with a message, or loaded and usable.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "platform/localization/Localization.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = fuzz::scratch() / "terms.json";
    fuzz::writeFile(file, data, size);
    platform::Localization l;
    std::string error;
    if (!l.load(file, error)) return 0;
    for (const auto& language : l.languages()) {
        l.setLanguage(language);
        l.applyParameters(l.translate("LEVEL"), {{"level", "3"}}, true);
    }
    return 0;
}
