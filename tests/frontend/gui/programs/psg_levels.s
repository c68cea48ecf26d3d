| Sound test cartridge whose output never repeats: PSG tone channels 0 and 1 are held at
| period 1 (above what the output rate carries, so each holds its high half) and the 68000
| steps their volumes from a 32-bit Galois shift register (x^32 + x^22 + x^2 + x + 1) as
| fast as it runs: channel 0 between volumes 3 and 10, channel 1 between 4 and 11. Every
| output sample is one of 64 levels, none of them silence and none beyond the 16-bit range,
| and any 16 samples in a row tell where in the sound they stand. The other channels and the
| YM2612 are silent.

| Exception vectors and cartridge header.
        .text
        .org    0
        .long   0x00FFFE00              | initial supervisor stack pointer (work RAM)
        .long   start                   | reset: initial program counter
        .rept   62
        .long   ignore                  | every other exception and interrupt returns
        .endr

        .org    0x100
        .ascii  "SEGA MEGA DRIVE "      | system
        .ascii  "(C)VARN 2026.DEC"      | copyright and date
        .org    0x120, 0x20
        .ascii  "PSG LEVEL SEQUENCE"    | domestic name
        .org    0x150, 0x20
        .ascii  "PSG LEVEL SEQUENCE"    | overseas name
        .org    0x180, 0x20
        .ascii  "GM 00000000-00"        | serial
        .word   0                       | checksum (not checked)
        .ascii  "J"                     | I/O: pad
        .org    0x1A0, 0x20
        .long   0, rom_end - 1          | ROM range
        .long   0x00FF0000, 0x00FFFFFF  | RAM range
        .org    0x1F0, 0x20
        .ascii  "JUE"                   | regions
        .org    0x200, 0x20

ignore: rte

start:  lea     0xC00011,%a0            | PSG port
        move.b  #0x9F,(%a0)             | all four channels silent
        move.b  #0xBF,(%a0)
        move.b  #0xDF,(%a0)
        move.b  #0xFF,(%a0)
        move.b  #0x81,(%a0)             | tone 0 period bits 0-3 = 1
        move.b  #0x00,(%a0)             | bits 4-9 = 0: period 1
        move.b  #0xA1,(%a0)             | tone 1 likewise
        move.b  #0x00,(%a0)
        move.l  #0x2545F491,%d2         | the register's seed (any but 0)
step:   lsr.l   #1,%d2
        bcc.s   1f
        eori.l  #0x80200003,%d2
1:      move.b  %d2,%d0
        andi.b  #7,%d0
        addi.b  #0x93,%d0               | tone 0 volume 3 + (bits 0-2)
        move.b  %d0,(%a0)
        move.b  %d2,%d0
        lsr.b   #3,%d0
        andi.b  #7,%d0
        addi.b  #0xB4,%d0               | tone 1 volume 4 + (bits 3-5)
        move.b  %d0,(%a0)
        bra.s   step

        .even
rom_end:
