| Seed: the 68000 sets up an FM note on channel 1 with the Z80's bus, then lets the Z80 go;
| the Z80 streams DAC bytes with a delay loop between them and changes channel 1's algorithm
| every 32 bytes, while the 68000 waits in a TST loop. DAC bytes written while FM samples are
| held back keep the value each sample was made with.
        .byte   0x05                    | two frames; the Z80 runs
        .byte   0xF3                    | Z80 0x0000: DI
        .byte   0x3A, 0x00, 0x1F        | 0x0001: LD A,(1F00h) (the 68000's go)
        .byte   0xB7, 0x28, 0xFA        | 0x0004: OR A; JR Z,0001h
        .byte   0x3E, 0x2B, 0x32, 0x00, 0x40    | 0x0007: register 2Bh
        .byte   0x3E, 0x80, 0x32, 0x01, 0x40    | 0x000C: the DAC on
        .byte   0x06, 0x00              | 0x0011: LD B,0
        .byte   0x3E, 0x2A, 0x32, 0x00, 0x40    | 0x0013: register 2Ah
        .byte   0x78, 0x32, 0x01, 0x40  | 0x0018: the DAC byte B
        .byte   0x0E, 0x18              | 0x001C: LD C,18h
        .byte   0x0D, 0x20, 0xFD        | 0x001E: DEC C; JR NZ,001Eh
        .byte   0x04, 0x78              | 0x0021: INC B; LD A,B
        .byte   0xE6, 0x1F, 0x20, 0xEC  | 0x0023: AND 1Fh; JR NZ,0013h
        .byte   0x3E, 0xB0, 0x32, 0x00, 0x40    | 0x0027: register B0h
        .byte   0x78, 0x07, 0x07, 0x07  | 0x002C: LD A,B; RLCA x3 (bits 5-7 to 0-2)
        .byte   0x32, 0x01, 0x40        | 0x0030: the algorithm
        .byte   0x18, 0xDE              | 0x0033: JR 0013h
        .org    0x40
        move.w  #0x2700, %sr
        move.w  #0x0100, 0xA11100       | the Z80's bus
busy:   btst    #0, 0xA11100
        bne.s   busy
        .include "fm_voice.inc"
keyed:  move.b  #1, 0xA01F00            | the Z80's go
        move.w  #0, 0xA11100            | and its bus back
wait:   tst.b   0xFF0000
        beq.s   wait
        bra.s   wait
