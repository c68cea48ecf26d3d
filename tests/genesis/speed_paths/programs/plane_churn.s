| A cartridge whose two planes, 128 cells wide, scroll sideways every frame while the tiles
| they draw are rewritten: plane A's every other frame, plane B's every frame. A plane row kept
| is found changed before it serves a line (plane B), or just after it was drawn whole for
| the new scroll (plane A). The 68000 sleeps in STOP between V interrupts; the Z80 stays in
| reset.
        .org    0
        .long   0x00FFFE00
        .long   start
        .org    0x78                    | level 6: the V interrupt
        .long   vint
        .org    0x100
        .ascii  "SEGA GENESIS    "
        .org    0x200
start:  move.w  #0x2700, %sr
        lea     0xC00004, %a1
        lea     0xC00000, %a0
        lea     regs(%pc), %a2
        moveq   #NREGS-1, %d0
1:      move.w  (%a2)+, (%a1)
        dbf     %d0, 1b
        | tiles 0-255 (8 KB) of varied bytes
        move.l  #0x40000000, (%a1)
        move.w  #4095, %d0
        move.w  #0x1234, %d1
2:      move.w  %d1, (%a0)
        rol.w   #3, %d1
        eori.w  #0x9A5B, %d1
        dbf     %d0, 2b
        | plane A at 0xC000, 128 x 32 cells of tiles 0-127
        move.l  #0x40000003, (%a1)
        move.w  #4095, %d0
        moveq   #0, %d1
3:      move.w  %d1, %d2
        andi.w  #0x7F, %d2
        move.w  %d2, (%a0)
        addq.w  #1, %d1
        dbf     %d0, 3b
        | plane B at 0xA000, the same of tiles 128-255
        move.l  #0x60000002, (%a1)
        move.w  #4095, %d0
4:      move.w  %d0, %d2
        andi.w  #0x7F, %d2
        ori.w   #0x80, %d2
        move.w  %d2, (%a0)
        dbf     %d0, 4b
        | palette 0: sixteen greys
        move.l  #0xC0000000, (%a1)
        moveq   #15, %d0
5:      move.w  %d0, %d2
        mulu    #0x111, %d2
        move.w  %d2, (%a0)
        dbf     %d0, 5b
        move.w  #0x8164, (%a1)          | register 1: display and V interrupt on
        move.w  #0x2000, %sr
idle:   stop    #0x2000
        bra.s   idle
vint:   addq.w  #1, 0xFF0000            | the frame count: both H scrolls, a word of tile 0
        move.w  0xFF0000, %d3           | every other frame, a word of tile 128 every frame
        move.l  #0x7C000003, 0xC00004   | the H scroll entry at 0xFC00 (whole screen)
        move.w  %d3, 0xC00000
        move.w  %d3, 0xC00000
        btst    #0, %d3
        beq.s   6f
        move.l  #0x40000000, 0xC00004   | tile 0
        move.w  %d3, 0xC00000
6:      move.l  #0x50000000, 0xC00004   | tile 128 (0x1000)
        move.w  %d3, 0xC00000
        rte
| Mode 5, plane A at 0xC000, B at 0xA000, sprites at 0xF000, whole-screen scroll, 40 cells,
| H scroll at 0xFC00, increment 2, planes 128 x 32 cells.
regs:   .word   0x8004, 0x8124, 0x8230, 0x8405, 0x8578, 0x8700, 0x8B00, 0x8C81
        .word   0x8D3F, 0x8F02, 0x9003
        .equ    NREGS, 11
