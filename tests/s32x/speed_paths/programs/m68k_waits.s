| The 68000 side of a 32X cartridge, placed where the cartridge's start code jumps to: wait
| loops of the shapes a program waits in while the SH-2s work, one per entry. At 0 stands a
| JMP (xxx).L that the test points at the entry it runs, through the 32X's window on the
| cartridge at 0x880000 (where the code runs as a 32X program's does); the table after it gives
| the offsets of the interrupt handlers and of each entry. Each entry counts what it got through in work RAM
| (0xFF0010 on), so that a run that never left a loop shows. Everything is position
| independent: the code runs wherever the cartridge places it.
        .org    0
go:     .word   0x4EF9, 0, 0            | jmp (entry).l
        .word   vint - go               | level 6: the V interrupt
        .word   hint - go               | level 4: the line interrupt
        .word   called_w - go           | 0: BSR.W, BRA.W, TST.B (xxx).W; BEQ and BNE on the V blank
        .word   called_s - go           | 1: BSR.S, BRA.S and BRA.W, TST.W (xxx).L
        .word   poll - go               | 2: MOVE.W/BTST/Bcc on the status, no call
        .word   flag - go               | 3: TST.B on a flag the V interrupt sets
        .word   status_byte - go        | 4: BTST #3 on the status byte
        .word   z80_flag - go           | 5: TST.B on a byte the Z80 writes through its window
        .word   hblank - go             | 6: the H blank bit, which changes twice a line
        .word   lines - go              | 7: shape 0 with line interrupts every 8 lines
        .word   z80_commands - go       | 8: shape 0 giving the Z80 a command each frame

vint:   move.b  #1, 0xFFFFF020.w
        clr.w   0xFFFF0022
        addq.l  #1, 0xFF001C
        rte
hint:   addq.l  #1, 0xFF0020
        rte

| Display and the V interrupt on (mode 5), interrupts of level 5 and up let in.
vint_on:
        move.w  #0x8164, 0xC00004
        move.w  #0x2400, %sr
        rts

called_w:
        bsr.w   vint_on
called_w_loop:
1:      bsr.w   sub_w                   | while out of the V blank
        move.w  0xC00004, %d7
        btst    #3, %d7
        beq.s   1b
2:      bsr.w   sub_w                   | while in it
        move.w  0xC00004, %d7
        btst    #3, %d7
        bne.s   2b
        addq.l  #1, 0xFF0010
        bra.s   1b
sub_w:  bra.w   test_w
        nop
test_w: tst.b   0xFFFFF020.w            | returns at once while the byte is clear
        beq.s   3f
        clr.b   0xFFFFF020.w
        addq.l  #1, 0xFF0014
3:      rts

called_s:
        bsr.w   vint_on
1:      bsr.s   sub_s
        move.w  0xC00004, %d2
        btst    #3, %d2
        beq.s   1b
2:      bsr.s   sub_s
        move.w  0xC00004, %d1
        btst    #3, %d1
        bne.s   2b
        addq.l  #1, 0xFF0010
        bra.s   1b
sub_s:  bra.s   3f
        nop
3:      bra.w   test_s
        nop
test_s: tst.w   0xFFFF0022              | returns at once while the word is set
        bne.s   4f
        move.w  #1, 0xFFFF0022
        addq.l  #1, 0xFF0018
4:      rts

poll:   bsr.w   vint_on
1:      move.w  0xC00004, %d0
        btst    #3, %d0
        beq.s   1b
2:      move.w  0xC00004, %d3
        btst    #3, %d3
        bne.s   2b
        addq.l  #1, 0xFF0010
        bra.s   1b

flag:   bsr.w   vint_on
1:      tst.b   0xFFFFF020.w
        beq.s   1b
        clr.b   0xFFFFF020.w
        addq.l  #1, 0xFF0010
        bra.s   1b

status_byte:
1:      btst    #3, 0xC00005
        beq.s   1b
2:      btst    #3, 0xC00005
        bne.s   2b
        addq.l  #1, 0xFF0010
        bra.s   1b

hblank:
1:      move.w  0xC00004, %d4
        btst    #2, %d4
        beq.s   1b
        addq.l  #1, 0xFF0010
2:      move.w  0xC00004, %d4
        btst    #2, %d4
        bne.s   2b
        bra.s   1b

| The Z80 is loaded with its program, which points its bank window at 0xFF8000 and adds one
| to the byte there now and then; the 68000 waits for it, clears it and counts.
z80_flag:
        move.w  #0x100, 0xA11100        | the Z80's bus taken
        move.w  #0x100, 0xA11200        | out of reset
        lea     z80_code(%pc), %a0
        lea     0xA00000, %a1
        moveq   #z80_end - z80_code - 1, %d0
1:      move.b  (%a0)+, (%a1)+
        dbf     %d0, 1b
        clr.b   0xFFFF8000.w
        move.w  #0, 0xA11200            | reset, so that it starts from 0
        move.w  #0, 0xA11100            | the bus given back
        move.w  #0x100, 0xA11200        | and off it goes
2:      tst.b   0xFFFF8000.w
        beq.s   2b
        clr.b   0xFFFF8000.w
        addq.l  #1, 0xFF0010
        bra.s   2b
z80_code:
        .byte   0x21, 0x00, 0x60        | ld hl,0x6000
        .byte   0x36, 0x01, 0x36, 0x01, 0x36, 0x01  | ld (hl),1 nine times: bank 0xFF8000
        .byte   0x36, 0x01, 0x36, 0x01, 0x36, 0x01
        .byte   0x36, 0x01, 0x36, 0x01, 0x36, 0x01
        .byte   0x06, 0x00              | loop: ld b,0
        .byte   0x10, 0xFE              | djnz $
        .byte   0x3A, 0x00, 0x80        | ld a,(0x8000)
        .byte   0x3C                    | inc a
        .byte   0x32, 0x00, 0x80        | ld (0x8000),a
        .byte   0x18, 0xF3              | jr loop
z80_end:
        .even

| Shape 0 with the line interrupt every 8 lines let in as well.
lines:  move.w  #0x8014, 0xC00004       | register 0: line interrupt on
        move.w  #0x8A07, 0xC00004       | register 10: every 8 lines
        move.w  #0x8164, 0xC00004
        move.w  #0x2300, %sr
        bra.w   called_w_loop

| The Z80 is loaded with a sound driver's waiting loop: it polls its command byte (cleared
| when it takes one) between a
| call that clears bytes already clear and RST delays, shows how far it got in a byte the
| 68000 reads, and counts the commands it sees and its V interrupts. The 68000 waits for the V
| blank as in shape 0, adds up that byte, gives it a new command once a frame and copies the
| Z80's count of commands seen into its own count.
z80_commands:
        bsr.w   vint_on
        move.w  #0x100, 0xA11100        | the Z80's bus taken
        move.w  #0x100, 0xA11200        | out of reset
        lea     z80_driver(%pc), %a0
        lea     0xA00000, %a1
        move.w  #z80_driver_end - z80_driver - 1, %d0
