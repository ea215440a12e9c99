// Test helper for the Windows tree: adds a PEM certificate to the LocalMachine Root store of
// the Wine prefix, so that WinHTTP trusts the loopback test server.
// Usage: trust_test_ca <cert.pem>
#include <windows.h>
// After windows.h:
#include <wincrypt.h>

#include <shellapi.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

int main() {
    // The path as given (UTF-16), not through the ANSI code page.
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv || count != 2) return 2;
    std::ifstream in(std::filesystem::path(argv[1]), std::ios::binary);
    LocalFree(argv);
    std::stringstream text;
    text << in.rdbuf();
    const std::string pem = text.str();
    DWORD size = 0;
    if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr, &size,
                              nullptr, nullptr))
        return 1;
    std::vector<BYTE> der(size);
    if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(), &size,
                              nullptr, nullptr))
        return 1;
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (!store) return 1;
    const BOOL added =
        CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size, CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(store, 0);
    std::printf(added ? "trusted\n" : "not trusted\n");
    return added ? 0 : 1;
}
