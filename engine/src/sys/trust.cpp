#include "sys/trust.h"

#include "base/unicode.h"
#include "base/wide.h"

bool is_no_signature_status(uint32_t status) {
    return status == trust_e_nosignature || status == trust_e_subject_form_unknown ||
           status == trust_e_provider_unknown;
}

std::string cert_name_from_buffer(std::u16string_view buffer, uint32_t returned) {
    if (returned < 2 || returned > cert_name_units || returned > buffer.size()) return {};
    std::u16string_view name = buffer.substr(0, returned - 1);
    name = name.substr(0, name.find(u'\0'));
    return std::string(trim_white_space(utf16_to_utf8(name)));
}

RevocationVerdict revocation_verdict(uint32_t status) {
    if (status == 0) return RevocationVerdict::Trusted;
    if (status == cert_e_revocation_failure || status == crypt_e_revocation_offline ||
        status == crypt_e_no_revocation_check)
        return RevocationVerdict::NotKnown;
    return RevocationVerdict::Refused;
}
