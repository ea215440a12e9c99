#include "sys/sensor_driver.h"

#include <cpuid.h>

#include <cstring>

CpuidIdentity read_cpuid_identity() {
    CpuidIdentity identity;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx)) return identity;
    char maker[12];
    std::memcpy(maker, &ebx, 4);
    std::memcpy(maker + 4, &edx, 4);
    std::memcpy(maker + 8, &ecx, 4);
    identity.maker.assign(maker, 12);
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) identity.leaf1_eax = eax;
    return identity;
}
