#pragma once
// Windows' own count of each app's network use over a span (the Windows Runtime's
// NetworkInformation: every connection profile's attributed usage, merged per app). Linux has
// no such count: "Windows did not give its count."
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "sys/winrt_id.h"

struct AppNetUsage {
    std::string id;  // Windows' attribution id, in the first spelling seen
    uint64_t received = 0;
    uint64_t sent = 0;
    bool operator==(const AppNetUsage&) const = default;
};

inline constexpr const char* no_count_text = "Windows did not give its count.";

// Whether the system keeps that count (Windows); Linux keeps none.
bool network_usage_present();

// The apps' use between two file times (100 ns since 1601, UTC), busiest first; an error with
// Windows' description when the count cannot be reached, "Windows did not give its count." when
// no connection profile answered.
Result<std::vector<AppNetUsage>> app_network_usage(uint64_t start, uint64_t end);

// How long one connection profile's answer is awaited before it is cancelled and skipped.
inline constexpr uint32_t usage_wait_ms = 30'000;

#ifdef _WIN32
// The walk over the profiles of a NetworkInformation statics object (INetworkInformationStatics*),
// each answer awaited at most wait_ms.
Result<std::vector<AppNetUsage>> network_usage_from(void* statics, uint64_t start, uint64_t end, uint32_t wait_ms);
#endif

// The signatures of IAsyncOperation<IVectorView<AttributedNetworkUsage>> and of its completion
// handler, and the interface ids they give.
inline constexpr const char* attributed_usage_operation_signature =
    "pinterface({9fc2b0bb-e446-44e2-aa61-9cab8f636af2};pinterface({bbe1fa4c-b0e3-4583-baef-1f1b2e483e56};"
    "rc(Windows.Networking.Connectivity.AttributedNetworkUsage;{f769b039-eca2-45eb-ade1-b0368b756c49})))";
inline constexpr const char* attributed_usage_handler_signature =
    "pinterface({fcdcf02c-e5d8-4478-915a-4d90b74b83a5};pinterface({bbe1fa4c-b0e3-4583-baef-1f1b2e483e56};"
    "rc(Windows.Networking.Connectivity.AttributedNetworkUsage;{f769b039-eca2-45eb-ade1-b0368b756c49})))";
inline constexpr WinrtId attributed_usage_operation_id = {
    0x9D8A4113, 0xE7F3, 0x552D, {0x9A, 0x8C, 0x1C, 0x25, 0xE2, 0x13, 0x72, 0x53}};
inline constexpr WinrtId attributed_usage_handler_id = {
    0x96AF15CC, 0xF060, 0x5667, {0x92, 0x23, 0xE0, 0x54, 0xD1, 0x42, 0x39, 0xEC}};

// ---- Plain rules (both trees) ----

// The raw entries of every profile merged per id (Unicode lower case; the first spelling kept),
// apps with nothing dropped, the largest total first and equal totals by id.
std::vector<AppNetUsage> merge_network_usage(const std::vector<AppNetUsage>& raw);

