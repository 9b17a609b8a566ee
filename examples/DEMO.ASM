; DEMO.ASM - demonstration program for the keld assembler, written for the
; Intel 8080 profile INTER.PRO.
;
; With INTER.PRO, DEMO.ASM and DEMO.INC in the current directory,
;       keld -L DEMO
; writes DEMO.BIN (the image), DEMO.LST (the listing) and keldsym.sym.
;
; The program is a small ROM monitor for an 8080 board with a serial
; console.  It greets, prints some numbers in decimal and hexadecimal, a
; table of squares, a sorted table and a CRC, and then obeys one-letter
; commands typed on the console (H for help).  It starts at address 0,
; where the 8080 starts after a reset: keld's location counter starts at 0.

        INCLUDE DEMO.INC        ; ports, character codes, sizes, macros

; ---------------------------------------------------------------- vectors
; RST n calls the address 8*n, so the program begins with the restart
; vectors.  DS fills the gaps with zero bytes (NOP).
ORIGIN: JMP     START           ; 0000: reset
        DS      VECTOR-3
        JMP     PUTCH           ; 0008: RST_1 prints the character in A
        DS      VECTOR-3
        JMP     PUTS            ; 0010: RST_2 prints the string at HL
VECEND:
        DS      7*VECTOR-(VECEND-ORIGIN)  ; up to 0038, the vector of RST_7
TICK:   PUSH_PSW                ; 0038: the timer interrupt counts TICKS
        PUSH_H
        LHLD    TICKS
        INX_H
        SHLD    TICKS
        POP_H
        POP_PSW
        EI
        RET

; ---------------------------------------------------------------- start
; START is an entry label (written with two colons) and the start address
; that the END line names.
START:: LXI_SP  STACKTOP        ; the stack grows down from the end of RAM
        CALL    INIT
        PRINT   BANNER          ; a macro: LXI_H BANNER and CALL PUTS
        PRINT   QUOTES
        PRINT   ESCAPES
        CALL    SHOWNUM
        CALL    SHOWSQ
        CALL    SORTDEMO
        CALL    CRCDEMO
        EI                      ; let the timer tick
MAIN:   PUTC    "'>'"           ; the prompt
        CALL    GETCH
        CALL    PUTCH           ; echo the command letter
        CALL    CRLF
        CALL    DISPATCH
        JMP     MAIN

; INIT: reset the console port, wait a moment, set the mode and the baud
; rate divisor (low byte first), clear the tick counter
INIT:   MVI_A   URESET
        OUT     CONSTAT
        XRA_A                   ; a short wait: 256 times round
        DCR_A
        JNZ     $-1             ; $ is the address of this JNZ: back to DCR_A
        PAUSE   4, 250          ; and a longer one, with the macro
        MVI_A   UMODE
        OUT     CONSTAT
        MVI_A   DIVISOR & 0FFH  ; the low byte of a 16-bit value
        OUT     CONSTAT
        MVI_A   DIVISOR >> 8    ; the high byte
        OUT     CONSTAT
        LXI_H   0
        SHLD    TICKS
        RET

; ---------------------------------------------------------------- console
; PUTCH: send the character in A; every register is kept.  PUTCH is an
; entry label too.
PUTCH:: PUSH_PSW
PUTCH1: IN      CONSTAT
        ANI     TXRDY
        JZ      PUTCH1          ; wait until the transmitter is free
        POP_PSW
        OUT     CONDATA
        RET

; GETCH: wait for a character from the console; return it in A, with a
; lower-case letter turned to upper case
GETCH:  IN      CONSTAT
        ANI     RXRDY
        JZ      GETCH
        IN      CONDATA
        ANI     DEL             ; seven bits
        CPI     'a'
        RC                      ; below 'a': keep it
        CPI     'z'+1
        RNC                     ; above 'z': keep it
        SUI     'a'-'A'         ; 20H: a lower-case letter to upper case
        RET

; PUTS: print the zero-terminated string at HL; HL ends after the zero
PUTS:   MOV_A_M
        INX_H
        ORA_A
        RZ
        RST_1                   ; CALL PUTCH through its vector, in one byte
        JMP     PUTS

