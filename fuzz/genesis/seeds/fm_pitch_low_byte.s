| Seed: a held FM note on channel 1 and a PSG tone, the note's pitch moved by the low byte of
| its frequency alone (register 0xA0) after waits of changing length (DBF loops): FM samples
| held back between register writes across slice ends, made at each write. The 68000 keeps
| the Z80's bus and writes the YM2612 itself.
        .byte   0x01            | two frames
        .org    0x40
        move.w  #0x2700, %sr
        move.w  #0x0100, 0xA11200       | the Z80's reset released
        move.w  #0x0100, 0xA11100       | and its bus kept by the 68000
busy:   btst    #0, 0xA11100
        bne.s   busy
        .include "fm_voice.inc"
keyed:  move.b  #0x90, 0xC00011         | PSG tone 1 at full volume
        move.b  #0x8E, 0xC00011
        move.b  #0x0F, 0xC00011
        moveq   #0, %d1
        moveq   #0x69, %d3              | the frequency's low byte
loop:   addq.w  #1, %d1
        move.w  %d1, %d2
        mulu.w  #37, %d2
        andi.w  #0x3FF, %d2
wait:   dbf     %d2, wait
        addi.b  #7, %d3                 | the pitch moves by its low byte only
        move.b  #0xA0, (%a0)
        move.b  %d3, 1(%a0)
        bra.s   loop
