/*
 * Copies a shader's named strings, floats, colours and vectors into a custom material, one pass
 * per parameter type, each value under its own name. A null material or shader writes nothing, and
 * canvases are not handled in these passes.
 */
#include "sceneio/archiver/ShaderFallback.h"

#include <cctype>

#include "threedio/materials/C3DCustomMaterial.h"

namespace OrvalisSDK {

namespace {

// Only the first five characters count, in either case: "DebugView" and "debug" match, "debu" is
// too short and "myDebug" does not match.
bool IsDebugName(const std::string& name)
{
    if (name.size() < 5)
        return false;
    std::string head = name.substr(0, 5);
    for (char& c : head)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return head == "debug";
}

}  // namespace

void ShaderFallback::WriteCustomMaterial(C3DCustomMaterial* custom, const CPtr<CShader>& shader)
{
    if (!custom || !shader)
        return;
    custom->SetProfile("QUORT_CUSTOM_MATERIAL");
    for (const std::string& name : shader->ParameterNames(PARAM_STRING)) {
        if (IsDebugName(name))
            continue;
        std::string text;
        shader->GetString(name, text);
        custom->SetText(name.c_str(), text.c_str());
    }
    for (const std::string& name : shader->ParameterNames(PARAM_FLOAT)) {
        float value = 0;
        // A value the shader fails to give is skipped, so no made-up zero reaches the material.
        if (!IsDebugName(name) && shader->GetFloat(name, value))
            custom->SetScalar(name.c_str(), value);
    }
    for (const std::string& name : shader->ParameterNames(PARAM_COLOUR)) {
        Colour colour;
        if (IsDebugName(name) || !shader->GetColour(name, colour))
            continue;
        const float rgba[4] = {colour.Red(), colour.Green(), colour.Blue(), colour.Alpha()};
        custom->SetColour(name.c_str(), rgba);
    }
    for (const std::string& name : shader->ParameterNames(PARAM_VECTOR)) {
        CVector4 value;
        if (!IsDebugName(name) && shader->GetVector(name, value))
            custom->SetVector(name.c_str(), &value[0]);
    }
}

}  // namespace OrvalisSDK
