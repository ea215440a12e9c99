// The card library text: a parsed library indexes every file name of every card, once, and
// finds each card again by its lower-cased file names.
#include "cards/cards.h"

#include "base/unicode.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Result<CardLibrary> parsed = parse_card_text(fuzz_text(data, size));
    if (!parsed) {
        fuzz_check(!parsed.error().message.empty(), "a failed parse says what is wrong");
        return 0;
    }
    const CardLibrary& library = *parsed;
    size_t names = 0;
    for (size_t position = 0; position < library.cards.size(); ++position) {
        for (const std::string& file_name : library.cards[position].exe) {
            ++names;
            fuzz_check(find_card(library, unicode_lower(file_name)) == &library.cards[position],
                       "each file name finds its own card");
        }
    }
    fuzz_check(library.index.size() == names, "the index holds each file name once");
    return 0;
}
