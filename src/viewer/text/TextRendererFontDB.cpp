#include "viewer/text/TextRendererFontDB.h"

namespace OrvalisSDK {

TextRendererFontDB::TextRendererFontDB() = default;
TextRendererFontDB::~TextRendererFontDB() = default;

void TextRendererFontDB::Cleanup() {}

}  // namespace OrvalisSDK
