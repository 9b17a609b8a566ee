// The symbol table: the file keldsym.sym of 39-byte records.
#ifndef ASSEMBLER_SYMBOLS_H
#define ASSEMBLER_SYMBOLS_H

#include <cstdint>

#include "numbers.h"

constexpr int SYM_RECORD = 39;    // bytes per record: name 33, value 4, flags 2
constexpr int SYM_VALUE_AT = 33;  // offset of the value in a record
constexpr int SYM_FLAGS_AT = 37;  // offset of the flags

// Flag bits of a record; bits 0-1 hold the relocation class of the value.
constexpr int SYM_ENTRY = 0x04;     // an entry point (label with "::")
constexpr int SYM_EXTERNAL = 0x08;  // an external reference ("#")
constexpr int SYM_SET = 0x10;       // defined by SET
constexpr int SYM_EQU = 0x20;       // defined by EQU
constexpr int SYM_LABEL = 0x40;     // a label
constexpr int SYM_PASS2 = 0x80;     // met as a label in pass 2
constexpr const char* SYMFILE = "keldsym.sym";

// The results of the last lookup, append or update, written only here:
// the value, flags and byte offset of the record found, made or changed.
extern std::int32_t lbl_value;
extern std::uint16_t lbl_flag;
extern std::int32_t lbl_offset;
extern int stn;  // records in the file

// Allocates the current symbol record, a copy of the value and the low byte
// of the flags of the last record found or changed (pass 1 does it once);
// false when there is no memory for it.
bool symbols_alloc();

// Finds the name in stsym: lbl_value, lbl_flag and lbl_offset of its first
// record, also copied into the current symbol; 0 when there is none.
int stfind();
// stfind() and addsym() for the name of the last scan (stkey, which the
// scanner writes with stsym): the same results without copying or hashing
// the name again.
int stfind_scanned();
std::int32_t addsym_scanned();
// stfind_scanned(), for a name that was found or made at `offset` before (a label
// of pass 1 met again in pass 2): the record there is taken without a
// lookup when it holds exactly that name; otherwise, or for an offset of -1,
// the name is looked up. Either way the result is stfind()'s.
int stfind_at(std::int32_t offset);
// Appends a record for the name in stsym (value and flags 0); returns its
// offset, which lbl_offset gets too.
std::int32_t addsym();
// Writes `value` and `flags` into the record at `offset` and into the
// current symbol (the low byte of the flags); lbl_value and lbl_flag get
// them too.
int stupdate(std::int32_t offset, std::int32_t value, std::uint16_t flags);

// Value and flags of the current symbol.
std::int32_t cur_value();
int cur_flags();

// The value and the flags of a record (39 bytes as in the file).
inline std::int32_t rec_value(const std::uint8_t* rec) { return getint(rec + SYM_VALUE_AT); }
inline int rec_flags(const std::uint8_t* rec) { return getword(rec + SYM_FLAGS_AT); }

// Writes out whatever the symbol table holds that is not yet on disk; called
// on every exit path and before the file is read back. A write that fails
// ends the run through error(): "! Symbol Table Full" when records could not
// be appended, "! Symbol Table Corrupted" when an update could not be
// written. After such a failure later calls do nothing.
void symbols_flush();

// Record k (0 to stn - 1) of the table, 39 bytes as in the file; nullptr for
// any other k. The bytes are those that symbols_flush() puts into the file.
const std::uint8_t* sym_record(int k);

// Pass 2's check of SET and EQU values that an operand read ahead of the
// name's definition. In pass 2 such a name still holds what pass 1 left in
// it, which the first definition of pass 2 may change: the operand then used
// a value that the program does not give it at that point.
//
// note_value_read: an operand of pass 2 read the SET or EQU name whose
// record is at `offset`, as `value` with relocation class `reloc`. What is
// read before the name's first definition in pass 2 is kept (the first read;
// the value cannot change before that definition); later reads cost one
// look at a byte.
void note_value_read(std::int32_t offset, std::int32_t value, int reloc);
// value_defined: the name at `offset` is defined in pass 2, and a read of it
// would now give `value` of relocation class `reloc`. False when this is the
// name's first definition in pass 2 and an operand read it ahead with
// another value or class.
bool value_defined(std::int32_t offset, std::int32_t value, int reloc);

void symbols_reset();

#endif
