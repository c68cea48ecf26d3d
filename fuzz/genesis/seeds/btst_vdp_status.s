| Seed: BTST loops on a byte, the VDP status byte's V-blank bit rising and falling, then a bit
| of a work-RAM byte.
        .byte   0x09            | two frames; display and V interrupt on
        .org    0x40
rise:   btst    #3, 0xC00005
        beq.s   rise
fall:   btst    #3, 0xC00005
        bne.s   fall
        bchg    #1, 0xFFFFF000.w
ram:    btst    #1, 0xFFFFF000.w
        bne.s   ram
        addq.l  #1, %d7
        bra.s   rise
