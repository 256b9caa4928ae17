/*
 * Defines a singleton whose constructor, destructor and Cleanup do no work of their own.
 */
#include "sceneio/CShaderArchiver.h"

namespace OrvalisSDK {

CShaderArchiver::CShaderArchiver() = default;
CShaderArchiver::~CShaderArchiver() = default;

void CShaderArchiver::Cleanup() {}

}  // namespace OrvalisSDK
