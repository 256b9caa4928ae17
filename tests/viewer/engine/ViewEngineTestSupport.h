#pragma once
// What the view engine's tests share: an engine without a window (its GL start-up fails,
// everything else works) and the small real-world model they load.

#include <memory>
#include <string>

#include "core/reporting/CProgressReporter.h"
#include "viewer/engine/ViewEngine.h"

namespace OrvalisSDK {
namespace ViewEngineTest {

inline std::unique_ptr<ViewEngine>
NoWindowEngine(const CPtr<CProgressReporter>& environmentReporter = CPtr<CProgressReporter>())
{
    return std::unique_ptr<ViewEngine>(
        new ViewEngine(CNativeWindowDesc(), 4, environmentReporter, CPtr<CProgressReporter>()));
}

// A unit cube centred on the origin.
inline const std::string& BoxModel()
{
    static const std::string path = std::string(QUEN_SHARED_TESTDATA_DIR) + "/models/OBJ/box.obj";
    return path;
}

}  // namespace ViewEngineTest
}  // namespace OrvalisSDK
