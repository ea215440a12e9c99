#pragma once
// The process card: everything the program says about one process or one app line in plain
// words: what it is, notes on it, whether ending it is a good idea, what happens then, and
// the facts of its file, windows and services. Pure: no Windows calls.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/cards.h"
#include "cards/signature.h"
#include "base/when_text.h"
#include "processes/grouping.h"
#include "sys/env.h"

// One fact: a fixed label ("Publisher", "Signature", "File", "Folder", "File created",
// "Description", "Started", "Part of", "Open windows", "Services", "Made of", "Inside") and its
// value, several lines separated by line feeds.
struct FactRow {
    std::string label;
    std::string value;
    bool operator==(const FactRow&) const = default;
};

struct ProcessCard {
    std::string title;
    std::string what;      // one sentence; may be empty
    std::string notes;     // may be empty
    std::string if_ended;  // what happens if it is ended
    std::vector<FactRow> facts;
    EndVerdict end = EndVerdict::Unknown;  // travels with if_ended
};

// How far the caller's signature check of the file has come.
enum class SignatureState : uint8_t {
    NotAsked = 0,  // no "Signature" row
    Checking = 1,  // the row says "Checking."
    Done = 2,      // the caller passes the SignatureCheck
};

// What ending_effect weighs when no card decides.
struct EffectContext {
    std::optional<std::string> part_of;  // the app the process belongs to
    bool has_windows = false;
    bool has_services = false;
    bool windows_part = false;
    OwnSystem system = own_system();  // whose stop the text on a critical process names
};

struct EndingEffect {
    EndVerdict end = EndVerdict::Unknown;
    std::string if_ended;
    bool operator==(const EndingEffect&) const = default;
};

// The card of one member of `line`. The check is read only when the state is Done.
ProcessCard process_card(const AppGroup& line, const ProcessInfo& process, const CardLibrary& cards,
                         SignatureState state, const SignatureCheck& check, const LocalClock& clock,
                         OwnSystem system = own_system());

// The card of a whole line; the check is of the lead's program file.
ProcessCard line_card(const AppGroup& line, const CardLibrary& cards, SignatureState state,
                      const SignatureCheck& check, const LocalClock& clock, OwnSystem system = own_system());

// Whether ending a program is a good idea and what happens then, from its card when it has one.
EndingEffect ending_effect(const Card* card, bool critical, const EffectContext& context);

// Appends the rows of a program file: publisher, signature, file, folder, creation date and,
// without a card, its description. `shown_name` is the name the card is titled with; `system` is
// who hides a program's folder.
void file_fact_rows(std::vector<FactRow>& rows, const ProcessFacts& facts, std::string_view shown_name,
                    bool card_found, SignatureState state, const SignatureCheck& check,
                    OwnSystem system = own_system());

// The first six items, one per line, and "and 2 more" for the rest.
std::string list_text(const std::vector<std::string>& items);
