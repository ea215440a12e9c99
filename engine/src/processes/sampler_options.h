#pragma once
// What the sampler measures beyond the usual figures, as the expert view asks for it.

#include <cstdint>
#include <optional>

struct SamplerOptions {
    std::optional<uint32_t> process_id;  // measured in depth: its figures and thread list
    bool gpu_detail = false;             // GPU use per engine and per program
    bool operator==(const SamplerOptions&) const = default;
};
