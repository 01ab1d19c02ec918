// A camera register library as the camera maker's would answer: one device whose registers keep
// what is set. Built once whole and once without SoproGetReg.
#include <cstdint>
#include <map>
#include <utility>

namespace {

constexpr intptr_t Device = 0x5150;
std::map<std::pair<int32_t, int32_t>, int32_t> registers;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) intptr_t SoproInit() { return Device; }

__attribute__((visibility("default"))) void SoproExit(intptr_t) { registers.clear(); }

#ifndef OB_WITHOUT_GET_REG
__attribute__((visibility("default"))) int32_t SoproGetReg(intptr_t Handle, int32_t Bank, int32_t Register,
                                                          int32_t* Value)
{
    if (Handle != Device) return -1;
    *Value = registers[{Bank, Register}];
    return 1;
}
#endif

__attribute__((visibility("default"))) int32_t SoproSetReg(intptr_t Handle, int32_t Bank, int32_t Register,
                                                          int32_t Value)
{
    if (Handle != Device) return -1;
    registers[{Bank, Register}] = Value;
    return 1;
}
}
