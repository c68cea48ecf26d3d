| A cartridge whose main loop waits with BTST on a byte in memory, in turn on a flag in work
| RAM and on the video chip's status. With the V interrupt let in it clears bit 5 of a byte at
| a short address and waits until the V interrupt's handler sets it again; then, interrupts
| masked, it polls the V blank bit of the status byte at a long address until it clears and
| until it is set again (bit 11 of a byte is its bit 3). The frames are counted in d7 and in
| work RAM, the V interrupts in work RAM. The Z80 stays held in its reset.
        .org    0
        .long   0x00FFFE00
        .long   start
        .org    0x78
        .long   vblank                  | level 6: the V interrupt
        .org    0x100
        .ascii  "SEGA GENESIS    "
        .org    0x200
start:  move.w  #0x2700, %sr            | interrupts masked
        move.w  #0x8164, 0xC00004       | register 1: display and V interrupt on, mode 5
frame:  move.w  #0x2500, %sr            | the V interrupt let in
        bclr    #5, 0xFFFFF030.w
flag:   btst    #5, 0xFFFFF030.w        | until the V interrupt sets the bit
        beq.s   flag
        move.w  #0x2700, %sr
blank:  btst    #3, 0xC00005            | while in the V blank
        bne.s   blank
draw:   btst    #11, 0xC00005           | until the next one
        beq.s   draw
        addq.l  #1, %d7
        move.l  %d7, 0xFF0010
        bra.s   frame
vblank: bset    #5, 0xFFFFF030.w
        addq.l  #1, 0xFF0014
        rte
