#include "sys/trust.h"

#include "sys/win.h"
// After windows.h, in this order: the trust headers build on wincrypt.h.
#include <wincrypt.h>
#include <wintrust.h>
#include <mscat.h>

namespace {

// WINTRUST_DATA as Windows 8 and later declare it: mingw-w64's lacks pSignatureSettings.
struct WinTrustData {
    DWORD cbStruct;
    void* pPolicyCallbackData;
    void* pSIPClientData;
    DWORD dwUIChoice;
    DWORD fdwRevocationChecks;
    DWORD dwUnionChoice;
    void* pInfo;  // a WINTRUST_FILE_INFO or WINTRUST_CATALOG_INFO, by dwUnionChoice
    DWORD dwStateAction;
    HANDLE hWVTStateData;
    WCHAR* pwszURLReference;
    DWORD dwProvFlags;
    DWORD dwUIContext;
    void* pSignatureSettings;
};
static_assert(sizeof(WinTrustData) == 88);
static_assert(sizeof(WINTRUST_FILE_INFO) == 32);
static_assert(sizeof(WINTRUST_CATALOG_INFO) == 72);
static_assert(sizeof(CATALOG_INFO) == 524);

// WINTRUST_ACTION_GENERIC_VERIFY_V2: the Authenticode policy.
constexpr GUID generic_verify_v2 = {0x00aac56b, 0xcd44, 0x11d0, {0x8c, 0xc2, 0x00, 0xc0, 0x4f, 0xc2, 0x95, 0xee}};

// Wine 8 lacks the hash function; both are resolved at run time.
using AcquireContext2Fn = BOOL(WINAPI*)(HCATADMIN*, const GUID*, PCWSTR, PCCERT_STRONG_SIGN_PARA, DWORD);
using CalcHash2Fn = BOOL(WINAPI*)(HCATADMIN, HANDLE, DWORD*, BYTE*, DWORD);

constexpr DWORD largest_hash = 64;

enum class Revocation { NotChecked, CacheOnly };

WinTrustData trust_data(DWORD union_choice, void* info, Revocation revocation) {
    WinTrustData data{};
    data.cbStruct = sizeof(WinTrustData);
    data.dwUIChoice = WTD_UI_NONE;
    data.dwUnionChoice = union_choice;
    data.pInfo = info;
    if (revocation == Revocation::CacheOnly) {
        data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
        data.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT | WTD_CACHE_ONLY_URL_RETRIEVAL;
    } else {
        data.fdwRevocationChecks = WTD_REVOKE_NONE;
        data.dwProvFlags = WTD_REVOCATION_CHECK_NONE | WTD_CACHE_ONLY_URL_RETRIEVAL;
    }
    return data;
}

// One name of a certificate as trimmed text.
std::string cert_name_text(PCCERT_CONTEXT certificate, DWORD kind, const void* parameter) {
    wchar_t buffer[cert_name_units] = {};
    const DWORD returned =
        CertGetNameStringW(certificate, kind, 0, const_cast<void*>(parameter), buffer, cert_name_units);
    return cert_name_from_buffer(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), cert_name_units),
                                 returned);
}

// Runs the verification of `data` (its state action set here), hands the signing certificate to
// `read_signer` while Windows' state is open, then releases the state whatever happened.
template <class ReadSigner>
uint32_t verify_with_signer(WinTrustData& data, ReadSigner&& read_signer) {
    GUID action = generic_verify_v2;
    const HWND no_window = static_cast<HWND>(INVALID_HANDLE_VALUE);
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    const auto status = static_cast<uint32_t>(WinVerifyTrust(no_window, &action, &data));
    if (data.hWVTStateData) {
        CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData);
        CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
        CRYPT_PROVIDER_CERT* cert = signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
        if (cert && cert->pCert) read_signer(cert->pCert);
    }
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(no_window, &action, &data);
    return status;
}

// The status of one verification and the signer's simple display name.
TrustReading verify_trust(WinTrustData& data) {
    TrustReading reading;
    reading.status = verify_with_signer(data, [&](PCCERT_CONTEXT cert) {
        std::string name = cert_name_text(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, nullptr);
        if (!name.empty()) reading.signer = std::move(name);
    });
    return reading;
}

UniqueHandle open_for_reading(const std::wstring& path) {
    return UniqueHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
}

// Owns one catalog admin context.
class CatalogAdmin {
public:
    CatalogAdmin(AcquireContext2Fn acquire, const wchar_t* algorithm) {
        if (!acquire(&admin_, nullptr, algorithm, nullptr, 0)) admin_ = nullptr;
    }
    CatalogAdmin(const CatalogAdmin&) = delete;
    CatalogAdmin& operator=(const CatalogAdmin&) = delete;
    ~CatalogAdmin() {
        if (admin_) CryptCATAdminReleaseContext(admin_, 0);
    }
    HCATADMIN get() const { return admin_; }
    explicit operator bool() const { return admin_ != nullptr; }

private:
    HCATADMIN admin_ = nullptr;
};

