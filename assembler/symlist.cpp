// The symbol table as a text file.
#include "symlist.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "diagnostics.h"
#include "options.h"
#include "outfile.h"
#include "symbols.h"

// Gathers the list in one string from the records held in memory, so it does not depend on
// symbols_flush(), then writes it in one call.
void write_symbol_list() {
    const std::string& file = options().symbols;
    if (file.empty()) return;
    std::string text;
    for (int k = 0; k < stn; ++k) {
        const std::uint8_t* r = sym_record(k);
        char value[12];
        // The cast prints a negative value as its 32-bit pattern: -1 gives FFFFFFFF.
        std::snprintf(value, sizeof value, "%08X ", static_cast<unsigned>(rec_value(r)));
        text += value;
        // The name ends at its zero padding; the bound keeps the scan out of the value bytes.
        text.append(reinterpret_cast<const char*>(r),
                    strnlen(reinterpret_cast<const char*>(r), SYM_VALUE_AT));
        text += '\n';
    }
    if (!dos::write_whole_file(file.c_str(), text)) cannot_write(file.c_str());
}
