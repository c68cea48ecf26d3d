| A cartridge that keeps the Z80's bus (so the Z80 does not run) and counts in a loop while
| the YM2612's timer A runs fast: each time the loop finds the timer's flag set in the status
| it clears the flag, reloads the timer and counts the tick in d6 and in work RAM. The loop is
| none the 68000's wait loops take, so its slices end all over it.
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
        move.b  #0x24, 0xA04000         | timer A: 0x3F0, about a line and a half a tick
        move.b  #0xFC, 0xA04001
        move.b  #0x25, 0xA04000
        move.b  #0x00, 0xA04001
        move.b  #0x27, 0xA04000
        move.b  #0x15, 0xA04001         | load A, its flag on, the flag cleared
loop:   addq.l  #1, %d0
        move.l  %d0, 0xFF0000
        move.b  0xA04000, %d1           | the status: bit 0 is timer A's flag
        btst    #0, %d1
        beq.s   loop
        move.b  #0x27, 0xA04000
        move.b  #0x15, 0xA04001
        addq.l  #1, %d6
        move.l  %d6, 0xFF0004
        bra.s   loop
