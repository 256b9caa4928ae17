// The view description and both camera controllers' records, through either device; the
// first input byte's upper bits pick the record.
#include "FuzzSupport.h"

#include "scene/camera/CAzimElevController.h"
#include "scene/camera/CRollingBallController.h"
#include "scene/camera/CViewDesc.h"

using namespace OrvalisSDK;
using namespace OrvalisSDK::FuzzSupport;

// Opens the input as an archive and loads one of three records from it: a view description or
// either camera controller. The seeds save the same three kinds through each device, then set the
// selector bits in the first byte so that loading picks the matching type.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes stored;
    // Declared after stored, so the archive is destroyed before those bytes are.
    std::unique_ptr<CTgxBinaryArchive> archive = OpenInput(data, size, stored);
    if (!archive)
        return 0;
    try {
        // Bit 0 is shifted out and plays no part in the choice. A first byte of 5 gives (5 >> 1) %
        // 3 = 2, the rolling ball.
        switch ((data[0] >> 1) % 3) {
        case 0: {
            CViewDesc view;
            view.Load(*archive);
            break;
        }
        case 1: {
            CAzimElevController controller(100.0f, true, true);
            controller.Load(*archive);
            break;
        }
        default: {
            CRollingBallController controller(100.0f, true, true);
            controller.Load(*archive);
            break;
        }
        }
    } catch (const char*) {}
    return 0;
}

void QuenFuzzSeeds(SeedSet& seeds)
{
    for (Device device : {Device::Plain, Device::Enciphered}) {
        const std::string prefix = device == Device::Plain ? "plain-" : "enciphered-";
        CViewDesc view;
        seeds.Add(prefix + "view",
                  MakeInput(device, [&](CTgxBinaryArchive& archive) { view.Save(archive); }));
        CAzimElevController azimElev(100.0f, true, true);
        Bytes input = MakeInput(device, [&](CTgxBinaryArchive& archive) { azimElev.Save(archive); });
        // Selects case 1, since (2 >> 1) % 3 = 1; this must match the switch above.
        input[0] |= 1 << 1;
        seeds.Add(prefix + "azim-elev", input);
        CRollingBallController rollingBall(100.0f, true, true);
        input = MakeInput(device, [&](CTgxBinaryArchive& archive) { rollingBall.Save(archive); });
        input[0] |= 2 << 1;
        seeds.Add(prefix + "rolling-ball", input);
    }
}
