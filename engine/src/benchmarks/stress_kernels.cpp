// Built with -ffp-contract=off: the SSE2 kernel's multiply and add must round separately.
#include "benchmarks/stress_test.h"

#include <cpuid.h>
#include <immintrin.h>

#include <bit>
#include <cstring>

namespace {

uint64_t bits(double value) { return std::bit_cast<uint64_t>(value); }

uint64_t fold(const double* values, size_t count) {
    uint64_t h = bits(values[0]);
    for (size_t k = 1; k < count; ++k) h = std::rotl(h, 7) ^ bits(values[k]);
    return h;
}

__attribute__((target("xsave"))) uint64_t saved_registers() { return _xgetbv(0); }

bool detect_wide_kernel() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool fma = (c & (1u << 12)) != 0;
    const bool xsave = (c & (1u << 26)) != 0 && (c & (1u << 27)) != 0;
    if (!fma || !xsave) return false;
    if ((saved_registers() & 0x6) != 0x6) return false;
    unsigned a7 = 0, b7 = 0, c7 = 0, d7 = 0;
    if (!__get_cpuid_count(7, 0, &a7, &b7, &c7, &d7)) return false;
    return (b7 & (1u << 5)) != 0;
}

}  // namespace

bool wide_kernel_available() {
    static const bool available = detect_wide_kernel();
    return available;
}

uint64_t stress_kernel_sse2(double x) {
    double a[16];
    for (int k = 0; k < 16; ++k) a[k] = x + 0.25 * k;
    for (int step = 0; step < 100'000; ++step) {
        for (double& value : a) {
            value = value * 0.9999999;
            value = value + 1e-7;
        }
    }
    return fold(a, 16);
}

__attribute__((target("avx2,fma"))) uint64_t stress_kernel_avx2_fma(double x) {
    __m256d a[10];
    for (int g = 0; g < 10; ++g) a[g] = _mm256_setr_pd(x + 0.125 * g, 0.25 * x - g, 0.5 * x + g, x + g);
    const __m256d factor = _mm256_set1_pd(0.9999999);
    const __m256d add = _mm256_set1_pd(1e-7);
    for (int step = 0; step < 200'000; ++step) {
        for (__m256d& group : a) group = _mm256_fmadd_pd(group, factor, add);
    }
    double values[40];
    for (int g = 0; g < 10; ++g) _mm256_storeu_pd(values + 4 * g, a[g]);
    return fold(values, 40);
}

uint64_t stress_kernel(double x) { return wide_kernel_available() ? stress_kernel_avx2_fma(x) : stress_kernel_sse2(x); }
