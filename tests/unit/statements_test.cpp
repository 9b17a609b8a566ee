// The directive keywords as aifind finds them in the directives' table:
// each keyword's code, without regard to case, only as a whole word, with
// the scan position left after the word and its blanks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "driver.h"
#include "state.h"
#include "statements.h"

namespace {

TEST(Aifind, KeywordsAsWholeWords) {
    struct Case {
        const char* text;
        int code;
        const char* rest;  // what lp is left at
    };
    const Case cases[] = {
        {"DL 1", 14, "1"},
        {"DW\t1", 1, "1"},
        {"db 1", 2, "1"},
        {"Ds", 3, ""},
        {"DF 1", 19, "1"},  // the fifth row that starts with D
        {"SET 1", 5, "1"},
        {"equ  1", 6, "1"},
        {"END ;x", 8, ";x"},  // the row after EQU, which starts alike
        {"END;x", 8, ""},     // ";" ends the keyword, not the word
        {"INCLUDE F", 13, "F"},
        {"BINCLUDE F", 15, "F"},
        {"$DATE_TIME", 16, ""},
        {"$line", 17, ""},
        {"$MODULE x", 18, "x"},
        {"DB,1", -2, ""},  // a keyword directly before a comma is none
        {"DBX 1", -2, "1"},
        {"D 1", -2, "1"},
        {"ENDM", -2, ""},
        {"INCLUDES x", -2, "x"},
        {"$", -2, ""},
        {"1,2,3 x", -2, "x"},
        {"\"DB\",0", -2, ""},
        {"", -2, ""},
        {"\x80"
         "DB 1",
         -2,
         "\x80"
         "DB 1"},  // the word ends at a byte above 7EH
    };
    keld_reset();
    for (const Case& c : cases) {
        char text[64];
        std::snprintf(text, sizeof text, "%s", c.text);
        lp = text;
        EXPECT_EQ(aifind(), c.code) << c.text;
        EXPECT_EQ(std::string(lp), c.rest) << c.text;
    }
}

// Every keyword is found to its own code through the hashed table, in any
// case, before each character that ends a keyword, and neither a keyword cut
// short nor one with a character more.
TEST(Aifind, EveryKeywordByItsKey) {
    struct Keyword {
        const char* text;
        int code;
    };
    const Keyword keywords[] = {{"DL", 14},      {"DW", 1},        {"DB", 2},          {"DS", 3},
                                {"DF", 19},      {"SET", 5},       {"EQU", 6},         {"END", 8},
                                {"INCLUDE", 13}, {"BINCLUDE", 15}, {"$DATE_TIME", 16}, {"$LINE", 17},
                                {"$MODULE", 18}};
    const char* const ends[] = {"", " 1", "\t1", ";x", "\n", "\r"};
    keld_reset();
    for (const Keyword& k : keywords) {
        std::string lower = k.text;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        for (const std::string& word : {std::string(k.text), lower}) {
            for (const char* end : ends) {
                std::string text = word + end;
                lp = &text[0];
                EXPECT_EQ(aifind(), k.code) << text;
            }
            std::string longer = word + "X";
            lp = &longer[0];
            EXPECT_EQ(aifind(), -2) << longer;
            std::string shorter = word.substr(0, word.size() - 1);
            lp = &shorter[0];
            EXPECT_EQ(aifind(), -2) << shorter;
        }
    }
}

}  // namespace
