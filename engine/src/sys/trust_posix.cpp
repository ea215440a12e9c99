#include "sys/trust.h"

// Linux has no signature check of program files: what Windows gives when it cannot check.

FileTrust read_file_trust(const std::string&) { return {}; }

std::optional<FileSignature> check_file_signature(const std::string&) { return std::nullopt; }
