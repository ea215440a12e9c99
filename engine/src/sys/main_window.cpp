#include "sys/main_window.h"

WindowFloor min_client_size(uint32_t dpi) {
    if (dpi <= 96) dpi = 96;
    return {1000 * dpi / 96, 580 * dpi / 96};
}
