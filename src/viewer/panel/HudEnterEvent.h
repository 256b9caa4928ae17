#pragma once

#include "viewer/panel/HudEvent.h"

namespace OrvalisSDK {

// The pointer came over a widget. Sent to that widget only; never travels on.
class HudEnterEvent : public HudEvent {};

}  // namespace OrvalisSDK
