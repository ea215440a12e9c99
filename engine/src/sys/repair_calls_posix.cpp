/*
 * Gives Linux the repair calls with nothing behind them: there is no shell pid, nothing is ended,
 * started or sent, and an AudioService stays NoManager, with every action false and stopped none.
 */
#include "sys/repair_calls.h"

#include <cerrno>

uint32_t shell_window_pid() { return 0; }

bool end_process_and_wait(uint32_t, uint32_t) { return false; }

Result<uint32_t> start_explorer_again() { return Error{"There is no Explorer here.", ENOENT}; }

bool send_graphics_reset_keys() { return false; }

struct ServiceHandles {};

AudioService::AudioService() = default;
AudioService::AudioService(AudioService&&) noexcept = default;
AudioService& AudioService::operator=(AudioService&&) noexcept = default;
AudioService::~AudioService() = default;

bool AudioService::stop() { return false; }
std::optional<bool> AudioService::stopped() { return std::nullopt; }
bool AudioService::start() { return false; }
bool AudioService::running() { return false; }
