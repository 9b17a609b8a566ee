// The directive keywords as aifind finds them in the directives' table:
// each keyword's code, without regard to case, only as a whole word, with
// the scan position left after the word and its blanks. The data items that
// pass 1 counts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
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

// Pass 1 counts a data statement's items without reading them: every
// string character, and every other item up to its comma. The field is
// placed at the start of the statement buffer and again against its end,
// so that the count is the same however much of the buffer follows it.
TEST(DataCount, ItemsOfPass1) {
    struct Case {
        const char* field;
        int items;
    } cases[] = {
        {"", 0},
        {"   ", 0},
        {"1,2,3,4", 4},
        {"172,0A5H,110,11011000B", 4},
        {"1, 2,  3,   4", 4},
        {"K1 + 2 ,  K3  *  4,5", 3},
        {",,1,,2,,", 2},
        {"1,2 ; a comment, with, commas", 2},
        {"1,2   ;x", 2},
        {"1\t,\t2\r", 2},
        {"1,2\n3,4", 2},
        {"\x9C" "1,\xE9", 2},
        {"0123456789ABCDE,1", 2},          // a comma as the 16th byte
        {"0123456789ABCDEF,2", 2},         // ... and as the 17th
        {"012345678901234 ,   5", 2},      // a blank as the 16th byte, after an item
        {"1234567890123,    7", 2},        // blanks after a comma across 16 bytes
        {"12345678901234 +     7,8", 2},   // ... after an item
        {"1,2,3,4,5,6,7,8,'ab',9", 11},    // a string after 16 bytes
        {"1,2,3,4,5,6,7,8+',',9", 9},      // a character constant with a comma
        {"1,2,3,4,5,6,7,8 ,'A'+1,9", 11},  // 'A' is a string of one character, +1 an item
        {"'x,y',\"\"\"\",3", 5},
        {"'0123456789abcdefghij'", 20},
        {"\"0123456789abcdefghij\\n0123\",1", 26},  // an escape after 16 characters
        {"'0123456789abcdef''ghij'", 21},
        {"'0123456789abcdefghij;x',2", 20},  // the end of the statement ends the string
    };
    for (int size : {1, 2}) {
        for (const Case& c : cases) {
            const std::size_t len = std::strlen(c.field);
            for (std::size_t at : {std::size_t{3}, sizeof line - 1 - len}) {
                std::memset(line, 'Z', sizeof line);
                std::memcpy(line + at, c.field, len);
                line[at + len] = '\0';
                pass = 1;
                loc = 0x100;
                iloc = 0;
                lp = line + at;
                dodat(size, ByteOrder::LOW_FIRST);
                std::string where = std::string("\"") + c.field + "\" at " + std::to_string(at);
                EXPECT_EQ(loc, 0x100 + c.items * size) << where;
                EXPECT_EQ(iloc, c.items ? loc : 0) << where;
            }
        }
    }
    // Items up to the last byte of the buffer.
    std::string many;
    for (int i = 0; i < 127; ++i)
        many += "7,";
    many.pop_back();
    std::memcpy(line, many.c_str(), many.size() + 1);
    pass = 1;
    loc = 0;
    lp = line;
    dodat(1, ByteOrder::LOW_FIRST);
    EXPECT_EQ(loc, 127);
}

}  // namespace
