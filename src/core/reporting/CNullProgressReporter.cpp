/*
 * Defines the shared silent reporter; Report never consults its 10000 ms interval, because Adjust
 * refuses first.
 */
#include "core/reporting/CNullProgressReporter.h"

namespace OrvalisSDK {

CNullProgressReporter DefaultProgressReporter(10000);

}  // namespace OrvalisSDK
