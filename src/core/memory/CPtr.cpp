#include "core/memory/CPtr.h"

namespace OrvalisSDK {
namespace NPtrDetails {

CJanitorBase::~CJanitorBase() = default;

void CNullJanitor::Dispose() {}

}  // namespace NPtrDetails
}  // namespace OrvalisSDK
