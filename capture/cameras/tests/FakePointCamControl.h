// What the tests script in the stand-in intra-oral camera library: whether a camera is found, and
// the calls it received. Reached through the library's FakePointCamControl.
#pragma once

#include <string>
#include <vector>

namespace orbenta::testing {

struct TFakePointCamState {
    bool CameraFound = true;
    std::vector<std::string> Calls;
};

using TFakePointCamControlEntry = TFakePointCamState* (*)();

}  // namespace orbenta::testing
