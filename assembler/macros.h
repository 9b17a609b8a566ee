// Macro definition (recorded in pass 1 into the macro buffer) and replay.
#ifndef ASSEMBLER_MACROS_H
#define ASSEMBLER_MACROS_H

#include <cstddef>
#include <cstdint>

// Size of the macro buffer that pass 1 allocates: the block runs from `mt`
// to `mt` + MACRO_BUFFER_SIZE, and `mtend` lies 256 bytes before its end.
constexpr std::size_t MACRO_BUFFER_SIZE = 1u << 20;

// What macop() makes of a statement's field.
enum MacroOp {
    MAC_NONE = 0,   // an ordinary statement
    MAC_MACRO = 9,  // MACRO: a definition starts
    MAC_ENDM = 10,  // ENDM: a definition or a replay ends
    MAC_CALL = 11,  // the name of a defined macro: a replay starts
};

// The buffer and the replay, written only here.
extern std::uint8_t* mt;         // macro buffer start
extern std::uint8_t* mtnext;     // first free byte of the macro buffer
extern std::uint8_t* mtend;      // highest address at which an entry may begin
extern std::uint8_t* mtfirst;    // the first entry made, null before
extern std::uint8_t* mtprev;     // entry of the last definition, null before
extern std::uint8_t* mtptr;      // search result, then the replay position
extern std::uint8_t* mpptr[10];  // parameters of the current invocation
extern int mlnbr[10];            // numbers of @0..@9 in this invocation
extern int mlnext;               // last local-label number of this pass

// Allocates a zero-filled macro buffer of `size` bytes (pass 1 does it with
// MACRO_BUFFER_SIZE), in the place of any earlier one; false when there is
// no memory for it.
bool macros_alloc(std::size_t size);
// The local label numbers start again for the next pass.
void macros_begin_pass();

struct FirstField;
struct Sym;

// The field at `lp`: MAC_ENDM, MAC_MACRO, MAC_CALL (the name of a defined
// macro, only while no definition is recorded and no replay runs; `mtptr`
// then points at its body) or MAC_NONE.
int macop();
// Classifies the statement whose first field is `f`: macop() of the field
// after a first name, else of the first field; leaves `lp` at the field.
int classify(const FirstField& f);
int mtfind();
// Checks the name of a MACRO line, scanned from the line's first byte
// (`scan`, and its name in stsym): 1 for a plain name of name characters;
// otherwise raises the symbol error and gives 0. Both passes check it, so the
// error is reported with the line in pass 2.
int macname(const Sym& scan);
// Starts a definition (pass 1) under a name that macname accepts.
void newmac(const Sym& scan);
void putmac();
void putparm();
void replace();
void getmac();
void macover(const std::uint8_t* ptr);
int cantake(int i, int need);

void macros_reset();

#endif
