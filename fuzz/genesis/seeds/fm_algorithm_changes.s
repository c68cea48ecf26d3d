| Seed: a held FM note on channel 1 and a PSG tone, the channel's algorithm changed again and
| again after waits of changing length (DBF loops): FM samples held back between register
| writes across slice ends, made at each change. The 68000 keeps the Z80's bus and writes the
| YM2612 itself.
        .byte   0x01            | two frames
        .org    0x40
        move.w  #0x2700, %sr
        move.w  #0x0100, 0xA11200       | the Z80's reset released
        move.w  #0x0100, 0xA11100       | and its bus kept by the 68000
busy:   btst    #0, 0xA11100
        bne.s   busy
        lea     0xA04000, %a0
        lea     voice(%pc), %a1
regs:   move.b  (%a1)+, %d0             | register, then value; 0 ends the list
        beq.s   keyed
        move.b  %d0, (%a0)
        move.b  (%a1)+, 1(%a0)
        bra.s   regs
keyed:  move.b  #0x90, 0xC00011         | PSG tone 1 at full volume
        move.b  #0x8E, 0xC00011
        move.b  #0x0F, 0xC00011
        moveq   #0, %d1
loop:   addq.w  #1, %d1
        move.w  %d1, %d2
        mulu.w  #37, %d2
        andi.w  #0x3FF, %d2
wait:   dbf     %d2, wait
        move.b  #0xB0, (%a0)            | the next algorithm
        move.w  %d1, %d0
        andi.b  #7, %d0
        move.b  %d0, 1(%a0)
        btst    #4, %d1                 | now and then the PSG's period moves
        bne.s   loop
        move.b  %d1, %d0
        andi.b  #0x0F, %d0
        ori.b   #0x80, %d0
        move.b  %d0, 0xC00011
        bra.s   loop
voice:  .byte   0x30, 0x01, 0x34, 0x02, 0x38, 0x03, 0x3C, 0x01
        .byte   0x40, 0x10, 0x44, 0x08, 0x48, 0x18, 0x4C, 0x00
        .byte   0x50, 0x1F, 0x54, 0x1F, 0x58, 0x1F, 0x5C, 0x1F
        .byte   0x80, 0x0F, 0x84, 0x0F, 0x88, 0x0F, 0x8C, 0x0F
        .byte   0xA4, 0x22, 0xA0, 0x69, 0xB0, 0x00, 0xB4, 0xC0
        .byte   0x28, 0xF0, 0
        .even
