#include "sys/console.h"

bool reopen_on_console(StreamKind before, bool runtime_descriptor, bool attached) {
    if (!attached) return false;
    const bool redirected = before == StreamKind::File || before == StreamKind::Pipe || before == StreamKind::Device;
    return !(redirected && runtime_descriptor);
}
