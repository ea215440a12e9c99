#include "sys/winrt_id.h"

#include <gtest/gtest.h>

#include "sys/network_usage.h"

namespace {

std::string hex(const std::array<uint8_t, 20>& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : digest) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

}  // namespace

TEST(WinrtId, Sha1KnownDigests) {
    EXPECT_EQ(hex(sha1_digest("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(hex(sha1_digest("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(hex(sha1_digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(hex(sha1_digest(std::string(1'000'000, 'a'))), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(WinrtId, PublishedIdsFromTheirSignatures) {
    struct Case {
        const char* signature;
        WinrtId id;
    };
    const Case cases[] = {
        // IIterable<String>
        {"pinterface({faa585ea-6214-4217-afda-7f46de5869b3};string)",
         {0xE2FCC7C1, 0x3BFC, 0x5A0B, {0xB2, 0xB0, 0x72, 0xE7, 0x69, 0xD1, 0xCB, 0x7E}}},
        // IVectorView<String>
        {"pinterface({bbe1fa4c-b0e3-4583-baef-1f1b2e483e56};string)",
         {0x2F13C006, 0xA03A, 0x5F69, {0xB0, 0x90, 0x75, 0xA4, 0x3E, 0x33, 0x42, 0x3E}}},
        // IAsyncOperation<Boolean> and its completion handler
        {"pinterface({9fc2b0bb-e446-44e2-aa61-9cab8f636af2};b1)",
         {0xCDB5EFB3, 0x5788, 0x509D, {0x9B, 0xE1, 0x71, 0xCC, 0xB8, 0xA3, 0x36, 0x2A}}},
        {"pinterface({fcdcf02c-e5d8-4478-915a-4d90b74b83a5};b1)",
         {0xC1D3D1A2, 0xAE17, 0x5A5F, {0xB5, 0xA2, 0xBD, 0xCC, 0x88, 0x44, 0x88, 0x9A}}},
        // The two that Windows' own count uses
        {attributed_usage_operation_signature, attributed_usage_operation_id},
        {attributed_usage_handler_signature, attributed_usage_handler_id},
    };
    for (const Case& c : cases) EXPECT_EQ(winrt_signature_id(c.signature), c.id) << c.signature;
}