; CRLF: start a new line
CRLF:   PUTC    CR
        PUTC    LF
        RET

; ---------------------------------------------------------------- numbers
; PUTHEX: print A as two hexadecimal digits
PUTHEX: PUSH_PSW
        RRC
        RRC
        RRC
        RRC
        CALL    NIBBLE          ; the high digit
        POP_PSW
NIBBLE: ANI     0FH             ; the low digit: 0-15 to '0'-'9', 'A'-'F'
        ADI     90H
        DAA
        ACI     40H
        DAA
        JMP     PUTCH

; PUTHL: print HL as four hexadecimal digits
PUTHL:  MOV_A_H
        CALL    PUTHEX
        MOV_A_L
        JMP     PUTHEX

; PUTDEC: print HL as an unsigned decimal number without leading zeros.
; Each power of ten of the table POWERS is subtracted as often as it fits;
; the table holds the powers negated, so that DAD subtracts them.
PUTDEC: PUSH_B
        PUSH_D
        XRA_A
        STA     SEEN            ; no digit printed yet
        LXI_D   POWERS
PD1:    LDAX_D                  ; BC = the next power of ten, negated
        MOV_C_A
        INX_D
        LDAX_D
        MOV_B_A
        INX_D
        MVI_A   '0'-1
PD2:    INR_A                   ; count how often the power fits
        DAD_B                   ; HL - power; carry while it fits
        JC      PD2
        PUSH_PSW                ; once too often: add it back, HL = HL - BC
        MOV_A_L
        SUB_C
        MOV_L_A
        MOV_A_H
        SBB_B
        MOV_H_A
        POP_PSW
        MOV_B_A                 ; B = the digit
        LDA     SEEN
        ORA_A
        JNZ     PD3             ; a digit was printed before: print this one
        MOV_A_C
        CPI     0FFH            ; the last digit (power 1) is always printed
        JZ      PD3
        MOV_A_B
        CPI     '0'
        JZ      PD4             ; a leading zero is left out
PD3:    MOV_A_B
        CALL    PUTCH
        STA     SEEN            ; not zero from now on
PD4:    MOV_A_C
        CPI     0FFH
        JNZ     PD1             ; until the power 1 is done
        POP_D
        POP_B
        RET

; PUTNUM: print HL in decimal, then in hexadecimal in parentheses
PUTNUM: PUSH_H
        CALL    PUTDEC
        PUTC    SPACE
        PUTC    "'('"
        POP_H
        CALL    PUTHL
        PUTC    "')'"
        RET

; NEGHL: HL = -HL, the two's complement
NEGHL:  MOV_A_L
        CMA
        MOV_L_A
        MOV_A_H
        CMA
        MOV_H_A
        INX_H
        RET

; SHOWNUM: print a few constants of the program
SHOWNUM: PRINT  MSGDIV
        LXI_H   DIVISOR
        CALL    PUTNUM
        PRINT   MSGNEG
        LXI_H   DIVISOR
        CALL    NEGHL
        CALL    PUTNUM
        PRINT   MSGSIZE
        LXI_H   PROGEND-ORIGIN  ; a label difference is an absolute number
        CALL    PUTNUM
        PRINT   MSGMAX
        LXI_H   0FFFFH
        CALL    PUTNUM
        JMP     CRLF

; ---------------------------------------------------------------- tables
; SHOWSQ: print the table of squares
SHOWSQ: PRINT   MSGSQ
        LXI_D   SQUARES
        MVI_B   SQCOUNT
SQ1:    LDAX_D                  ; HL = the next square
        MOV_L_A
        INX_D
        LDAX_D
        MOV_H_A
        INX_D
        CALL    PUTDEC
        PUTC    SPACE
        DCR_B
        JNZ     SQ1
        JMP     CRLF

; SORTDEMO: copy the table NUMBERS into the buffer, sort it, print it
SORTDEMO: PRINT MSGSORT
        LXI_H   NUMBERS
        LXI_D   BUFFER
        MVI_C   NUMCNT
SD1:    MOV_A_M                 ; copy one byte
        STAX_D
        INX_H
        INX_D
        DCR_C
        JNZ     SD1
        CALL    SORT
        LXI_H   BUFFER
        MVI_C   NUMCNT
