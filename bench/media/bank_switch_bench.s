| A cartridge of 5 MB (ten 512 KB banks) for timing bank switches. Each frame it waits for
| the V interrupt in STOP, as a game waits for the frame, then writes the bank register of
| slot 1 (0xA130F3) N times: alternately banks 8 and 9, the two past the 4 MB a load puts in
| place, so that every write brings a new bank; or, in the same-bank variant, bank 9 every
| time. After each write it reads the tags at both ends of slot 1 and counts a mismatch.
|
| What shows that it runs: the backdrop (colour 0) turns green at the end of the first frame
| whose writes all read the right tags and red at the end of any frame after a mismatch; it
| stays black until the first frame ends. Work RAM holds the counts: frames at 0xFF0000,
| writes at 0xFF0004, mismatches at 0xFF0008.
|
| The two words at 0x200 choose the run without a rebuild (bench/bank_switch.sh patches
| them): the writes a frame (0: none) and the variant (0: alternate, 1: the same bank).
|
| Every bank b holds "BAN" b in its first long and "END" b in its last; the rest of every
| bank is filler: pseudo-random bytes of four bits each (a 32-bit linear congruential
| sequence), which deflate to a little over half, about as a game's code and graphics do.
| The image is 0x500000 bytes long.

        .set    FRAMES, 0xFF0000
        .set    WRITES, 0xFF0004
        .set    MISSES, 0xFF0008
        .set    BANK_REG, 0xA130F3      | slot 1: 0x080000-0x0FFFFF
        .set    VDP_DATA, 0xC00000
        .set    VDP_CTRL, 0xC00004
        .set    GREEN, 0x00E0           | colours as the CRAM holds them: 0BBB0GGG0RRR0
        .set    RED, 0x000E

        .set    seed, 0x1234567
| Fills `longs` longs with the filler, the sequence running on from the last fill.
        .macro  filler longs
        .rept   \longs
        .set    seed, (seed * 1103515245 + 12345) & 0xFFFFFFFF
| Four bits of the sequence's upper half into the low half of each byte ('|' starts a
| comment here: the parts do not overlap, so '+' joins them).
        .long   ((seed >> 4) & 0x0F000000) + ((seed >> 8) & 0x000F0000) + ((seed >> 12) & 0x00000F00) + ((seed >> 16) & 0x0F)
        .endr
        .endm

| Bank b at image offset b * 0x80000: its tags around the filler.
        .macro  bank b
        .org    \b * 0x80000
        .ascii  "BAN"
        .byte   \b
        filler  (0x80000 - 8) / 4
        .ascii  "END"
        .byte   \b
        .endm

        .org    0
        .long   0x00FFFE00
        .long   start
        .org    0x78
        .long   vblank                  | level 6: the V interrupt
        .org    0x100
        .ascii  "SEGA GENESIS    "
        .org    0x200
writes_a_frame:
        .word   8
variant:
        .word   0

        .org    0x800
start:  move.w  #0x2700, %sr
        clr.l   FRAMES
        clr.l   WRITES
        clr.l   MISSES
        move.w  #0x8164, VDP_CTRL       | register 1: display and V interrupt on, mode 5
        move.w  #0x8700, VDP_CTRL       | register 7: the backdrop is colour 0
        lea     BANK_REG, %a1
        lea     0x080000, %a2           | slot 1's first long
        lea     0x0FFFFC, %a3           | and its last
        moveq   #8, %d1                 | the bank written next
        moveq   #9, %d2                 | and the one after it
        tst.w   variant
        beq.s   1f
        moveq   #9, %d1
1:      move.w  #0x2500, %sr

frame:  stop    #0x2500                 | until the V interrupt
        move.w  writes_a_frame, %d7
        beq.s   shown
        subq.w  #1, %d7
write:  move.b  %d1, (%a1)
        addq.l  #1, WRITES
        move.l  #0x42414E00, %d0        | "BAN" and the bank
        move.b  %d1, %d0
        cmp.l   (%a2), %d0
        beq.s   1f
        addq.l  #1, MISSES
1:      move.l  #0x454E4400, %d0        | "END" and the bank
        move.b  %d1, %d0
        cmp.l   (%a3), %d0
        beq.s   2f
        addq.l  #1, MISSES
2:      exg     %d1, %d2
        dbf     %d7, write
shown:  addq.l  #1, FRAMES
        move.l  #0xC0000000, VDP_CTRL   | CRAM write, colour 0
        move.w  #GREEN, %d0
        tst.l   MISSES
        beq.s   3f
        move.w  #RED, %d0
3:      move.w  %d0, VDP_DATA
        bra.s   frame

vblank: rte

| Bank 0 holds the program; its filler starts past it.
        .org    0x1000
        filler  (0x80000 - 0x1000 - 4) / 4
        .ascii  "END"
        .byte   0
        bank    1
        bank    2
        bank    3
        bank    4
        bank    5
        bank    6
        bank    7
        bank    8
        bank    9
