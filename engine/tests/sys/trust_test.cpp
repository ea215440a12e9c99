#include "sys/trust.h"

#include <gtest/gtest.h>

TEST(Trust, CertNameBounds) {
    // A 256-unit buffer as CertGetNameStringW leaves it.
    const auto buffer = [](std::u16string name) {
        name.resize(cert_name_units, u'\0');
        return name;
    };
    struct Case {
        std::u16string buffer;
        uint32_t returned;
        std::string text;
    };
    const std::u16string longest(cert_name_units - 1, u'a');
    const Case cases[] = {
        {buffer(u""), 0, ""},
        {buffer(u""), 1, ""},  // only the NUL
        {buffer(u"Q"), 2, "Q"},
        {buffer(u"Quemby Ltd"), 11, "Quemby Ltd"},
        {buffer(u"  Quemby Ltd \t"), 15, "Quemby Ltd"},
        {buffer(u"   "), 4, ""},
        {buffer(longest), 256, std::string(255, 'a')},
        {buffer(longest), 257, ""},  // above the buffer
        {buffer(u"Ab\xD800z"), 5, "Ab\xEF\xBF\xBDz"},  // an unpaired surrogate
        {buffer(u"Caf\u00E9"), 5, "Caf\xC3\xA9"},
    };
    for (const Case& c : cases) EXPECT_EQ(cert_name_from_buffer(c.buffer, c.returned), c.text) << c.returned;
}

// WinVerifyTrust's answers with revocation checked from the cache: only a known revocation
// refuses a signature the cache cannot tell about; the check without revocation then decides.
TEST(Trust, RevocationVerdicts) {
    struct Case {
        uint32_t status;
        RevocationVerdict verdict;
    };
    const Case cases[] = {
        {0, RevocationVerdict::Trusted},
        {cert_e_revoked, RevocationVerdict::Refused},
        {cert_e_revocation_failure, RevocationVerdict::NotKnown},  // no list in the cache
        {crypt_e_revocation_offline, RevocationVerdict::NotKnown},
        {crypt_e_no_revocation_check, RevocationVerdict::NotKnown},
        {trust_e_bad_digest, RevocationVerdict::Refused},
        {0x800B0109, RevocationVerdict::Refused},  // CERT_E_UNTRUSTEDROOT
        {trust_e_nosignature, RevocationVerdict::Refused},
    };
    for (const Case& c : cases) EXPECT_EQ(revocation_verdict(c.status), c.verdict) << std::hex << c.status;
}
