#pragma once
// Test helper: a card library parsed from a test's own card text.

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "cards/cards.h"

// The library of `text`; a text that does not parse fails the test and gives an empty library.
inline CardLibrary test_card_library(std::string_view text) {
    Result<CardLibrary> parsed = parse_card_text(text);
    EXPECT_TRUE(parsed.ok()) << parsed.error().message;
    return parsed.ok() ? std::move(*parsed) : CardLibrary{};
}