SD2:    MOV_A_M
        CALL    PUTHEX
        PUTC    SPACE
        INX_H
        DCR_C
        JNZ     SD2
        JMP     CRLF

; SORT: sort the NUMCNT bytes at BUFFER into ascending order: compare each
; byte with the next, exchange them when they are out of order, and go over
; the table again until a pass exchanges nothing
SORT:   MVI_D   0               ; D = 1 once this pass has exchanged bytes
        LXI_H   BUFFER
        MVI_C   NUMCNT-1        ; the number of pairs
SO1:    MOV_A_M
        INX_H
        CMP_M                   ; this byte against the next one
        JC      SO2             ; smaller: in order
        JZ      SO2             ; equal: in order
        MOV_B_M                 ; exchange the two
        MOV_M_A
        DCX_H
        MOV_M_B
        INX_H
        MVI_D   1
SO2:    DCR_C
        JNZ     SO1
        DCR_D                   ; D was 1: one more pass
        JZ      SORT
        RET

; CRCDEMO: print the CRC-16 (polynomial 1021H, start value 0FFFFH) of the
; text "123456789", which is 29B1H
CRCDEMO: PRINT  MSGCRC
        LXI_D   CRCTEXT
        LXI_H   0FFFFH
        MVI_C   CRCLEN
CRC1:   LDAX_D                  ; the next byte into the high byte of the CRC
        XRA_H
        MOV_H_A
        MVI_B   8               ; eight bits
CRC2:   DAD_H                   ; shift the CRC left, the top bit into carry
        JNC     CRC3
        MOV_A_H                 ; it was 1: XOR the polynomial in
        XRI     POLY >> 8
        MOV_H_A
        MOV_A_L
        XRI     POLY & 0FFH
        MOV_L_A
CRC3:   DCR_B
        JNZ     CRC2
        INX_D
        DCR_C
        JNZ     CRC1
        CALL    PUTHL
        JMP     CRLF

; ---------------------------------------------------------------- commands
; DISPATCH: look the command letter in A up in CMDTAB and jump to its
; routine, whose RET returns to MAIN; an unknown letter gets a '?'
DISPATCH: LXI_H CMDTAB
DI1:    MOV_B_M                 ; B = the letter of this entry, 0 at the end
        INX_H
        INR_B
        DCR_B
        JZ      UNKNOWN
        CMP_B
        JZ      DI2
        INX_H                   ; not this one: step over its address
        INX_H
        JMP     DI1
DI2:    MOV_E_M                 ; DE = the routine's address
        INX_H
        MOV_D_M
        XCHG
        PCHL                    ; jump to it
UNKNOWN: PUTC   "'?'"
        JMP     CRLF

; H: the help text, loaded byte by byte: the low and high byte of an
; address are taken from its distance to ORIGIN, an absolute number
CMDHELP: MVI_L  HELPLO
        MVI_H   HELPHI
        JMP     PUTS

; T: the ticks since the start, in decimal
CMDTICK: LHLD   TICKS
        CALL    PUTDEC
        JMP     CRLF

; B: the low byte of the tick counter in binary
CMDBITS: LDA    TICKS
        MVI_B   8
BI1:    RAL                     ; the next bit into carry
        PUSH_PSW
        MVI_A   '0'
        ACI     0               ; '0' or '1'
        CALL    PUTCH
        POP_PSW
        DCR_B
        JNZ     BI1
        JMP     CRLF

; S: the stack pointer
CMDSTACK: LXI_H 0
        DAD_SP                  ; HL = SP
        CALL    PUTHL
        JMP     CRLF

; D: the first 16 bytes of the program
CMDDUMP: LXI_H  ORIGIN
        MVI_C   16
DU1:    MOV_A_M
        CALL    PUTHEX
        PUTC    SPACE
        INX_H
        DCR_C
        JNZ     DU1
        JMP     CRLF

; R: restart after a pause, through the reset vector
CMDREST: PAUSE  10, 0
        RST_0

; Q: halt
CMDHALT: DI
        HLT
        JMP     $               ; should the processor go on: stay here