1:      move.b  (%a0)+, (%a1)+
        dbf     %d0, 1b
        move.w  #0, 0xA11200            | reset, so that it starts from 0
        move.w  #0, 0xA11100            | the bus given back
        move.w  #0x100, 0xA11200        | and off it goes
        moveq   #0, %d1
2:      bsr.w   sub_w                   | while out of the V blank
        move.w  0xC00004, %d7
        btst    #3, %d7
        beq.s   2b
3:      bsr.w   sub_w                   | while in it
        move.w  0xC00004, %d7
        btst    #3, %d7
        bne.s   3b
        move.b  0xA01FF8, %d2           | how far the Z80 got
        add.b   %d2, 0xFF0030
        addq.b  #1, %d1
        move.b  %d1, 0xA01F00           | the next command
        move.b  0xA01F03, 0xFF0013      | the commands it has seen
        bra.s   2b
z80_driver:
        .byte   0xF3, 0x31, 0x00, 0x20  | di; ld sp,0x2000
        .byte   0xED, 0x56              | im 1
        .byte   0x18, 0x40              | jr main
        .byte   0xC9                    | 0x08: rst 8 returns at once (a delay)
        .org    z80_driver + 0x38
        .byte   0xF5                    | 0x38: push af
        .byte   0x3A, 0x02, 0x1F, 0x3C  | ld a,(0x1F02); inc a
        .byte   0x32, 0x02, 0x1F        | ld (0x1F02),a: V interrupts counted
        .byte   0xF1, 0xFB, 0xC9        | pop af; ei; ret
        .org    z80_driver + 0x48
        .byte   0xFB                    | main: ei
        .byte   0xCF                    | loop: rst 8
        .byte   0x21, 0xF8, 0x1F        | ld hl,0x1FF8
        .byte   0x36, 0x01              | ld (hl),1: at the start
        .byte   0xCD, 0x70, 0x00        | call clear
        .byte   0x3A, 0x00, 0x1F        | ld a,(0x1F00): the command
        .byte   0xB7, 0x28, 0xF1        | or a; jr z,loop
        .byte   0xAF, 0x32, 0x00, 0x1F  | xor a; ld (0x1F00),a: taken
        .byte   0x21, 0x03, 0x1F, 0x34  | ld hl,0x1F03; inc (hl): commands counted
        .byte   0x18, 0xE7              | jr loop
        .org    z80_driver + 0x70
        .byte   0xAF                    | clear: xor a
        .byte   0x21, 0x10, 0x1F        | ld hl,0x1F10
        .byte   0x06, 0x04              | ld b,4
        .byte   0xCF, 0x77, 0x23        | 1: rst 8; ld (hl),a; inc hl
        .byte   0x7D, 0x32, 0xF8, 0x1F  | ld a,l; ld (0x1FF8),a: how far it got
        .byte   0xAF, 0x10, 0xF6        | xor a; djnz 1b
        .byte   0xC9                    | ret
z80_driver_end:
        .even
