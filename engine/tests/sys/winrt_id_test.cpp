#include "sys/winrt_id.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "sys/network_usage.h"

namespace {

// The 20-byte SHA-1 digest of the bytes.
std::array<uint8_t, 20> sha1_digest(std::string_view bytes) {
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    const uint64_t bit_count = static_cast<uint64_t>(bytes.size()) * 8;
    data.push_back(0x80);
    while (data.size() % 64 != 56) data.push_back(0);
    for (int shift = 56; shift >= 0; shift -= 8) data.push_back(static_cast<uint8_t>(bit_count >> shift));

    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    for (size_t block = 0; block < data.size(); block += 64) {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i) {
            const uint8_t* p = &data[block + static_cast<size_t>(i) * 4];
            w[i] = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
        }
        for (int i = 16; i < 80; ++i) w[i] = std::rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f = 0, k = 0;
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            const uint32_t next = std::rotl(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = std::rotl(b, 30);
            b = a;
            a = next;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    std::array<uint8_t, 20> digest{};
    for (int i = 0; i < 20; ++i) digest[static_cast<size_t>(i)] = static_cast<uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

// The id of a parameterized interface from its type signature: a name-based UUID (version 5)
// over the signature's UTF-8 bytes in the Windows Runtime's own namespace.
WinrtId winrt_signature_id(std::string_view signature) {
    // {11f47ad5-7b73-42c0-abae-878b1e16adee}, in network byte order.
    static constexpr uint8_t name_space[16] = {0x11, 0xf4, 0x7a, 0xd5, 0x7b, 0x73, 0x42, 0xc0,
                                               0xab, 0xae, 0x87, 0x8b, 0x1e, 0x16, 0xad, 0xee};
    std::string input(reinterpret_cast<const char*>(name_space), sizeof name_space);
    input.append(signature);
    const std::array<uint8_t, 20> hash = sha1_digest(input);
    WinrtId id;
    id.data1 = uint32_t{hash[0]} << 24 | uint32_t{hash[1]} << 16 | uint32_t{hash[2]} << 8 | hash[3];
    id.data2 = static_cast<uint16_t>(hash[4] << 8 | hash[5]);
    id.data3 = static_cast<uint16_t>(((hash[6] << 8 | hash[7]) & 0x0FFF) | 0x5000);
    for (size_t i = 0; i < 8; ++i) id.data4[i] = hash[8 + i];
    id.data4[0] = static_cast<uint8_t>((id.data4[0] & 0x3F) | 0x80);
    return id;
}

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
