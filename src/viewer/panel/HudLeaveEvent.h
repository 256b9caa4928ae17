#pragma once

#include "viewer/panel/HudEvent.h"

namespace OrvalisSDK {

// The pointer left a widget. Sent to that widget only; never travels on.
class HudLeaveEvent : public HudEvent {};

}  // namespace OrvalisSDK
