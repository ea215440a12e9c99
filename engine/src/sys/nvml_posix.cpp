// NVIDIA's library is a Windows file; the Linux stand-in has none.
#include "sys/nvml.h"

std::unique_ptr<NvmlLibrary> load_nvml_library(const std::string&) { return nullptr; }
