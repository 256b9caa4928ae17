#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace OrvalisSDK {

// The written form of the engine's safety limits, shared by every setting of them so the render
// tool's options and the variables read alike: "key=N,key=N" (any of the keys, in any order; N a
// number or "none" for no limit), or "none" alone for no limits at all. Nothing else reads, not
// even a sign or a space: a limit that silently read as something else would be worse than none.
class CLimitsText {
public:
    static constexpr std::uint64_t kNoLimit = ~std::uint64_t(0);
    struct Limit {
        const char* key;
        std::uint64_t* value;
        // What one written N is worth in the value (1 for counts, 1 << 20 for megabytes); a value
        // past what the field holds is no limit.
        std::uint64_t unit = 1;
    };
    struct Syntax {
        std::vector<Limit> limits;
        const char* placeholder = "N";   // as the reasons write a value: "N", "MB"
        const char* number = "a count";  // what a value is: "a count", "a number of megabytes"
    };

    // Reads text over the limits' values. Anything else answers false with a one-line reason in
    // error and leaves every value as it was.
    static bool Parse(const std::string& text, const Syntax& syntax, std::string& error);
    // Reads the variable over the limits' values when it is set. A value that does not read is
    // not used: false, the values unchanged, and the reason, naming the variable, in error.
    static bool ParseVariable(const char* variable, const Syntax& syntax, std::string& error);
    // The same for a whole setting: reads the variable over limits (the setting's current ones)
    // through their syntax, and hands them to set when it reads.
    template <class Limits>
    static bool ApplyVariable(const char* variable, Limits limits, Syntax (*syntax)(Limits&),
                              void (*set)(const Limits&), std::string& error)
    {
        if (!ParseVariable(variable, syntax(limits), error))
            return false;
        set(limits);
        return true;
    }
    // How a user raises the limit key past which something was refused: the render tool's option
    // and the viewer's variable.
    static std::string RaiseHint(const char* option, const char* variable, const std::string& key,
                                 const char* placeholder);
};

}  // namespace OrvalisSDK
