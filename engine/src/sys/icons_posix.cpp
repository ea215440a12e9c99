#include "sys/icons.h"

// Linux programs carry no icon resources: every row shows its initial instead.
std::optional<IconImage> icon_pixels(const std::string&, uint32_t) { return std::nullopt; }
