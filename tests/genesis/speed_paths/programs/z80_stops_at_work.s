| A cartridge whose 68000 waits on a flag in work RAM that nothing sets while the Z80, out of
| reset, runs the NOPs its cleared RAM holds through both copies of the RAM and stops where
| no code can run (the YM2612's page): the machine halts in the Z80's slice.
        .org    0
        .long   0x00FFFE00
        .long   start
        .org    0x100
        .ascii  "SEGA GENESIS    "
        .org    0x200
start:  move.w  #0x0100, 0xA11200       | the Z80's reset released
wait:   tst.b   0xFF0002
        beq.s   wait
        bra.s   wait
