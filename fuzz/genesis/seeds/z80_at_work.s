| Seed: the Z80 at work, counting down a delay and then setting the flag the 68000 waits on
| in work RAM through the bank window (set to the 68000's 0xFF0000), while the 68000 goes
| round a TST loop on that flag and clears it each time it is set.
        .byte   0x0F            | four frames; the Z80 runs; display and V interrupt on
        .byte   0x31, 0xF0, 0x1F        | Z80 0x0000: LD SP,1FF0h
        .byte   0x21, 0x00, 0x60        | 0x0003: LD HL,6000h (the bank register)
        .byte   0x36, 0x00              | 0x0006: LD (HL),0 (bit 15)
        .byte   0x3E, 0x01, 0x06, 0x08  | 0x0008: LD A,1; LD B,8
        .byte   0x77, 0x10, 0xFD        | 0x000C: LD (HL),A; DJNZ 000Ch (bits 16-23)
        .byte   0x01, 0x64, 0x00        | 0x000F: LD BC,100
        .byte   0x0B, 0x78, 0xB1        | 0x0012: DEC BC; LD A,B; OR C
        .byte   0x20, 0xFB              | 0x0015: JR NZ,0012h
        .byte   0x3A, 0x00, 0x1F, 0x3C  | 0x0017: LD A,(1F00h); INC A
        .byte   0x32, 0x00, 0x1F        | 0x001B: LD (1F00h),A
        .byte   0x32, 0x02, 0x80        | 0x001E: LD (8002h),A (the 68000's 0xFF0002)
        .byte   0x18, 0xEC              | 0x0021: JR 000Fh
        .org    0x40
again:  clr.b   0xFF0002
wait:   tst.b   0xFF0002
        beq.s   wait
        addq.l  #1, %d6
        bra.s   again