; The command table: a letter, then the address of its routine (DW of a
; label gives a relocatable word); a zero byte ends the table.
CMDTAB: DB      'H'
        DW      CMDHELP
        DB      'T'
        DW      CMDTICK
        DB      'B'
        DW      CMDBITS
        DB      'S'
        DW      CMDSTACK
        DB      'D'
        DW      CMDDUMP
        DB      'R'
        DW      CMDREST
        DB      'Q'
        DW      CMDHALT
        DB      0

; ---------------------------------------------------------------- texts
; Strings: in a string delimited by ' or ", the other quote is an ordinary
; character and the delimiter itself is written twice.
BANNER: DB      "keld 8080 demo monitor", CR, LF, 0
QUOTES: DB      'It''s ', "a ""quoted"" word", CR, LF, 0
; Escapes: \t is a tab, \r a carriage return, \n a line feed.  keld puts the
; escaped character into the line itself, so the listing shows the line as it
; stands when its text is written: here with a real tab after the first \.
ESCAPES: DB     "\tan indented line", CR, "\n", 0
MSGDIV: DB      "baud rate divisor: ", 0
MSGNEG: DB      CR, LF, "its negative:      ", 0
MSGSIZE: DB     CR, LF, "program size:      ", 0
MSGMAX: DB      CR, LF, "largest word:      ", 0
MSGSQ:  DB      "squares: ", 0
MSGSORT: DB     "sorted:  ", 0
MSGCRC: DB      "CRC-16 of ", '"', "123456789", '"', ": ", 0
HELP:   DB      "commands:", CR, LF
        DB      "  H  this help", CR, LF
        DB      "  T  ticks since the start", CR, LF
        DB      "  B  ticks, the low byte in binary", CR, LF
        DB      "  S  the stack pointer", CR, LF
        DB      "  D  the first bytes of the program", CR, LF
        DB      "  R  restart", CR, LF
        DB      "  Q  halt", CR, LF, 0
HELPLO  EQU     (HELP-ORIGIN) & 0FFH    ; the low byte of HELP's address
HELPHI  EQU     (HELP-ORIGIN) >> 8      ; the high byte

; ---------------------------------------------------------------- data
; Powers of ten for PUTDEC, negated; DW keeps the low 16 bits of each.
POWERS: DW      -10000, -1000, -100, -10, -1

; Bytes to sort, written in every radix and as expressions.
NUMBERS: DB     42, 0FFH, 7, 377Q, 10110B, 'K', 100, 3 * 7, 80H >> 2
        DB      1 << 7 | 1, 2 + 3 * 4, (2 + 3) * 4, 10 - 4 - 3
NUMEND:
NUMCNT  EQU     NUMEND-NUMBERS  ; 13: the difference of two labels

; The text of the CRC.
CRCTEXT: DB     "123456789"
CRCEND:
CRCLEN  EQU     CRCEND-CRCTEXT

; The squares of 0 to 15, made by the macro SQUARE and the counter SQN.
SQN     SET     0
SQUARES: SQUARE
        SQUARE
        SQUARE
        SQUARE
        SQUARE
        SQUARE
        SQUARE
        SQUARE
        SQUARE
        SQUARE
        SQUARE
        SQUARE
        SQUARE
        SQUARE
        SQUARE
        SQUARE
SQCOUNT EQU     SQN             ; 16, the counter after the last entry

; 32-bit data: DL stores four bytes, low byte first; DF does the same, here
; with the bit pattern of a real number.
CLOCK:  DL      XTAL            ; 001C2000H
        DL      -1, 12345678H
ONEHALF: DF     1.5R            ; 3FC00000H

; ---------------------------------------------------------------- RAM
; DS reserves bytes; the image holds them as zero bytes.
TICKS:  DS      2               ; timer interrupts since the start
SEEN:   DS      1               ; PUTDEC: a digit has been printed
BUFFER: DS      BUFSIZE         ; the work buffer of SORTDEMO
STACK:  DS      STACKSZ
STACKTOP:                       ; the stack starts here and grows down
PROGEND:

        END     START           ; the start address: the entry label START
