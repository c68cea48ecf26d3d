| A cartridge whose main loop waits for each V blank on the video chip's status, interrupts
| masked: it polls the V blank bit until it clears, then until it is set again, and counts
| the frames in d7 and in work RAM. The status word it reads changes with the position (the
| blanking bits at every line, the V interrupt pending bit at the frame end). The Z80 goes
| round a jump to itself.
        .org    0
        .long   0x00FFFE00
        .long   start
        .org    0x100
        .ascii  "SEGA GENESIS    "
        .org    0x200
start:  move.w  #0x2700, %sr            | interrupts masked
        move.w  #0x8164, 0xC00004       | register 1: display and V interrupt on, mode 5
        move.w  #0x0100, 0xA11100       | the Z80's bus requested
        move.w  #0x0100, 0xA11200       | its reset released
busy:   btst    #0, 0xA11100
        bne.s   busy
        move.b  #0xC3, 0xA00000         | JP 0000h
        move.b  #0x00, 0xA00001
        move.b  #0x00, 0xA00002
        move.w  #0x0000, 0xA11200       | reset while the program takes effect
        move.w  #0x0000, 0xA11100       | the bus given back
        move.w  #0x0100, 0xA11200       | running
frame:  move.w  0xC00004, %d1           | while in the V blank
        btst    #3, %d1
        bne.s   frame
draw:   move.w  0xC00004, %d1           | until the next one
        btst    #3, %d1
        beq.s   draw
        addq.l  #1, %d7
        move.l  %d7, 0xFF0010
        bra.s   frame