// Owns one catalog context of an admin context.
class CatalogContext {
public:
    CatalogContext(HCATADMIN admin, HCATINFO catalog) : admin_(admin), catalog_(catalog) {}
    CatalogContext(const CatalogContext&) = delete;
    CatalogContext& operator=(const CatalogContext&) = delete;
    ~CatalogContext() {
        if (catalog_) CryptCATAdminReleaseCatalogContext(admin_, catalog_, 0);
    }
    HCATINFO get() const { return catalog_; }
    explicit operator bool() const { return catalog_ != nullptr; }

private:
    HCATADMIN admin_;
    HCATINFO catalog_;
};

// The verification through the catalog that holds the file's hash; none when the hash cannot
// be made or no catalog holds it.
std::optional<TrustReading> verify_in_catalog(const CatalogAdmin& admin, CalcHash2Fn calc_hash,
                                              const std::wstring& path, HANDLE file) {
    BYTE hash[largest_hash] = {};
    DWORD size = largest_hash;
    if (!calc_hash(admin.get(), file, &size, hash, 0) || size == 0 || size > largest_hash) return std::nullopt;
    const CatalogContext catalog(admin.get(), CryptCATAdminEnumCatalogFromHash(admin.get(), hash, size, 0, nullptr));
    if (!catalog) return std::nullopt;
    CATALOG_INFO info{};
    info.cbStruct = sizeof(info);
    if (!CryptCATCatalogInfoFromContext(catalog.get(), &info, 0)) return std::nullopt;

    std::wstring tag;  // the member tag: the hash in upper-case hexadecimal
    constexpr wchar_t digits[] = L"0123456789ABCDEF";
    for (DWORD i = 0; i < size; ++i) {
        tag += digits[hash[i] >> 4];
        tag += digits[hash[i] & 0xF];
    }
    WINTRUST_CATALOG_INFO member{};
    member.cbStruct = sizeof(member);
    member.pcwszCatalogFilePath = info.wszCatalogFile;
    member.pcwszMemberTag = tag.c_str();
    member.pcwszMemberFilePath = path.c_str();
    member.hMemberFile = file;
    member.pbCalculatedFileHash = hash;
    member.cbCalculatedFileHash = size;
    member.hCatAdmin = admin.get();
    WinTrustData data = trust_data(WTD_CHOICE_CATALOG, &member, Revocation::CacheOnly);
    return verify_trust(data);
}

// SHA-256 first, then the system's default algorithm; the first round that says more than
// "no signature" counts.
std::optional<TrustReading> verify_in_catalogs(const std::wstring& path, HANDLE file) {
    static const auto acquire = find_function<AcquireContext2Fn>(L"wintrust.dll", "CryptCATAdminAcquireContext2");
    static const auto calc_hash =
        find_function<CalcHash2Fn>(L"wintrust.dll", "CryptCATAdminCalcHashFromFileHandle2");
    if (!acquire || !calc_hash) return std::nullopt;
    const wchar_t* const algorithms[] = {L"SHA256", nullptr};
    for (size_t round = 0; round < 2; ++round) {
        bool last = round == 1;
        std::optional<CatalogAdmin> admin;
        admin.emplace(acquire, algorithms[round]);
        if (!*admin && round == 0) {
            admin.emplace(acquire, nullptr);
            last = true;
        }
        if (!*admin) break;
        std::optional<TrustReading> reading = verify_in_catalog(*admin, calc_hash, path, file);
        if (reading && !is_no_signature_status(reading->status)) return reading;
        if (last) break;
    }
    return std::nullopt;
}

}  // namespace

FileTrust read_file_trust(const std::string& path) {
    const std::wstring wide = to_wide(path);
    const UniqueHandle file = open_for_reading(wide);
    if (!file) return {};
    FileTrust trust;
    trust.checked = true;
    WINTRUST_FILE_INFO info{};
    info.cbStruct = sizeof(info);
    info.pcwszFilePath = wide.c_str();
    WinTrustData data = trust_data(WTD_CHOICE_FILE, &info, Revocation::CacheOnly);
    trust.embedded = verify_trust(data);
    if (is_no_signature_status(trust.embedded.status)) trust.catalog = verify_in_catalogs(wide, file.get());
    return trust;
}

std::optional<FileSignature> check_file_signature(const std::string& path) {
    const std::wstring wide = to_wide(path);
    const UniqueHandle file = open_for_reading(wide);  // held open while the path is checked
    if (!file) return std::nullopt;
    WINTRUST_FILE_INFO info{};
    info.cbStruct = sizeof(info);
    info.pcwszFilePath = wide.c_str();
    WinTrustData data = trust_data(WTD_CHOICE_FILE, &info, Revocation::CacheOnly);
    std::optional<FileSignature> signature;
    const uint32_t status = verify_with_signer(data, [&](PCCERT_CONTEXT cert) {
        signature = FileSignature{cert_name_text(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, nullptr),
                                  cert_name_text(cert, CERT_NAME_ATTR_TYPE, szOID_ORGANIZATION_NAME), false};
    });
    if (!signature) return signature;
    switch (revocation_verdict(status)) {
        case RevocationVerdict::Trusted: signature->trusted = true; break;
        case RevocationVerdict::Refused: signature->trusted = false; break;
        case RevocationVerdict::NotKnown: {
            WinTrustData unchecked = trust_data(WTD_CHOICE_FILE, &info, Revocation::NotChecked);
            signature->trusted = verify_with_signer(unchecked, [](PCCERT_CONTEXT) {}) == 0;
            break;
        }
    }
    return signature;
}
