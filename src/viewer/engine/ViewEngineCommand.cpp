/*
 * Gives engine commands their out-of-line base destructor.
 */
#include "viewer/engine/ViewEngineCommand.h"

namespace OrvalisSDK {

// Virtual because the queue deletes derived commands through base pointers.
ViewEngineCommand::~ViewEngineCommand() = default;

}  // namespace OrvalisSDK
