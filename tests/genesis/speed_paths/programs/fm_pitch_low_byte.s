| A cartridge that plays a held FM note on channel 1 and a PSG tone while it moves the note's
| pitch by the low byte of its frequency alone (register 0xA0), after waits of changing
| length: the FM samples made between two such writes (with the speed paths on, held back
| until the write) must be those of the pitch they were made at. The Z80's bus is kept so
| that the 68000 writes the YM2612 itself.
        .org    0
        .long   0x00FFFE00
        .long   start
        .org    0x100
        .ascii  "SEGA GENESIS    "
        .org    0x200
start:  move.w  #0x2700, %sr            | interrupts masked
        move.w  #0x0100, 0xA11200       | the Z80's reset released
        move.w  #0x0100, 0xA11100       | and its bus kept by the 68000
busy:   btst    #0, 0xA11100
        bne.s   busy
        .include "fm_voice.inc"         | the note keyed on (A0 the YM2612), then on
keyed:  move.b  #0x90, 0xC00011         | PSG tone 1 at full volume, period 0x0FE
        move.b  #0x8E, 0xC00011
        move.b  #0x0F, 0xC00011
        moveq   #0, %d1
        moveq   #0x69, %d3              | the frequency's low byte
loop:   addq.w  #1, %d1
        move.w  %d1, %d2
        mulu.w  #37, %d2
        andi.w  #0x3FF, %d2             | a wait of 0 to 1023 rounds
wait:   dbf     %d2, wait
        addi.b  #7, %d3                 | the pitch moves by its low byte only
        move.b  #0xA0, (%a0)
        move.b  %d3, 1(%a0)
        move.w  %d1, 0xFF0000
        bra.s   loop
