| Seed: a sound driver's main loop on the Z80 (a call to a delay routine, a call to a tick
| routine that turns interrupts off, saves AF and HL on the stack and clears a flag, a
| command byte compared in B), while the 68000 polls the V blank bit of the status through a
| subroutine call that tests a flag in work RAM, in one loop up to the V blank and in another
| while it lasts.
        .byte   0x0D            | two frames; the Z80 runs; display and V interrupt on
        .byte   0x31, 0xF0, 0x1F        | Z80 0x0000: LD SP,1FF0h
        .byte   0xCD, 0x0B, 0x00        | 0x0003: CALL 000Bh (a RET)
        .byte   0xCD, 0x18, 0x00        | 0x0006: CALL 0018h (the tick)
        .byte   0x18, 0x01              | 0x0009: JR 000Ch
        .byte   0xC9                    | 0x000B: RET
        .byte   0x3A, 0x00, 0x1F        | 0x000C: LD A,(1F00h)
        .byte   0x47                    | 0x000F: LD B,A
        .byte   0x3A, 0x02, 0x1F        | 0x0010: LD A,(1F02h)
        .byte   0xB8                    | 0x0013: CP B
        .byte   0x28, 0xED              | 0x0014: JR Z,0003h
        .byte   0x18, 0xEB              | 0x0016: JR 0003h
        .byte   0xF3, 0xF5, 0xE5        | 0x0018: DI; PUSH AF; PUSH HL
        .byte   0x21, 0x03, 0x1F        | 0x001B: LD HL,1F03h
        .byte   0x7E, 0xB7, 0x28, 0x02  | 0x001E: LD A,(HL); OR A; JR Z,0024h
        .byte   0x36, 0x00              | 0x0022: LD (HL),0
        .byte   0xE1, 0xF1, 0xFB, 0xC9  | 0x0024: POP HL; POP AF; EI; RET
        .org    0x39
        .byte   0xC9                    | 0x0038: the interrupt returns with interrupts off
        .org    0x40
wait:   bsr.s   flag                    | until the V blank
        move.w  0xC00004, %d7
        btst    #3, %d7
        beq.s   wait
        addq.l  #1, %d6
vblank: bsr.s   flag                    | while it lasts
        move.w  0xC00004, %d7
        btst    #3, %d7
        bne.s   vblank
        bra.s   wait
flag:   bra.w   test
test:   tst.b   0xFF0000
        beq.s   done
        clr.b   0xFF0000
done:   rts
