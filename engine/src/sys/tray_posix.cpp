#include "sys/tray.h"

#include <thread>

// This stand-in has no notification area: no tray is ever made.

struct TrayHandles {};

Tray::Tray(std::unique_ptr<TrayHandles> handles) : handles_(std::move(handles)) {}
Tray::Tray(Tray&&) noexcept = default;
Tray& Tray::operator=(Tray&&) noexcept = default;
Tray::~Tray() = default;

bool tray_present() { return false; }
std::unique_ptr<Tray> tray_create(TrayEventSink) { return nullptr; }
void tray_add(Tray& tray) { tray.added = false; }
void tray_update(Tray&, std::string_view, std::string_view) {}
bool tray_show_balloon(Tray&, std::string_view, std::string_view) { return false; }
void tray_remove(Tray& tray) { tray.added = false; }
void pump_messages_for(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }
void trim_working_set() {}
